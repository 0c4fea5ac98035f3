#!/usr/bin/env python3
"""Writes nucleo/casos/sugerencias.tsv: the ingredients that a typed name
brings up as suggestions, best first, as CPython's difflib and regular
expressions rank them. Rows: ("ingrediente", id, nombre) for the stored
ingredients, then ("consulta", typed name, the ids suggested joined by ",").

A row is kept when the difflib ratio of the significant words of the typed
and the stored normalised names (signs first turned into blanks) is at least
0.72, or when the stored normalised name contains the typed one; it scores
that ratio, plus 1 when it contains it. Order: score, then the ratio of the
whole normalised names (typed first), both descending, then the stored name;
at most five.

Run from the repository root: python3 tools/oraculo/sugerencias.py
"""
import random
import re
import unicodedata
from difflib import SequenceMatcher

from palabras import clave
from tabla import escribir

random.seed(2929)


def normalizar(s):
    t = "".join(c for ch in s for c in unicodedata.normalize("NFD", ch) if unicodedata.category(c) != "Mn")
    return " ".join(t.lower().split())


def sin_signos(s):
    return re.sub(r"[^\w\s]", " ", s)


def sugerencias(consulta, ingredientes, limite=5):
    q = normalizar(consulta)
    if not q:
        return []
    kq = clave(sin_signos(q))
    elegidas = []
    for id_, nombre in ingredientes:
        n = normalizar(nombre)
        contiene = q in n
        kn = clave(sin_signos(n))
        x = SequenceMatcher(None, kq, kn).ratio() if kq and kn else 0.0
        if x >= 0.72 or contiene:
            elegidas.append((x + 1.0 if contiene else x, SequenceMatcher(None, q, n).ratio(), nombre, id_))
    elegidas.sort(key=lambda s: (-s[0], -s[1], s[2]))
    return [s[3] for s in elegidas[:limite]]


BASE = ["Harina", "Harina 000", "Harina de trigo 1kg", "Harinita", "Queso Paraguay", "Queso rallado", "Queso",
        "Tomate perita (kg.)", "Tomate", "Tomates cherry", "Leche entera 1 lt", "Leche descremada", "Café",
        "Cafe molido 500g", "Azúcar", "Azucar impalpable", "Aceite de girasol 900 ml", "Aceite de oliva",
        "Pan de molde", "Pan rallado", "Huevo", "Huevos de campo", "Sal fina", "Sal gruesa", "Yerba mate",
        "Coca-Cola 1.5lts", "Cerveza pack x 6 un", "Papa", "Papas fritas", "Ñoquis", "Mandioca", "Chipá"]
SILABAS = ["ha", "ri", "na", "que", "so", "to", "ma", "te", "le", "che", "pa", "pan", "sal", "cho", "co", "la"]
while len(BASE) < 60:
    BASE.append(" ".join("".join(random.choice(SILABAS) for _ in range(random.randint(1, 3)))
                         for _ in range(random.randint(1, 2))).capitalize())
INGREDIENTES = list(enumerate(dict.fromkeys(BASE), start=1))

CONSULTAS = ["harina", "HARINA 000", "harina de trigo", "queso", "quesos", "tomate", "tomate perita", "leche",
             "cafe", "azucar 1kg", "aceite", "pan", "huevos", "sal", "coca cola", "cerveza", "papa", "noquis",
             "chipa", "mandioca frita", "x", "   ", "!!!", "500g", "harina 1kg", "que", "ma", "te", "pa",
             "queso paraguayo", "tomates", "leche entera"]

filas = [("ingrediente", id_, nombre) for id_, nombre in INGREDIENTES]
filas += [("consulta", c, ",".join(str(i) for i in sugerencias(c, INGREDIENTES))) for c in CONSULTAS]
escribir("nucleo/casos/sugerencias.tsv", "kind\ttext\tresult", filas)
