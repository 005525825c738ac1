#!/usr/bin/env python3
"""Fails for every text the programs ask for that the language file lacks in
the section asked, and for every file-dialog filter text of the language file
that the file dialog cannot read.

Look-ups found in the sources:
- a section and a key: `F(<section>, "KEY"` (also inside a table row or a
  macro: `{..., <section>, "KEY"`, `LABEL("text", <section>, "KEY")`, or a
  row that ends in its section: `{"name", "KEY", <section>}`) where
  <section> is a literal or a constant of the file (`kX = "..."`) naming a
  section of the language file (or "DIALOGS." + it, for the dialogs looked up
  by resource name), or any section with one of the lookup functions below;
- a key built from a prefix and a number, `F(<section>, "PREFIX" + ...`:
  the section must hold at least one key PREFIX<digits>;
- an id name alone, `T("KEY")`, `GetTranslatedText("KEY")`,
  `FormatTranslatedText("KEY", ...)`: some section must hold it;
- a key handed on otherwise, marked "text section: NAME" (see
  check_sectionless_keys.py): the section NAME must hold it;
- a local one-section wrapper (`QString D(const char* key) { return
  Q(TS(kSection, key)); }`): its keys in its section.
A look-up through a variable key is not seen here; the program tests record
the markers such a look-up shows (VP_MISSING_TEXTS_LOG).

Filter texts: every text whose key names a filter (…Filter…, or the file
dialogs' own keys given below) or that holds "|*." is in the form
"text|pattern|text|pattern||" and gives at least one filter.

With --dialogs the check is of the dialogs' sections instead: every
"DIALOGS." section (but the button texts every dialog shares) is named by a
dialog that translates through TranslateDialog or TranslateDialogResource
(a literal or a constant of the file among the call's arguments, or, for a
call with a variable section, a literal of the file), so its caption and
controls take the section's texts and a missing section leaves each control
its own text; and every key of such a section is "CAPTION" or a control name
of the id table (console/text/id_tables.cpp), which the translation knows.

--left FILE names the sections still read key by key, one a line: they are
passed over, and one of them that a dialog now translates is a finding (the
list is kept short).

Usage: check_looked_up_keys.py [--dialogs [--left FILE]] [--without SECTION/KEY]... LANGUAGE_FILE SOURCE_DIR [SOURCE_DIR...]
--without drops an entry before the check (to show that the check misses it);
--without DIALOGS.NAME/ drops a whole section.
A file may also be given in place of a folder (the check's own fixture).
"""
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_sectionless_keys import CONSTANT, annotated_lines, sources, strip_comments, wrappers_in  # noqa: E402

# Functions whose first two arguments are a section and a key.
SECTION_LOOKUPS = {
    "TS", "GetSectionText", "GetSectionTextNoStart", "GetSectionTextCapitalized",
    "GetSectionTextWithoutLastWord", "GetSectionTextInParentheses", "GetSectionListItem",
    "GetSectionWordItem", "GetSectionTextReplaced", "GetSectionTextFromLine", "FormatSectionText",
    "GetSectionTranslatedText", "GetItemText",
}
# Functions whose first argument is an id name (looked up across sections).
ID_LOOKUPS = {"T", "GetTranslatedText", "FormatTranslatedText"}

# The filter texts that do not say "Filter" in their key.
FILTER_KEYS = {
    "IDMessageSystemTraceDlg_02", "IDMessageInternalDisplayDlgCpp01", "IDMessage1ErrorTracePage_01",
}


def read_language_file(path):
    """{section: {key: text}}, a section's blocks merged as the engine merges them."""
    sections = collections.defaultdict(dict)
    section = ""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n").lstrip(" \t")
            if not line or line.startswith(";"):
                continue
            m = re.match(r"^\[(.+)\]\s*$", line)
            if m:
                section = m.group(1)
                continue
            key, _, text = line.partition("\t")
            sections[section][key] = text.lstrip("\t")
    return sections


def parse_filter(text):
    """The (description, pattern) pairs the file dialog reads from a filter text
    "text|pattern|...||"; None when the text is not of that form."""
    if not text.endswith("||"):
        return None
    parts = text[:-2].split("|")
    if len(parts) % 2 != 0:
        return None
    pairs = list(zip(parts[0::2], parts[1::2]))
    if not pairs or any(not d.strip() or not p.strip() for d, p in pairs):
        return None
    return pairs


def is_filter_key(key, text, passed):
    return (key in FILTER_KEYS or key in passed or "Filter" in key or "|*." in text or "|*|" in text
            or text.endswith("|*||"))


def filter_findings(sections, passed):
    found = []
    for section, entries in sections.items():
        for key, text in entries.items():
            if is_filter_key(key, text, passed) and parse_filter(text) is None:
                found.append('[%s] "%s": filter text "%s" is not "text|pattern||"' % (section, key, text))
    return found


SECTION_THEN_KEY = re.compile(
    r'(?P<fn>\b[A-Za-z_]\w*\s*\(\s*)?(?<![\w"])(?:"(?P<lit>[^"\\]*)"|(?P<name>[A-Za-z_][\w:]*))\s*,\s*'
    r'(?:(?P<str>std::string\(\s*))?"(?P<key>[A-Za-z0-9_.]+)"(?P<after>\s*\)?\s*\+)?')
# A table row that gives the key before its section: {"name", "KEY", kSection}.
KEY_THEN_SECTION = re.compile(
    r'"(?P<key>[A-Za-z0-9_]+)"\s*,\s*(?:"(?P<lit>[^"\\]*)"|(?P<name>[A-Za-z_][\w:]*))\s*\}')
ID_CALL = re.compile(
    r'\b(?P<fn>[A-Za-z_]\w*)\(\s*(?:(?P<str>std::string\(\s*))?"(?P<key>[A-Za-z0-9_]+)"\s*(?P<after>\)?\s*\+|[,)])')


def overlapping(pattern, text):
    """The matches of a section-then-key pattern, where a key literal may
    be the section literal of the next match ("text", "SECTION", "KEY")."""
    pos = 0
    while True:
        m = pattern.search(text, pos)
        if not m:
            return
        yield m
        pos = m.start("key") - 1


def built_from_prefix(m):
    """Whether the key literal of the match is only the start of the key:
    `"PREFIX" + n` or `std::string("PREFIX") + n` (not `F("KEY") + more`)."""
    after = m.group("after") or ""
    if "+" not in after:
        return False
    return ")" not in after or m.group("str") is not None
# A local wrapper that asks for its key by name alone:
#   [[noreturn]] void fail(const char* key, ...) { throw Exception(T(key), ...); }
ID_WRAPPER = re.compile(
    r"(?P<fn>[A-Za-z_]\w*)\s*(?:=\s*\[[^\]]*\]\s*)?\((?:const\s+)?(?:char\s*\*|std::string\s*&)\s*key\b[^)]*\)"
    r"[^{;]*\{(?P<body>[^{}]*)")
KEY_PASSED = re.compile(r"\b([A-Za-z_]\w*)\(\s*key\b")


def id_wrappers_in(text, sectioned):
    """The file's functions and lambdas that hand their key to an id look-up
    (or to another such wrapper)."""
    candidates = {}
    for m in ID_WRAPPER.finditer(text):
        if m.group("fn") not in sectioned:
            candidates[m.group("fn")] = set(KEY_PASSED.findall(m.group("body")))
    found = set()
    while True:
        more = {fn for fn, calls in candidates.items() if fn not in found and calls & (ID_LOOKUPS | found)}
        if not more:
            return found
        found |= more
ANY_LITERAL = re.compile(r'"([A-Za-z0-9_]+)"')
FILE_DIALOG = re.compile(r"\bCML(?:Multimedia)?FileDialog\s+\w+\s*\(")


def call_arguments(text, open_paren):
    """The top-level arguments of the call whose '(' is at open_paren."""
    args, depth, start, i = [], 0, open_paren + 1, open_paren
    while i < len(text):
        c = text[i]
        if c == '"':
            i += 1
            while i < len(text) and text[i] != '"':
                i += 2 if text[i] == "\\" else 1
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(text[start:i])
                return args
        elif c == "," and depth == 1:
            args.append(text[start:i])
            start = i + 1
        i += 1
    return args


class Checker:
    def __init__(self, sections):
        self.sections = sections
        self.all_keys = set()
        for entries in sections.values():
            self.all_keys.update(entries)
        self.found = []
        self.checked = 0
        # Keys whose texts a file dialog takes as its filter.
        self.filter_keys = set()
        # The (section, key) pairs asked for by key.
        self.asked = set()

    def section_of(self, name):
        """The section a name asked for stands for in the file, or None."""
        if name in self.sections:
            return name
        if "DIALOGS." + name in self.sections:
            return "DIALOGS." + name
        return None

    def has(self, section, key, prefix):
        self.asked.add((section, key))
        entries = self.sections.get(section, {})
        if prefix:
            return any(k.startswith(key) and k != key for k in entries)
        return key in entries

    def report(self, path, line, key, why):
        self.found.append((path, line, "%s:%d: \"%s\" %s" % (path, line, key, why)))

    def check_file(self, path, source):
        named = annotated_lines(source.split("\n"))
        text = strip_comments(source)
        constants = {m.group("name"): m.group("value") for m in CONSTANT.finditer(text)}
        wrappers = wrappers_in(text)
        id_wrappers = id_wrappers_in(text, wrappers)
        seen = set()

        def line_of(pos):
            return text.count("\n", 0, pos) + 1

        for m in overlapping(SECTION_THEN_KEY, text):
            fn = (m.group("fn") or "").split("(")[0].strip()
            asked = m.group("lit") if m.group("lit") is not None else constants.get(m.group("name"))
            if asked is None:
                continue
            before = text[max(0, m.start() - 3) : m.start()]
            if not m.group("fn") and not re.search(r"[,{(]\s*$", before):
                continue
            section = self.section_of(asked) if asked else None
            key, prefix = m.group("key"), built_from_prefix(m)
            if section is None:
                if fn in SECTION_LOOKUPS:
                    seen.add(m.start("key"))
                    self.report(path, line_of(m.start("key")), key, 'asked for in section "%s", which the language file lacks' % asked)
                continue
            seen.add(m.start("key"))
            self.checked += 1
            if not self.has(section, key, prefix):
                what = "no key %s<number>" % key if prefix else "no such key"
                self.report(path, line_of(m.start("key")), key, 'section "%s": %s' % (section, what))

        for m in KEY_THEN_SECTION.finditer(text):
            asked = m.group("lit") if m.group("lit") is not None else constants.get(m.group("name"))
            section = self.section_of(asked) if asked else None
            if section is None or m.start("key") in seen:
                continue
            seen.add(m.start("key"))
            self.checked += 1
            if not self.has(section, m.group("key"), False):
                self.report(path, line_of(m.start("key")), m.group("key"), 'section "%s": no such key' % section)

        for m in ID_CALL.finditer(text):
            if m.start("key") in seen:
                continue
            fn = m.group("fn")
            key, after, prefix = m.group("key"), m.group("after"), built_from_prefix(m)
            if fn in wrappers:
                section = wrappers[fn]
                seen.add(m.start("key"))
                self.checked += 1
                if not self.has(section, key, prefix):
                    self.report(path, line_of(m.start("key")), key, 'section "%s" (through %s): no such key' % (section, fn))
                continue
            if (fn not in ID_LOOKUPS and fn not in id_wrappers) or line_of(m.start()) in named:
                continue
            # T(section, key) is a two-argument form; only the formatting
            # look-up takes arguments after an id name.
            if after == "," and fn == "T":
                continue
            seen.add(m.start("key"))
            self.checked += 1
            if prefix:
                ok = any(k.startswith(key) and k != key for k in self.all_keys)
            else:
                ok = key in self.all_keys
            if not ok:
                self.report(path, line_of(m.start("key")), key, "no section holds it")

        for m in FILE_DIALOG.finditer(text):
            args = call_arguments(text, m.end() - 1)
            if len(args) >= 5:
                self.filter_keys.update(k for k in ANY_LITERAL.findall(args[4]) if k in self.all_keys)

        for m in ANY_LITERAL.finditer(text):
            line = line_of(m.start())
            if line not in named or m.start(1) in seen:
                continue
            key = m.group(1)
            if not (key.startswith("ID") or key in self.all_keys):
                continue
            section = self.section_of(named[line]) or named[line]
            self.checked += 1
            if not self.has(section, key, False):
                self.report(path, line, key, 'section "%s" (text section comment): no such key' % section)


# The sections of button texts every dialog shares; no dialog is translated from them.
SHARED_DIALOG_SECTIONS = {"DIALOGS.MessageBox", "DIALOGS.WizardButtons"}
TRANSLATE_CALL = re.compile(r"\bTranslateDialog(?:Resource)?\s*\(")
CONTROL_ROW = re.compile(r'\{\s*"([A-Za-z_]\w*)"\s*,\s*-?\d+\s*\}')
IDENTIFIER = re.compile(r"\b[A-Za-z_]\w*\b")


def dialog_findings(sections, paths, asked, left=()):
    """The dialogs' sections no dialog translates through TranslateDialog, and
    the keys of those it translates that name no control and that the code
    does not ask for by key (asked: (section, key) pairs)."""
    wanted = {s[len("DIALOGS."):]: s for s in sections if s.startswith("DIALOGS.") and s not in SHARED_DIALOG_SECTIONS}
    translated, controls = set(), {"CAPTION"}
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = strip_comments(f.read())
        if os.path.basename(path) == "id_tables.cpp":
            controls.update(CONTROL_ROW.findall(text))
        calls = [m for m in TRANSLATE_CALL.finditer(text) if not re.search(r"\bvoid\s*$", text[max(0, m.start() - 8):m.start()])]
        if not calls:
            continue
        constants = {m.group("name"): m.group("value") for m in CONSTANT.finditer(text)}
        for m in calls:
            args = call_arguments(text, m.end() - 1)
            if len(args) < 2:
                continue
            named = ANY_LITERAL_DOTTED.findall(args[1]) + [constants[n] for n in IDENTIFIER.findall(args[1]) if n in constants]
            if not named:
                # The section comes in a variable: the file's own dialogs' names.
                named = ANY_LITERAL_DOTTED.findall(text)
            for name in named:
                translated.add(name[len("DIALOGS."):] if name.startswith("DIALOGS.") else name)
    found = []
    for name, section in sorted(wanted.items()):
        if section in left:
            if name in translated:
                found.append("[%s]: translated through TranslateDialog, yet listed as left key by key" % section)
            continue
        if name not in translated:
            found.append("[%s]: no dialog translates it through TranslateDialog" % section)
            continue
        for key in sections[section]:
            if key not in controls and (section, key) not in asked:
                found.append('[%s] "%s": no control of that name; the dialog translation passes it over' % (section, key))
    return found


ANY_LITERAL_DOTTED = re.compile(r'"([A-Za-z0-9_.]+)"')


def main(argv):
    dropped = []
    dialogs = len(argv) > 1 and argv[1] == "--dialogs"
    left = set()
    if dialogs:
        argv = argv[:1] + argv[2:]
        if len(argv) > 2 and argv[1] == "--left":
            with open(argv[2], encoding="utf-8") as f:
                left = {line.strip() for line in f if line.strip() and not line.startswith("#")}
            argv = argv[:1] + argv[3:]
    while len(argv) > 2 and argv[1] == "--without":
        dropped.append(argv[2].rpartition("/"))
        argv = argv[:1] + argv[3:]
    if len(argv) < 3:
        print(__doc__)
        return 2
    sections = read_language_file(argv[1])
    for section, _, key in dropped:
        if not key and sections.pop(section, None) is not None:
            continue
        if sections.get(section, {}).pop(key, None) is None:
            print('--without: [%s] has no "%s"' % (section, key))
            return 2
    if dialogs:
        paths = list(sources(argv[2:]))
        checker = Checker(sections)
        for path in paths:
            with open(path, encoding="utf-8", errors="replace") as f:
                checker.check_file(path, f.read())
        found = dialog_findings(sections, paths, checker.asked, left)
        for line in found:
            print(line)
        print("%d dialog section(s) checked, %d finding(s)" % (
            sum(1 for s in sections if s.startswith("DIALOGS.") and s not in SHARED_DIALOG_SECTIONS), len(found)))
        return 1 if found else 0
    checker = Checker(sections)
    for path in sources(argv[2:]):
        with open(path, encoding="utf-8", errors="replace") as f:
            checker.check_file(path, f.read())
    found = [text for _, _, text in sorted(checker.found)] + filter_findings(sections, checker.filter_keys)
    for line in found:
        print(line)
    print("%d look-up(s) checked, %d text(s) missing or unreadable" % (checker.checked, len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
