#!/usr/bin/env python3
"""Writes caja/cola/casos/motivos_sin_ip.tsv: print motives and what a user
who is not an administrator sees of them, as CPython's re module takes the
network addresses out of them:

  re.sub(r'\\s*(?:en\\s+)?(?<!\\w)[0-9]{1,3}(?:\\.[0-9]{1,3}){3}(?!\\w)', '', s)

(ASCII digits only: Python's \\d would take other digits). The motives are
the printers' own texts with addresses of every shape, and random texts over
an alphabet of the characters that matter: digits, dots, "e" and "n", Python
blanks (tab, no-break space, em space), word characters of other scripts
(an Arabic-Indic digit, an accented letter, the underscore) and a colon.

Run from the repository root: python3 tools/oraculo/motivos.py
"""
import random
import re

from tabla import escribir

PATRON = re.compile(r"\s*(?:en\s+)?(?<!\w)[0-9]{1,3}(?:\.[0-9]{1,3}){3}(?!\w)")

FIJOS = [
    "No responde la impresora en 127.0.0.9:9100",
    "No responde la impresora en 127.0.0.9",
    "No responde la impresora en\t 192.168.0.50 ni en 10.0.0.1",
    "sin papel — sale sola al cargar el rollo",
    "en 1.2.3.4",
    "1.2.3.4",
    "x1.2.3.4",
    "1.2.3.4x",
    "1.2.3.4_",
    "1.2.3.1234",
    "1234.2.3.4",
    "1.2.3.",
    "1.2.3",
    "ven 1.2.3.4",
    "en  en 1.2.3.4",
    "En 1.2.3.4",
    "en1.2.3.4",
    "a\u00a0en\u2003 1.2.3.4:80",
    "\u0663 1.2.3.4",
    "\u06631.2.3.4",
    "1.2.3.4.5",
    "é1.2.3.4",
    "1.2.3.4é",
    "   ",
    "en ",
    "en",
]

ALFABETO = list("0123456789......   en:xa_") + ["\t", "\u00a0", "\u2003", "\u0663", "é", "\n"]


def azar(r):
    partes = []
    for _ in range(r.randint(1, 6)):
        if r.random() < 0.5:
            grupos = [str(r.randint(0, 9999 if r.random() < 0.1 else 999)) for _ in range(r.choice([3, 4, 4, 4, 5]))]
            partes.append(".".join(grupos))
        else:
            partes.append("".join(r.choice(ALFABETO) for _ in range(r.randint(0, 5))))
    return "".join(partes)


def main():
    r = random.Random(40)
    motivos = FIJOS + [azar(r) for _ in range(4000)]
    filas = []
    vistos = set()
    for m in motivos:
        if m in vistos:
            continue
        vistos.add(m)
        filas.append((m, PATRON.sub("", m)))
    escribir("caja/cola/casos/motivos_sin_ip.tsv", "motive, without its addresses (CPython re.sub)", filas)


if __name__ == "__main__":
    main()
