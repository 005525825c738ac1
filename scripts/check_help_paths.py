#!/usr/bin/env python3
"""Every help page the programs name is in the shipped help (help/English):
the file exists and, when a topic is named, the page holds its anchor.

It reads the programs' sources (not the tests) for
  - help paths written out: "data\\16.htm#id378", "data/12.htm#pg50_200pg-te0041", "pg50_200.htm";
  - the topics console/shell/help_topics.cpp builds from a chapter and a number:
    topic(12, "0008"), bySubTab(tab, {"0041", ...}, 12, "0003", 12) and the report lists of chapter 18.

    scripts/check_help_paths.py          # lists what is missing; fails when anything is
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HELP = os.path.join(ROOT, "help", "English")
SOURCE_DIRS = ["console", "devselect", "desktop", "platform", "schedbackup", "reports", "mailsend", "presence",
               "core", "usb", "outside"]
SUFFIXES = (".cpp", ".h", ".inc")

# A path below the help folder: a chapter file (with a topic or none) or a manual.
PATH = re.compile(r'"((?:data(?:\\\\|/))?(?:\d+|[a-z]{2}50_200)\.htm)(?:#([A-Za-z0-9_-]+))?"')
TOPIC_CALL = re.compile(r'\btopic\(\s*(\d+)\s*,\s*"(\d{4})"\s*\)')
BY_SUB_TAB = re.compile(r'\bbySubTab\(\s*\w+\s*,\s*\{([^}]*)\}\s*,\s*(\d+)\s*,\s*"(\d{4})"\s*,\s*(\d+)\s*\)')
# The report lists: arrays of topic numbers that one topic(<chapter>, ...) call picks from.
NUMBER_ARRAY = re.compile(r'\b(k\w+)\[\d*\]\s*=\s*\{([^}]*)\}')
ARRAY_CHAPTER = re.compile(r'\btopic\(\s*(\d+)\s*,\s*\([^;]*?\b(k\w+)\b[^;]*?:\s*(k\w+)\)')


def anchors_of(path, cache={}):
    if path not in cache:
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except OSError:
            cache[path] = None
        else:
            cache[path] = set(re.findall(r'\bid="([^"]+)"', text)) | set(re.findall(r'\bname="([^"]+)"', text))
    return cache[path]


def named_paths(rel, text):
    """(line, help file, anchor or None) for every help page the source names."""
    def line_of(pos):
        return text.count("\n", 0, pos) + 1

    found = []
    for m in PATH.finditer(text):
        found.append((line_of(m.start()), m.group(1).replace("\\\\", "/"), m.group(2)))
    for m in TOPIC_CALL.finditer(text):
        found.append((line_of(m.start()), f"data/{m.group(1)}.htm", f"pg50_200pg-te{m.group(2)}"))
    for m in BY_SUB_TAB.finditer(text):
        for number in re.findall(r'"(\d{4})"', m.group(1)):
            found.append((line_of(m.start()), f"data/{m.group(2)}.htm", f"pg50_200pg-te{number}"))
        found.append((line_of(m.start()), f"data/{m.group(4)}.htm", f"pg50_200pg-te{m.group(3)}"))
    arrays = {m.group(1): (m.start(), re.findall(r'"(\d{4})"', m.group(2))) for m in NUMBER_ARRAY.finditer(text)}
    for m in ARRAY_CHAPTER.finditer(text):
        for name in (m.group(2), m.group(3)):
            if name not in arrays:
                found.append((line_of(m.start()), f"(the list {name})", None))
                continue
            start, numbers = arrays[name]
            for number in numbers:
                found.append((line_of(start), f"data/{m.group(1)}.htm", f"pg50_200pg-te{number}"))
    return found


def main():
    problems = []
    checked = 0
    for top in SOURCE_DIRS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, ROOT)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for line, page, anchor in named_paths(rel, text):
                    checked += 1
                    anchors = anchors_of(os.path.join(HELP, page))
                    where = f"{rel}:{line}: {page}" + (f"#{anchor}" if anchor else "")
                    if anchors is None:
                        problems.append(f"{where}: help/English has no file {page}")
                    elif anchor and anchor not in anchors:
                        problems.append(f"{where}: {page} holds no topic {anchor}")
    for p in problems:
        print(p, file=sys.stderr)
    if checked == 0:
        print("no help path found in the sources: the check no longer reads them", file=sys.stderr)
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
