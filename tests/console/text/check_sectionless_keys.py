#!/usr/bin/env python3
"""Fails when the code asks for a text by its key alone while two sections of
the language file define that key with different texts.

A look-up by key alone takes the key's first section in file order, so the
other sections' texts never show. Every literal of such a key in the sources
must therefore stand right after its section: `TS("SECTION", "KEY")`,
`GetSectionText(kSection, "KEY")`, a table row `{..., kSection, "KEY", ...}`.
Literals that stand after a number, or before one in a pair `{"KEY", 1}`,
are rows of the registered id tables (the parameter trees' node names and the
dialogs' control ids), which are resolved by number.
A local one-section wrapper (`QString D(const char* key) { return Q(TS(kSection,
key)); }`) is recognised and its section checked. A key handed on otherwise
(a table of keys, a returned key) carries a comment "text section: NAME" on
its line or on the line before its statement; the check makes sure that
section defines the key. Comparisons and object names are no look-ups.

Usage: check_sectionless_keys.py LANGUAGE_FILE SOURCE_DIR [SOURCE_DIR...]
A file may also be given in place of a folder (the check's own fixtures).
"""
import collections
import os
import re
import sys

SOURCE_ENDINGS = (".cpp", ".h", ".inc")


def read_language_file(path):
    """{key: {section: text}} of every entry."""
    texts = collections.defaultdict(dict)
    section = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line or line.startswith(";"):
                continue
            m = re.match(r"^\[(.+)\]\s*$", line)
            if m:
                section = m.group(1)
                continue
            if section is None:
                continue
            key, _, text = line.partition("\t")
            texts[key][section] = text.lstrip("\t")
    return texts


def ambiguous_keys(texts):
    return {k: v for k, v in texts.items() if len(set(v.values())) > 1}


def strip_comments(source):
    """The source with comments blanked out (line breaks kept)."""
    out = []
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and source[j] != c:
                j += 2 if source[j] == "\\" else 1
            out.append(source[i : j + 1])
            i = j + 1
        elif source.startswith("//", i):
            j = source.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif source.startswith("/*", i):
            j = source.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * source.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


ANNOTATION = re.compile(r"text section:\s*([A-Za-z0-9_.]+)")

# What may stand before a sectioned key: `<section>, ` where the section is a
# literal or a name (a constant, a parameter, a call, a macro argument).
SECTION_BEFORE = re.compile(
    r'(?:"(?P<lit>[^"\\]*)"|(?P<name>[A-Za-z_][A-Za-z0-9_:.]*(?:\((?:[^()]|\([^()]*\))*\))?)|(?P<num>\d+))\s*,\s*$')

# A local wrapper that reads its key from one section:
#   QString D(const char* key) { return Q(TS(kSection, key)); }
#   auto withOperand = [](const char* key, ...) { return GetSectionText...(kX, key) ... };
WRAPPER = re.compile(
    r"(?P<fn>[A-Za-z_]\w*)\s*(?:=\s*\[[^\]]*\]\s*)?\((?:const\s+)?(?:char\s*\*|std::string\s*&)\s*key\b[^)]*\)"
    r"[^{;]*\{\s*return\s+[^;]*?\b(?:TS|GetSection\w*|GetSectionTranslatedText)\(\s*"
    r'(?:(?P<name>[A-Za-z_][\w:]*)|"(?P<lit>[^"]*)")\s*,\s*key\b')
CONSTANT = re.compile(r'\b(?P<name>k\w+)(?:\[\])?\s*=\s*"(?P<value>[^"]*)"')


def annotated_lines(lines):
    """{line: section} of the lines a "text section:" comment covers: its own
    line when code stands before it, else the next statement (up to its ';')."""
    named = {}
    for i, line in enumerate(lines, start=1):
        m = ANNOTATION.search(line)
        if not m:
            continue
        code = line[: line.find("//")] if "//" in line else ""
        if code.strip():
            named[i] = m.group(1)
            continue
        j = i + 1
        while j <= len(lines):
            named.setdefault(j, m.group(1))
            body = lines[j - 1].split("//")[0]
            if ";" in body:
                break
            j += 1
    return named


def wrappers_in(text):
    """{function name: section} of the file's one-section wrappers."""
    constants = {m.group("name"): m.group("value") for m in CONSTANT.finditer(text)}
    found = {}
    for m in WRAPPER.finditer(text):
        section = m.group("lit") if m.group("lit") is not None else constants.get(m.group("name"))
        if section:
            found[m.group("fn")] = section
    return found


def findings_in(path, source, keys):
    found = []
    named = annotated_lines(source.split("\n"))
    text = strip_comments(source)
    wrappers = wrappers_in(text)
    for m in re.finditer(r'"([A-Za-z_][A-Za-z0-9_]*)"', text):
        key = m.group(1)
        if key not in keys:
            continue
        line = text.count("\n", 0, m.start()) + 1
        before = text[max(0, m.start() - 160) : m.start()]
        after = text[m.end() : m.end() + 20]
        # Not a look-up: a comparison, an object name, a row of an id table
        # ({"KEY", 1}).
        if re.search(r"(==|!=)\s*$", before) or re.match(r"\s*(==|!=)", after):
            continue
        if re.search(r"setObjectName\(\s*$", before):
            continue
        if re.match(r"\s*,\s*\d+\s*\}", after):
            continue
        if line in named:
            if named[line] not in keys[key]:
                found.append((path, line, key, 'section "%s" does not define it' % named[line]))
            continue
        w = re.search(r"\b([A-Za-z_]\w*)\(\s*$", before)
        if w and w.group(1) in wrappers:
            if wrappers[w.group(1)] not in keys[key]:
                found.append((path, line, key, 'section "%s" does not define it' % wrappers[w.group(1)]))
            continue
        # A key chosen by a condition: the section stands before the condition.
        before = re.sub(r'"[^"\\]*"\s*:\s*$', "", before)
        before = re.sub(r"[^,()?]*\?\s*$", "", before)
        b = SECTION_BEFORE.search(before)
        if b and not b.group("num"):
            lit = b.group("lit")
            if lit is None or lit in keys[key] or "DIALOGS." + lit in keys[key]:
                continue
            found.append((path, line, key, 'section "%s" does not define it' % lit))
            continue
        if b and b.group("num"):
            continue
        found.append((path, line, key, "asked for by name alone; sections: " + ", ".join(sorted(keys[key]))))
    return found


def sources(roots):
    for root in roots:
        if os.path.isfile(root):
            yield root
            continue
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.join(folder, name)


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    keys = ambiguous_keys(read_language_file(argv[1]))
    found = []
    for path in sources(argv[2:]):
        with open(path, encoding="utf-8", errors="replace") as f:
            found += findings_in(path, f.read(), keys)
    for path, line, key, why in found:
        print("%s:%d: \"%s\" %s" % (path, line, key, why))
    print("%d look-up(s) of %d key(s) defined differently in several sections" % (len(found), len(keys)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
