#!/usr/bin/env python3
"""Writes nucleo/casos/difflib.tsv: SequenceMatcher(None, a, b).ratio() as
CPython computes it, in rows of (a, b, repr of the ratio).

A bounded differential run: every pair of short texts over two letters,
random pairs over small alphabets (where ties and repeated blocks abound),
and second texts of 190 to 260 characters around the 200 where automatic
junk starts, plus names with accents and characters beyond the BMP.
Seeded, so the table is the same on every run.

Run from the repository root: python3 tools/oraculo/difflib_ratio.py
"""
import itertools
import random
from difflib import SequenceMatcher

from tabla import escribir


def ratio(a, b):
    return repr(SequenceMatcher(None, a, b).ratio())


pares = set()
cortos = [""] + ["".join(p) for n in range(1, 5) for p in itertools.product("ab", repeat=n)]
for a in cortos:
    for b in cortos:
        pares.add((a, b))

azar = random.Random(20261227)
for alfabeto in ("ab", "abc", "abcd", "aab", "xyzxy"):
    for _ in range(500):
        a = "".join(azar.choice(alfabeto) for _ in range(azar.randint(0, 14)))
        b = "".join(azar.choice(alfabeto) for _ in range(azar.randint(0, 14)))
        pares.add((a, b))
for alfabeto in ("ab", "abc", "abcdefgh", "aaaaab", "abcdefghijklmnopqrstuvwxyz"):
    for _ in range(25):
        b = "".join(azar.choice(alfabeto) for _ in range(azar.randint(190, 260)))
        a = "".join(azar.choice(alfabeto) for _ in range(azar.randint(0, 40)))
        pares.add((a, b))
        pares.add((b[: azar.randint(0, 60)] + a, b))
nombres = ["empanada", "empanadas", "pollo", "pollos", "lomito", "lomitos", "pizza", "muzzarella", "napolitana",
           "arabe", "árabe", "ñandú", "nandu", "café", "cafe con leche", "😀a😀", "a😀", "キャラメル", "キャラメロ", ""]
for a in nombres:
    for b in nombres:
        pares.add((a, b))
pares.add(("xa" * 10, "a" * 199))
pares.add(("xa" * 5, "a" * 199))
pares.add(("xa" * 10, "a" * 200))
pares.add(("a" * 10, "a" * 200))
pares.add(("a" * 10, "a" * 199))

filas = sorted((a, b, ratio(a, b)) for a, b in pares)
escribir("nucleo/casos/difflib.tsv", "a\tb\tratio", filas)
