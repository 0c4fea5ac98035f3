#!/usr/bin/env python3
"""Writes nucleo/casos/texto.tsv: the comparison form of names, the case
folding and the white-space collapse as CPython computes them, in rows of
(function, text, result).

The comparison form is " ".join(t.lower().split()), where t is the text with
each character decomposed on its own (NFD) and its nonspacing marks (Mn)
dropped.

CPython 3.11 carries Unicode 14.0 and the program Unicode 16.0. The texts and
the blocks swept here hold only characters whose data is the same in both
(assigned before 14.0, decompositions stable); the characters that differ are
tested apart, by hand.

Run from the repository root: python3 tools/oraculo/texto_nombres.py
"""
import sys
import unicodedata

from tabla import escribir


def normalizar(s):
    t = "".join(c for ch in s for c in unicodedata.normalize("NFD", ch) if unicodedata.category(c) != "Mn")
    return " ".join(t.lower().split())


def colapsar(s):
    return " ".join(s.split())


ESPACIOS = "".join(chr(c) for c in range(0x110000) if chr(c).isspace())

TEXTOS = [
    "",
    "   \t\n ",
    "  Café  con LECHE ",
    "Ñandutí",
    "x\u0301y",
    "İstanbul",
    "Straße",
    "STRASSE",
    "ΟΔΥΣΣΕΥΣ",
    "Σ",
    "ΑΣ",
    "Α'Σ",
    "ΑΣ'Α",
    "ΆΣ ΈΣ.",            # the accent goes first, then the sigma is final
    "Σ\u0301",             # a mark after the sigma is dropped before lowering
    "한국 음식",
    "가",
    "Tab\tY\u00a0Z\u001fW",
    "a\u200bb",
    "ﬁesta ①  ＡＢＣ",
    "Ǆemal ǅ ǆ",
    "Crème Brûlée",
    "PIZZA  Napolitana\u3000(Grande)",
    "Ångström Å Ω K",
    "São João d\u2019Ávila",
    "Œuvre ÆSIR Ðuro Þing",
    "ﬀ ﬃ ŉ ǰ ΐ",           # multi-character foldings
    "a\u0323\u0307 \u1e0b\u0323",   # marks in any order are all dropped
    "mañana\u0085tarde\u2028noche\u2029",
    "1\u00bd taza",
    "Kaffee ☕ mit Milch",
    "ESPACIO" + ESPACIOS + "FINAL",
    "\u200b\u180e\ufeff\u2060",      # invisible but not white space
]

# Blocks whose characters kept their data from 14.0 to 16.0.
BLOQUES = [(0x00A0, 0x052F), (0x1E00, 0x1FFF), (0x2100, 0x218F), (0xFB00, 0xFB4F), (0xFF00, 0xFF5F)]


def main():
    filas = []
    for s in TEXTOS:
        filas.append(("normalizar_texto", s, normalizar(s)))
        filas.append(("plegar_caso", s, s.casefold()))
        filas.append(("colapsar_espacios", s, colapsar(s)))
    for desde, hasta in BLOQUES:
        for cp in range(desde, hasta + 1):
            c = chr(cp)
            if unicodedata.category(c) == "Cn":
                continue
            if normalizar(c) != c:
                filas.append(("normalizar_texto", c, normalizar(c)))
            if c.casefold() != c:
                filas.append(("plegar_caso", c, c.casefold()))
    # Hangul syllables decompose by rule: a sample across the block, with and
    # without a trailing consonant.
    for cp in list(range(0xAC00, 0xD7A4, 97)) + [0xAC1C, 0xD55C, 0xD7A3]:
        filas.append(("normalizar_texto", chr(cp), normalizar(chr(cp))))
    cabecera = "function, text, result: CPython %s (Unicode %s)" % (
        sys.version.split()[0], unicodedata.unidata_version)
    escribir("nucleo/casos/texto.tsv", cabecera, filas)


main()
