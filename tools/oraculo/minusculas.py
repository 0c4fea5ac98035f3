"""Writes puro/casos/minusculas.tsv: str.lower() of every code point that it
changes, and of a few texts that exercise the final-sigma rule.

CPython 3.11 carries Unicode 14.0; the table of the program is Unicode 16.0.
Letters added since 14.0 (a few Latin ones and the Garay script) are unknown
to this oracle and are not in the file. Each field is code points in hex
separated by blanks.

Run from the repository root: python3 tools/oraculo/minusculas.py
"""
import sys
import unicodedata

SIGMA = [
    "\u0391\u03a3",          # final
    "\u03a3",                # alone: not final
    "\u0391\u03a3\u0391",    # inside a word
    "\u0391\u03a3.",         # before a full stop
    "\u0391'\u03a3",         # a case-ignorable apostrophe before it
    "\u0391\u03a3'\u0391",   # a case-ignorable apostrophe, then a letter
    "\u0391\u03a3'",         # a case-ignorable apostrophe at the end
    ".\u03a3",               # no cased letter before it
    "a\u03a3 \u03a3b",       # one final, one starting a word
    "\u0130STANBUL",         # the two-code-point mapping
]


def cps(s):
    return " ".join("%X" % ord(c) for c in s)


def main():
    out = ["# str.lower() of CPython %s (Unicode %s)" % (sys.version.split()[0], unicodedata.unidata_version)]
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        c = chr(cp)
        if c.lower() != c:
            out.append("%s\t%s" % (cps(c), cps(c.lower())))
    for s in SIGMA:
        out.append("%s\t%s" % (cps(s), cps(s.lower())))
    with open("puro/casos/minusculas.tsv", "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


main()
