#!/usr/bin/env python3
"""Writes nucleo/casos/fecha_de_texto.tsv: the calendar date that a typed
date text gives, day first ("dd/mm/aaaa") or year first ("aaaa-mm-dd"), as
CPython's regular expressions of strptime's %d, %m and %Y and its date()
decide it, in rows of (day first 1/0, text, iso date or "-").

The whole text must match; \\d is any Unicode decimal digit (Nd), whose
value int() reads; the digits used here are the same in CPython's Unicode
14.0 and in the program's 16.0.

Run from the repository root: python3 tools/oraculo/fecha_de_texto.py
"""
import datetime
import re

from tabla import escribir

DIA = r"(3[0-1]|[1-2]\d|0[1-9]|[1-9]| [1-9])"
MES = r"(1[0-2]|0[1-9]|[1-9])"
ANIO = r"(\d\d\d\d)"
DIA_PRIMERO = re.compile(DIA + "/" + MES + "/" + ANIO)
ANIO_PRIMERO = re.compile(ANIO + "-" + MES + "-" + DIA)


def leer(texto, dia_primero):
    m = (DIA_PRIMERO if dia_primero else ANIO_PRIMERO).fullmatch(texto)
    if not m:
        return "-"
    a, b, c = (int(g) for g in m.groups())
    d, mes, anio = (a, b, c) if dia_primero else (c, b, a)
    try:
        return datetime.date(anio, mes, d).isoformat()
    except ValueError:
        return "-"


TEXTOS = [
    "5/3/2024", "05/03/2024", "31/12/2024", "31/02/2024", "29/02/2024", "29/02/2023", "30/04/2024", "31/04/2024",
    "00/01/2024", "1/13/2024", "1/0/2024", "1/00/2024", "32/1/2024", " 5/3/2024", "  5/3/2024", " 05/3/2024",
    "5/3/2024 ", "05/3/24", "5/3/02024", "01/01/0000", "01/01/0001", "31/12/9999", "5-3-2024", "2024/03/05",
    "2024-03-05", "2024-3-5", "2024-03- 5", "2024-3-05", "2024-02-30", "2024-02-29", "2023-02-29", "0000-01-01",
    "2024-13-01", "2024-00-10", "2024-03-32", "24-03-05", "2024-03-05T10:00", "", " ", "/", "1//2024",
    "١/٣/٢٠٢٤", "٠٥/٠٣/٢٠٢٤", "٢٠٢٤-٠٣-٠٥", "５/３/２０２４", "5/3/２０２４", "३१/१२/२०२४", "٣٢/١/٢٠٢٤",
    "²/3/2024", "5/3/2024\n", "10/10/2010", "20/11/1999", "19/5/2024", "2024-05-19",
]

if __name__ == "__main__":
    filas = []
    for t in TEXTOS:
        for primero in (True, False):
            filas.append(("1" if primero else "0", t, leer(t, primero)))
    escribir("nucleo/casos/fecha_de_texto.tsv", "dia_primero\ttext\tiso or -", filas)
