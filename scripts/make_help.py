#!/usr/bin/env python3
"""Writes the console's English help (help/English): the four manuals and the
chapter files data/N.htm, one anchor per topic that the console opens.

Each topic's purpose, fields and buttons are described in
scripts/help_topics.txt; a field there names its label by its section and key
in lang/English.txt, so the help names the fields as the windows show them. Run it again after a window's
texts change:

    scripts/make_help.py            # writes help/English
    scripts/make_help.py --check    # fails when help/English is out of date
"""

import argparse
import html
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LANG = os.path.join(ROOT, "lang", "English.txt")
TEXTS = os.path.join(ROOT, "scripts", "help_topics.txt")
OUT = os.path.join(ROOT, "help", "English")

def read_language(path):
    """Sections of the language file: {section: [(key, text), ...]} (repeated sections are joined)."""
    sections = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\r\n")
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1], [])
                continue
            if current is None or "\t" not in line:
                continue
            key, text = line.split("\t", 1)
            current.append((key, text.strip()))
    return sections


def plain(text):
    """A label as the user reads it: no accelerator mark, no status prompt."""
    text = text.split("\\n", 1)[0]
    return text.replace("&&", "\0").replace("&", "").replace("\0", "&").strip()


def caption(sections, section):
    for key, text in sections.get(section, []):
        if key in ("CAPTION", "Caption"):
            return plain(text)
    return None


def read_topics(path, sections):
    """The described topics: {number: {"purpose": str, "fields": [(label, text)], "notes": [str], "buttons": str}}.

    A field line names its label by language section and key; a key the language file lacks is an error, so
    a renamed label cannot leave the help behind."""
    lookup = {}
    for section, items in sections.items():
        for key, text in items:
            lookup.setdefault((section, key), text)
    topics = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = topics.setdefault(line[1:-1], {"purpose": "", "fields": [], "notes": [], "buttons": ""})
                continue
            parts = line.split("\t")
            if current is None:
                raise SystemExit(f"{path}:{number}: a line before the first topic")
            if parts[0] in ("purpose", "buttons") and len(parts) == 2:
                current[parts[0]] = (current[parts[0]] + " " + parts[1]).strip()
            elif parts[0] == "note" and len(parts) == 2:
                current["notes"].append(parts[1])
            elif parts[0] == "field" and len(parts) == 4:
                if (parts[1], parts[2]) not in lookup:
                    raise SystemExit(f"{path}:{number}: lang/English.txt has no key {parts[2]} in [{parts[1]}]")
                current["fields"].append((plain(lookup[(parts[1], parts[2])]), parts[3]))
            else:
                raise SystemExit(f"{path}:{number}: cannot read this line")
    return topics


# Chapters: number -> (title, manual it belongs to).
CHAPTERS = {
    6: "Connecting to the unit",
    10: "Utilities",
    12: "Mailboxes",
    13: "Classes of service",
    14: "Ports and trunks",
    15: "Service settings",
    16: "System parameters",
    17: "Hardware settings",
    18: "Reports",
    19: "System security",
}

APPLY = ("Apply sends the changes of the page to the unit (or keeps them in the document when the console "
         "works off line); Cancel takes the page back to the values it had.")
OKCANCEL = "OK keeps what you entered and closes the window; Cancel closes it and changes nothing; Help opens this topic."
WIZARD = "Back and Next move between the steps; Cancel leaves the wizard without changing anything; Help opens this topic."

# (chapter, number, title, default purpose, [language sections whose captions name the topic's windows], default buttons)
# The purpose, fields and buttons that the pages show come from scripts/help_topics.txt.
TOPICS = [
    (6, "0526", "Connection type", "The first step of the connection wizard: choose how the console reaches the unit.",
     ["DIALOGS.IDD_CONNECT_WIZARD1"], WIZARD),
    (6, "0527", "USB connection", "Choose the unit attached to this computer by USB, and give its password when it has one.",
     ["DIALOGS.IDD_CONNECT_WIZARD22"], WIZARD),
    (6, "0529", "LAN connection", "Give the unit's network address and port, and its password when it has one.",
     ["DIALOGS.IDD_CONNECT_WIZARD21"], WIZARD),
    (6, "0531", "Dial-up modem connection", "Choose the modem and give the unit's telephone number and password.",
     ["DIALOGS.IDD_CONNECT_WIZARD23", "DIALOGS.IDD_MODEM_INIT_STRING"], WIZARD),
    (6, "0533", "Connecting", "The last step: the console connects and reads the unit's administration table.",
     ["DIALOGS.IDD_CONNECT_WIZARD3", "DIALOGS.IDD_OFFILE_TO_CONNECTED"], "Finish starts the work with the unit once it is connected; Cancel ends the attempt."),
    (10, "0076", "Quick setup", "The quick setup wizard sets up a new unit step by step: security, PBX, ports, "
     "mailboxes and the unit's date and time, and sends everything at the end.",
     ["DIALOGS.IDD_QUICK_SETUP_WIZARD1", "DIALOGS.IDD_QUICK_SETUP_WIZARD2", "DIALOGS.IDD_QUICK_SETUP_WIZARD20",
      "DIALOGS.IDD_QUICK_SETUP_WIZARD21", "DIALOGS.IDD_QUICK_SETUP_WIZARD3",
      "DIALOGS.IDD_QUICK_SETUP_WIZARD5", "DIALOGS.IDD_QUICK_SETUP_WIZARD6"],
     WIZARD + " Finish, once confirmed, sends the whole setup to the unit."),
    (10, "0077", "Backup, restore and backup history", "Make Backup copies the unit's data, mailboxes or prompts into "
     "files on this computer; Restore Backup sends such a file back to the unit; Backup History lists the backups "
     "made so far with their results.", ["DIALOGS.IDD_MONITOR_BACKUP"],
     "OK starts the backup or restore; Cancel closes the window; a running backup shows its progress and can be cancelled."),
    (10, "0078", "Recording a voice label or prompt", "Play or record a voice label or prompt through the unit.",
     ["DIALOGS.IDD_REC_VOICE_LABEL", "DIALOGS.IDD_RECORD_DIALOG", "DIALOGS.IDD_PLAY_DIALOG"], OKCANCEL),
    (10, "0079", "Line status", "Shows the state of each of the unit's lines, read from the unit and refreshed while the window is open.",
     [], "Close ends the display; the columns can be widened and keep their widths for the next time."),
    (10, "0080", "System trace", "Choose what the unit traces, follow its trace as it happens, show the internal "
     "trace or the error trace, and clear the traces.",
     ["DIALOGS.IDD_SYSTEM_TRACE", "DIALOGS.IDD_INTERNAL_TRACE", "DIALOGS.IDD_INTERNAL_TRACECLEAR",
      "DIALOGS.IDD_TRACELOG_PAGE", "DIALOGS.IDD_SYSTEMTRACE_ERROR"], OKCANCEL),
    (10, "0081", "System maintenance", "Edit the unit's maintenance settings and send them to the unit.", [], OKCANCEL),
    (10, "0082", "System initialisation", "Initialise the unit: it returns to its default data; the console asks "
     "before it starts.", [], OKCANCEL),
    (10, "0084", "Programmer code", "The programmer code locks the console: it is asked at start, and changed here.",
     ["DIALOGS.IDD_ASK_PROGRAMMER_CODE", "DIALOGS.IDD_CHANGE_PROGRAMMER_CODE"], OKCANCEL),
    (10, "0085", "Command console", "Send console commands to the unit and read its answers; the answers can be "
     "kept in a log file.", ["DIALOGS.IDD_COMMAND", "DIALOGS.IDD_COMMAND_LOG"], OKCANCEL),
    (10, "0086", "Software version", "Shows the versions of the unit's software, read from the unit.",
     ["DIALOGS.IDD_SOFTWARE_VERSION"], "OK closes the window."),
    (10, "0574", "LAN settings", "Edit the unit's network settings.", ["DIALOGS.IDD_LAN_SETTINGS"],
     "OK sends the settings to the unit; Cancel closes the window and changes nothing."),
    (10, "0592", "Default parameters", "Choose the system type, the PBX and the manager mailboxes from which the "
     "console builds the default configuration of a new document.", ["DIALOGS.IDD_SELECT_PBX"], OKCANCEL),
    (10, "0593", "Language", "Choose the language of the console; the windows change to it at once.",
     ["DIALOGS.IDD_LANGUAGE"], OKCANCEL),
    (12, "0003", "Mailbox editor", "The mailboxes of the system, one line each: edit a value in place, or open a "
     "mailbox's properties.", ["DIALOGS.IDD_TAB_MBOX_EDITOR"], APPLY),
    (12, "0005", "Notification parameters", "How and when the unit tells a mailbox owner about new messages.",
     ["DIALOGS.IDD_NOTIFICATIONSCHEDULE_DEVICE"], APPLY),
    (12, "0006", "External message delivery and forwarding", "Where the unit delivers or forwards a mailbox's "
     "messages outside the system.", [], APPLY),
    (12, "0008", "Personal distribution list", "The mailboxes a message of this mailbox can be sent to at once; "
     "Search finds subscribers by number or name.",
     ["DIALOGS.IDD_SUBSCRIBERS", "DIALOGS.IDD_SEARCH_SUBSCRIBERS", "DIALOGS.IDD_SELECT_MAILBOXES"], APPLY),
    (12, "0009", "Personal custom service", "The outside numbers and the no-input action of a mailbox's personal "
     "custom service.", ["DIALOGS.IDD_PERSONAL_CUST_SERV"], OKCANCEL),
    (12, "0041", "Mailbox parameters", "The parameters of one mailbox, and Add Range, which adds several mailboxes "
     "at once with the values of the default mailbox.", ["DIALOGS.IDD_ADD_MBOX_RANGE"], APPLY),
    (12, "0042", "Remote call and automatic login", "Remote call and automatic login settings of a mailbox.", [], APPLY),
    (12, "0044", "E-mail option", "How a mailbox's messages are sent as e-mail.", [], APPLY),
    (12, "0099", "Mailbox password", "Set or change a mailbox's password; it is typed twice.",
     ["DIALOGS.IDD_MAILBOX_PASSWORD"], OKCANCEL),
    (12, "0112", "Edit parameters", "Change one parameter for the mailboxes chosen.",
     ["DIALOGS.IDD_EDIT_PARAMETERS"], OKCANCEL),
    (12, "0106", "Incomplete call handling for no answer", "What the unit does with a call to the mailbox's "
     "extension that is not answered: the choices of the mailboxes chosen, changed together.",
     ["DIALOGS.IDD_EDIT_PARAMETERS"], OKCANCEL),
    (12, "0107", "Incomplete call handling for busy", "What the unit does with a call to the mailbox's extension "
     "when it is busy: the choices of the mailboxes chosen, changed together.", ["DIALOGS.IDD_EDIT_PARAMETERS"], OKCANCEL),
    (12, "0108", "Call transfer status", "How calls are transferred to the mailbox's extension: the choices of the "
     "mailboxes chosen, changed together.", ["DIALOGS.IDD_EDIT_PARAMETERS"], OKCANCEL),
    (12, "0147", "Notification schedule", "When the notification of a mailbox is used: not at all, continuously, "
     "or in two time frames of the week.", ["DIALOGS.IDD_NOTIFICATIONSCHEDULE_DEVICE", "DIALOGS.IDD_TIME_DIAGRAM"], OKCANCEL),
    (13, "0010", "Classes of service", "The classes of service of the system; each mailbox belongs to one.",
     ["DIALOGS.IDD_PAGE_COS"], APPLY),
    (13, "0011", "Class of service parameters", "The parameters of one class of service.", ["DIALOGS.IDD_PAGE_COS"], APPLY),
    (13, "0045", "Personal options", "The personal options that a class of service allows its mailboxes.", [], APPLY),
    (14, "0012", "Port and trunk service groups", "The service groups of the unit's ports and trunks and what each "
     "group does with its calls.", [], APPLY),
    (14, "0190", "Service group time frame", "The day, night, lunch and break times of a service group, per day of the week.",
     ["DIALOGS.IDD_TIME_DIAGRAM"], OKCANCEL),
    (15, "0087", "Caller ID, DID and PIN routing", "Where calls go by caller number, dialled number or PIN.", [], APPLY),
    (15, "0088", "Holiday settings", "The holidays of the year and the service used on them.", [], APPLY),
    (15, "0089", "Service parameters", "The unit's services and their parameters.", [], APPLY),
    (15, "0213", "Custom services", "The custom services of the unit: menus of choices that callers make with the keypad.",
     ["DIALOGS.IDD_NEWNUMBER", "DIALOGS.IDD_EXPORT_CS"], APPLY),
    (15, "0215", "Custom service menu and transfer", "A menu or transfer step of a custom service.",
     ["DIALOGS.IDD_CSPAGE_MENU_TRANSFER"], OKCANCEL),
    (15, "0224", "Custom service day step", "A step that branches by the day of the week.", ["DIALOGS.IDD_CSPAGE_DAY"], OKCANCEL),
    (15, "0227", "Custom service time step", "A step that branches by the time of day.", ["DIALOGS.IDD_CSPAGE_TIME"], OKCANCEL),
    (15, "0230", "Custom service date step", "A step that branches by the date.", ["DIALOGS.IDD_CSPAGE_DATE"], OKCANCEL),
    (15, "0233", "Custom service password step", "A step that asks the caller for a password.",
     ["DIALOGS.IDD_CSPAGE_PASSWORD"], OKCANCEL),
    (15, "0262", "Alternate extensions", "The other extensions that reach the same mailbox.",
     ["DIALOGS.IDD_ALTERNATE_EXTENSIONS", "DIALOGS.IDD_EXTENSION", "TOOLBAR.IDR_TOOLBAR_ALT_EXTN"], OKCANCEL),
    (16, "0304", "VPS port extensions", "The extension numbers of the unit's ports as the PBX knows them, "
     "one per port.", ["DIALOGS.IDD_EDIT_PARAMETERS"], OKCANCEL),
    (16, "0015", "Service settings", "The unit's services and their parameters.", [], APPLY),
    (16, "0020", "System parameters", "The parameters that hold for the whole system.", [], APPLY),
    (16, "0021", "The system's parameters", "The system's parameters; Add adds a subscriber.", [], APPLY),
    (16, "0026", "Extension groups and caller information", "The extension groups and the caller information kept for them.",
     ["DIALOGS.IDD_SYSTEMGROUP", "DIALOGS.IDD_SYSTEMGROUP_ADD"], APPLY),
    (16, "0051", "Mailbox groups and their members", "The mailbox groups and the mailboxes in each.",
     ["DIALOGS.IDD_SYSTEMGROUP", "DIALOGS.IDD_SYSTEMGROUP_ADD"], APPLY),
    (16, "0052", "System caller name announcements", "The names the unit announces for calling numbers.",
     ["DIALOGS.IDD_SYSCALLERNAME", "DIALOGS.IDD_SYSCALLERNAME_ADD"], APPLY),
    (16, "0279", "System date and time", "The unit's date and time.", ["DIALOGS.IDD_DATETIME"], OKCANCEL),
    (16, "0315", "Call waiting sequence", "The dial sequence the unit uses towards the PBX for call waiting.",
     ["DIALOGS.IDD_CALLWAITING_SEQ"], OKCANCEL),
    (16, "0332", "Translation table", "How dialled digits are translated before the unit uses them.", [], OKCANCEL),
    (16, "0387", "Trunk groups", "The trunk groups of the PBX that the unit uses.", [], OKCANCEL),
    (16, "0395", "National and international prefixes", "The prefixes the unit dials for national and international calls.",
     [], OKCANCEL),
    # The system parameters the mailbox and class-of-service sheets open in a window of their own.
    (16, "id378", "Message waiting notification", "The ports and numbers the unit uses to tell mailbox owners of "
     "new messages.", [], OKCANCEL),
    (16, "id385", "External message delivery", "How the unit delivers messages to outside numbers.", [], OKCANCEL),
    (16, "id394", "Intercom paging", "How the unit pages mailbox owners over the intercom.", [], OKCANCEL),
    (16, "0510", "System guidance", "The system guidance prompts 1 to 10: play, record or delete each.",
     ["DIALOGS.IDD_PAGE_SYS_GUIDANCE", "DIALOGS.IDD_PLAY_PROMPT_GENERAL"], OKCANCEL),
    (17, "0029", "Hardware settings", "The settings of the unit's hardware and its ports.", ["DIALOGS.IDD_PROPPAGE_MEDIUM"], APPLY),
    (17, "0435", "Editing several ports", "Change one setting for all the ports chosen.", [], OKCANCEL),
    (19, "0072", "System security", "The security settings of the unit: passwords and their rules.", [], APPLY),
    (19, "0487", "System manager password", "Set the password of the system manager.", ["DIALOGS.IDD_MAILBOX_PASSWORD"], OKCANCEL),
    (19, "0490", "Message manager password", "Set the password of the message manager.", ["DIALOGS.IDD_MAILBOX_PASSWORD"], OKCANCEL),
    (19, "0492", "Mailbox password rules", "Set a password under the system's password rules.", ["DIALOGS.IDD_MAILBOX_PASSWORD"], OKCANCEL),
]

REPORT_SHOW = ("Show Report reads the report's data from the unit and shows it in the preview, from where it can be "
               "printed, exported or searched.")
# Report topics: number -> (title, criteria section).
REPORTS = [
    ("0054", "Reports", "DIALOGS.IDD_TAB_REPORTPAGE"),
    ("0056", "Mailbox information report", "DIALOGS.IDD_MBX_INFO_REP"),
    ("0059", "Call account report", "DIALOGS.IDD_ACOUNT_REPORT"),
    ("0060", "Port usage report", "DIALOGS.IDD_PORT_USAGE_REPORT"),
    ("0061", "Disk usage report", "DIALOGS.IDD_USAGE_HDD_REPORT"),
    ("0062", "Mailbox usage report", "DIALOGS.IDD_USAGE_MAILBOX_REPORT"),
    ("0063", "Fax call report", "DIALOGS.IDD_FAX_CALL_REPORT"),
    ("0064", "Call handling report", "DIALOGS.IDD_CALL_HANDLING_REPORT"),
    ("0065", "Custom service report", "DIALOGS.IDD_CUSTOM_SERVICE_REPORT"),
    ("0066", "Message status report", "DIALOGS.IDD_MESSAGE_STATUS_REPORT"),
    ("0067", "Subscriber setup report", "DIALOGS.IDD_SUBSCRIBER_SETUP_REPORT"),
    ("0068", "Security information report", "DIALOGS.IDD_SECURITY_INFORMATION_REPORT"),
    ("0069", "Hourly statistics report", "DIALOGS.IDD_HOURLY_STATISTICS_REPORT"),
    ("0070", "E-mail report", "DIALOGS.IDD_EMAIL_REPORT"),
]
for number, title, section in REPORTS:
    windows = [section, "DIALOGS.IDD_TAB_REPORTPAGE"] + (["DIALOGS.IDD_REPORT_PRINT"] if number == "0054" else [])
    TOPICS.append((18, number, title, "Choose the report's criteria and show it. The criteria narrow the report to "
                   "the mailboxes, ports or dates chosen.", windows, REPORT_SHOW))

# Which chapters each manual presents.
MANUALS = [
    ("pg50_200.htm", "Programming manual", "How to program the unit with the administration console, window by window.",
     sorted(CHAPTERS)),
    ("fg50_200.htm", "Feature manual", "What the unit's features do and where the console sets them up.",
     [12, 13, 14, 15, 16, 19]),
    ("im50_200.htm", "Installation manual", "How to connect the console to a new unit and set the unit up.",
     [6, 10, 17]),
    ("sg50_200.htm", "User manual", "What the unit offers its mailbox owners, and the reports about their use.",
     [12, 18]),
]

STYLE = ("body{font-family:sans-serif;margin:2em;max-width:48em}h1{font-size:1.5em}h2{font-size:1.2em;"
         "margin-top:2em;border-bottom:1px solid #ccc}dt{font-weight:bold}")


def page(title, body):
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            f"<title>{html.escape(title)}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n{body}</body>\n</html>\n")


def anchor(number):
    """A topic's anchor: "pg50_200pg-te0041" for a numbered topic; a topic named "id378" is its own anchor."""
    return number if number.startswith("id") else f"pg50_200pg-te{number}"


def chapter_file(chapter):
    return f"data/{chapter}.htm"


def topic_html(sections, described, topic):
    chapter, number, title, purpose, windows_of, buttons = topic
    text = described[number]
    out = [f"<h2 id=\"{anchor(number)}\"><a name=\"{anchor(number)}\"></a>{html.escape(title)}</h2>\n",
           f"<p>{html.escape(text['purpose'] or purpose)}</p>\n"]
    windows = []
    for section in windows_of:
        name = caption(sections, section)
        if name and name not in windows:
            windows.append(name)
    if windows:
        out.append("<p>Window: " + ", ".join(f"<em>{html.escape(w)}</em>" for w in windows) + ".</p>\n")
    if text["fields"]:
        out.append("<dl>\n")
        for label, meant in text["fields"]:
            out.append(f"<dt>{html.escape(label)}</dt><dd>{html.escape(meant)}</dd>\n")
        out.append("</dl>\n")
    for note in text["notes"]:
        out.append(f"<p>{html.escape(note)}</p>\n")
    out.append(f"<p>{html.escape(text['buttons'] or buttons)}</p>\n")
    return "".join(out)


def build(sections):
    described = read_topics(TEXTS, sections)
    known = {t[1] for t in TOPICS}
    unknown = sorted(set(described) - known)
    if unknown:
        raise SystemExit("help_topics.txt describes topics the help does not have: " + ", ".join(unknown))
    missing = sorted(known - set(described))
    if missing:
        raise SystemExit("help_topics.txt does not describe the topics " + ", ".join(missing))
    files = {}
    by_chapter = {}
    for topic in TOPICS:
        by_chapter.setdefault(topic[0], []).append(topic)
    for chapter, title in CHAPTERS.items():
        topics = sorted(by_chapter.get(chapter, []), key=lambda t: t[1])
        body = [f"<p><a href=\"../pg50_200.htm\">Programming manual</a></p>\n<h1>{html.escape(title)}</h1>\n<ul>\n"]
        for t in topics:
            body.append(f"<li><a href=\"#{anchor(t[1])}\">{html.escape(t[2])}</a></li>\n")
        body.append("</ul>\n")
        for t in topics:
            body.append(topic_html(sections, described, t))
        files[chapter_file(chapter)] = page(title, "".join(body))
    for name, title, intro, chapters in MANUALS:
        body = [f"<h1>{html.escape(title)}</h1>\n<p>{html.escape(intro)}</p>\n"]
        others = [f"<a href=\"{m[0]}\">{html.escape(m[1])}</a>" for m in MANUALS if m[0] != name]
        body.append("<p>See also: " + ", ".join(others) + ".</p>\n")
        for chapter in chapters:
            body.append(f"<h2><a href=\"{chapter_file(chapter)}\">{html.escape(CHAPTERS[chapter])}</a></h2>\n<ul>\n")
            for t in sorted(by_chapter.get(chapter, []), key=lambda t: t[1]):
                body.append(f"<li><a href=\"{chapter_file(chapter)}#{anchor(t[1])}\">{html.escape(t[2])}</a></li>\n")
            body.append("</ul>\n")
        files[name] = page(title, "".join(body))
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    files = build(read_language(LANG))
    stale = []
    for rel, text in sorted(files.items()):
        path = os.path.join(OUT, rel)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        stale.append(rel)
        if not args.check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
    if args.check and stale:
        print("help/English is out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
