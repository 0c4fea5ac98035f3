#!/usr/bin/env python3
"""Writes nucleo/casos/palabras.tsv: which words of a name count when names
are compared, and the key made of them, as CPython's regular expressions
decide it, in rows of (function, text, result).

A word does not count when it is a number (\\d+ with an optional "." or ","
and more digits), a number followed by one to four letters a-z, a unit word
or one character long. \\d is any Unicode decimal digit (Nd); the digits used
here are the same in CPython's Unicode 14.0 and in the program's 16.0.

Run from the repository root: python3 tools/oraculo/palabras.py
"""
import re

from tabla import escribir

NUMERO = re.compile(r"\d+(?:[.,]\d+)?")
CON_UNIDAD = re.compile(r"\d+(?:[.,]\d+)?[a-z]{1,4}")
UNIDADES = {"ml", "cc", "lt", "kg", "gr", "un", "lts", "kgs", "grs", "uni", "und", "paq", "pack"}


def significativa(p):
    if NUMERO.fullmatch(p) or CON_UNIDAD.fullmatch(p):
        return False
    if p in UNIDADES:
        return False
    return len(p) != 1


def clave(t):
    return " ".join(p for p in t.split() if significativa(p))


PALABRAS = [
    "", "a", "ñ", "é", "12", "1.5", "2,25", "12.", ".5", "1.2.3", "1,5,0", "500g", "1.5kg", "2lts", "10unid",
    "10unidades", "500G", "500gÉ", "5é", "1.kg", "1,5l", "12abcd", "12abcde", "ml", "ML", "cc", "lt", "kg", "gr",
    "un", "lts", "kgs", "grs", "uni", "und", "paq", "pack", "packs", "unidad", "harina", "000", "1kg",
    "١٢", "١٢kg", "١٫٢", "١,٢", "１２", "１２g", "۳۰۰", "५००ml", "๑๒", "²", "12²", "½", "x1", "a1", "-1", "+1",
    "1_000", "12g3", "ab", "té", "te", "3x", "2x1", "1/2",
]

TEXTOS = [
    "", "   ", "harina 000 1kg", "harina", "coca cola 1.5lts x 6 un", "queso  paraguay\t500g",
    "pan de 12 cm", "a b c", "té negro", "pizza\u00a0grande\u3000xl", "agua\u001csin gas", "leche 1 lt entera",
    "aceite 900 ml", "huevo 30 un", "yerba 500G", "cerveza ١٢ pack",
]

if __name__ == "__main__":
    filas = [("es_palabra_significativa", p, "1" if significativa(p) else "0") for p in PALABRAS]
    filas += [("clave_significativa", t, clave(t)) for t in TEXTOS]
    escribir("nucleo/casos/palabras.tsv", "function\ttext\tresult", filas)
