#!/usr/bin/env python3
"""Writes the character classes of CPython that the receipts use, for the
tests of the generated Unicode 16.0 tables:

  puro/casos/sin_asignar_14.tsv       the ranges CPython does not know
                                      (category Cn under its Unicode 14.0)
  puro/casos/mayusculas.tsv           str.upper() of every code point that
                                      it changes
  puro/casos/alfanumericos.tsv        the ranges where str.isalnum() holds
  transversal/impresora/casos/sin_tildes.tsv
                                      each character the accent removal
                                      changes: its NFKD without combining
                                      marks (Hangul syllables and the two
                                      dropped marks of Spanish are the
                                      printer's own rules, tested apart)

CPython 3.11 carries Unicode 14.0; the program carries 16.0. The tests skip
what 3.11 does not know and test the few changes of assigned characters by
hand. Code points are in hex, a mapping's characters separated by blanks.

Run from the repository root: python3 tools/oraculo/caracteres.py
"""
import sys
import unicodedata

from tabla import escribir

VERSION = "CPython %s (Unicode %s)" % (sys.version.split()[0], unicodedata.unidata_version)


def cps(s):
    return " ".join("%X" % ord(c) for c in s)


def rangos(pred):
    filas = []
    inicio = None
    for cp in range(0x110001):
        si = cp < 0x110000 and not 0xD800 <= cp <= 0xDFFF and pred(chr(cp))
        if si and inicio is None:
            inicio = cp
        elif not si and inicio is not None:
            filas.append(("%X" % inicio, "%X" % (cp - 1)))
            inicio = None
    return filas


def puntos():
    for cp in range(0x110000):
        if not 0xD800 <= cp <= 0xDFFF:
            yield chr(cp)


def sin_tildes(c):
    return "".join(x for x in unicodedata.normalize("NFKD", c) if not unicodedata.combining(x))


def main():
    escribir("puro/casos/sin_asignar_14.tsv", "unassigned ranges of " + VERSION,
             rangos(lambda c: unicodedata.category(c) == "Cn"))
    escribir("puro/casos/mayusculas.tsv", "str.upper() of " + VERSION,
             [(cps(c), cps(c.upper())) for c in puntos() if c.upper() != c])
    escribir("puro/casos/alfanumericos.tsv", "str.isalnum() of " + VERSION,
             rangos(lambda c: c.isalnum()))
    escribir("transversal/impresora/casos/sin_tildes.tsv",
             "NFKD without combining marks of " + VERSION,
             [(cps(c), cps(sin_tildes(c))) for c in puntos()
              if not 0xAC00 <= ord(c) <= 0xD7A3 and sin_tildes(c) != c])


main()
