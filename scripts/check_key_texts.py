#!/usr/bin/env python3
"""Fails when a text of lang/English.txt is its key's words cut short.

A text "made from its key" reads as the key split into its words ("IDRarorEvid1"
gives "Raror evid 1"), some words perhaps written out ("IDEFATrRecSeq" gives "EFA
transfer record sequence"). Such a text is cut short when it keeps a key word as
it stands that is no word a person's text uses anywhere in the file: a fragment
like "evid", "announ" or "discon". Acronyms (words in capitals) are not
fragments. A real word that only texts made from their keys happen to use is
named below.

    scripts/check_key_texts.py    # lists every such text and fails when there is one
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LANG = os.path.join(ROOT, "lang", "English.txt")

# Whole words that only texts made from their keys use.
KNOWN_WORDS = {
    "abandon", "admin", "average", "baud", "bit", "cyclic", "daylight", "echo", "fail", "flash", "graph",
    "illegal", "months", "parity", "rate", "rejected", "selective", "stop", "timer", "unique", "visited", "word",
}


def read_texts(path):
    """(section, key, text) for every text of the language file."""
    section = None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\r\n")
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
                continue
            if "\t" in line:
                key, text = line.split("\t", 1)
                yield section, key, text.strip()


def key_words(key):
    """The words of a key: "IDCOSTut" -> cos tut, "ID2WayBeepTone2" -> 2 way beep tone 2."""
    name = key[2:] if key.startswith("ID") else key
    return [w.lower() for w in re.findall(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+|[0-9]+", name)]


def words(text):
    return re.findall(r"[A-Za-z0-9]+", text)


def made_from_key(key, text):
    """Each word of the text begins with the key's word in its place ("Tr" gives "transfer")."""
    kw, tw = key_words(key), [w.lower() for w in words(text)]
    return len(kw) == len(tw) and all(t.startswith(k) for k, t in zip(kw, tw))


def cut_texts(entries):
    """The texts made from their keys that keep a key word no person's text uses."""
    made, vocabulary = [], set()
    for section, key, text in entries:
        if made_from_key(key, text):
            made.append((section, key, text))
            # A word written out beyond the key's is a word a person chose.
            vocabulary.update(t.lower() for k, t in zip(key_words(key), words(text)) if t.lower() != k)
        else:
            vocabulary.update(w.lower() for w in words(text))
    vocabulary |= KNOWN_WORDS

    def cut(key, text):
        return any(t.lower() == k and not t.isdigit() and not t.isupper() and k not in vocabulary
                   for k, t in zip(key_words(key), words(text)))

    return [(s, k, t) for s, k, t in made if cut(k, t)]


def main():
    found = cut_texts(list(read_texts(LANG)))
    for section, key, text in found:
        print(f"{section}: {key}\t{text}")
    if found:
        print(f"{len(found)} texts of {os.path.relpath(LANG, ROOT)} are their key's words cut short", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
