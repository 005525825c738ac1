#!/usr/bin/env python3
"""Fails when two controls of one window of lang/English.txt share a mnemonic.

A text's mnemonic is the character after a single "&" ("Add ra&nge..." has
"n"; "&&" is a plain ampersand). Alt with that character presses the control;
when two controls of one window have it, Alt only moves the focus between
them and presses neither.

A window is a DIALOGS section, and also a section shown inside a frame whose
buttons come from another section: every wizard page (the connect and quick
setup wizards, and the console's mailbox page that the quick setup hosts) with
the wizard's buttons, every tab page with the page container's buttons.

    scripts/check_dialog_mnemonics.py    # lists every clash and fails when there is one
"""

import os
import re
import sys
from collections import OrderedDict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LANG = os.path.join(ROOT, "lang", "English.txt")

# (frame section, predicate on a page section): the frame's buttons are on
# screen with every page it hosts.
FRAMES = [
    ("DIALOGS.WizardButtons",
     lambda s: s.startswith(("DIALOGS.IDD_CONNECT_WIZARD", "DIALOGS.IDD_QUICK_SETUP_WIZARD"))
     or s == "DIALOGS.IDD_TAB_MBOX_EDITOR"),
    ("DIALOGS.IDD_TABPAGE_CONTAINER", lambda s: s.startswith("DIALOGS.IDD_TAB_")),
]

# Texts that are no control of the window: its title.
NOT_CONTROLS = {"CAPTION", "Caption"}


def read_dialogs(path):
    """{section: [(key, text)]} of the DIALOGS sections, in file order (a
    section named twice is one window)."""
    sections = OrderedDict()
    section = None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\r\n")
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
                continue
            if section and section.startswith("DIALOGS.") and "\t" in line:
                key, text = line.split("\t", 1)
                if key not in NOT_CONTROLS:
                    sections.setdefault(section, []).append((key, text.strip()))
    return sections


def mnemonic(text):
    """The lower-case mnemonic character of a text, or None."""
    m = re.search(r"&(.)", text.replace("&&", ""))
    return m.group(1).lower() if m and not m.group(1).isspace() else None


def clashes(texts):
    """[(char, [(section, key, text), ...])] for each character two texts share."""
    by_char = OrderedDict()
    for entry in texts:
        c = mnemonic(entry[2])
        if c:
            by_char.setdefault(c, []).append(entry)
    return [(c, entries) for c, entries in by_char.items() if len(entries) > 1]


def windows(sections):
    """(name, [(section, key, text)]) of every window."""
    for name, texts in sections.items():
        yield name, [(name, k, t) for k, t in texts]
    for frame, hosts in FRAMES:
        frame_texts = [(frame, k, t) for k, t in sections.get(frame, [])]
        for name, texts in sections.items():
            if name != frame and hosts(name):
                yield name + " in " + frame, frame_texts + [(name, k, t) for k, t in texts]


def main():
    sections = read_dialogs(LANG)
    found = 0
    for window, texts in windows(sections):
        for c, entries in clashes(texts):
            found += 1
            shown = ", ".join("[%s] %s \"%s\"" % (s, k, t) for s, k, t in entries)
            print("%s: \"%s\" is the mnemonic of %s" % (window, c, shown))
    if found:
        print("%d mnemonic(s) shared in one window" % found, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
