#!/usr/bin/env python3
"""Writes nucleo/casos/patrones.tsv: the name patterns learned from seeded
random lists of names, by the rules of the learning with CPython's difflib
ratio, the normaliser of names and the word filter (as in palabras.py), in
rows of (names joined by "|", minimum, patterns as "word:i,j" joined by
";").

The names mix words that are alike (pollo, pollos, empollo...), numbers,
units, accents and short words, so that groups, renames and substrings
all occur.

Run from the repository root: python3 tools/oraculo/patrones.py
"""
import random
import unicodedata
from difflib import SequenceMatcher

from palabras import significativa
from tabla import escribir


def normalizar(s):
    t = "".join(c for ch in s for c in unicodedata.normalize("NFD", ch) if unicodedata.category(c) != "Mn")
    return " ".join(t.lower().split())


def clave(s):
    return " ".join(p for p in s.split() if significativa(p))


def aprender(nombres, minimo):
    claves = [clave(normalizar(n)) for n in nombres]
    palabras = [set(p for p in k.split() if len(p) > 3) for k in claves]
    vocabulario = sorted(set().union(*palabras), key=lambda p: p.encode("utf-8"))
    patrones = []
    for w in vocabulario:
        parecidas = {v for v in vocabulario if SequenceMatcher(None, v, w).ratio() >= 0.72}
        miembros = [i for i in range(len(nombres)) if w in claves[i] or palabras[i] & parecidas]
        if len(miembros) < minimo:
            continue
        previo = next((p for p in patrones if p[1] == miembros), None)
        if previo is not None:
            if len(w) < len(previo[0]):
                previo[0] = w
            continue
        patrones.append([w, miembros])
    return patrones


PALABRAS = ["pollo", "Pollos", "empollo", "pizza", "PIZZAS", "pizzeta", "lomito", "lomitos", "Lomo", "milanesa",
            "milanesas", "napolitana", "napo", "árabe", "arabe", "arabes", "café", "cafe", "cafecito", "leche",
            "de", "al", "con", "500g", "1.5kg", "2", "lts", "x", "té", "ñoqui", "ñoquis", "noquis", "sopa", "sopas",
            "paraguaya", "paraguayo", "chipa", "chipá", "guasu", "mbeju"]

azar = random.Random(1227)
filas = []
for _ in range(400):
    nombres = [" ".join(azar.choice(PALABRAS) for _ in range(azar.randint(1, 4))) for _ in range(azar.randint(0, 12))]
    minimo = azar.choice([1, 2, 2, 2, 3])
    patrones = aprender(nombres, minimo)
    filas.append(("|".join(nombres), minimo, ";".join(w + ":" + ",".join(map(str, m)) for w, m in patrones)))
escribir("nucleo/casos/patrones.tsv", "names\tminimum\tpatterns", filas)
