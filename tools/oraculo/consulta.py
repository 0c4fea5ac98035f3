#!/usr/bin/env python3
"""Writes caja/rutas/casos/consulta.tsv: query components decoded as
CPython's urllib.parse.unquote_plus(s, errors='replace') does ("+" a blank,
"%HH" a byte, any other "%" kept, ill-formed UTF-8 as U+FFFD), and lookups
of a name in a query string: its first non-empty "&" piece whose name,
decoded so, is the one wanted, split at the first "="; "-" when none.

Run from the repository root: python3 tools/oraculo/consulta.py
"""
from urllib.parse import unquote_plus

from tabla import escribir


def dec(s):
    return unquote_plus(s, errors="replace")


def buscar(consulta, nombre):
    for pieza in consulta.split("&"):
        if not pieza:
            continue
        k, _, v = pieza.partition("=")
        if dec(k) == nombre:
            return dec(v)
    return None


COMPONENTES = [
    "", "a", "a+b%2Bc", "%41%4", "%C3", "%", "%%41", "%zz", "%e2%82%ac", "caf%C3%A9+ok", "%ff%fe",
    "%2", "+%20+", "%C3%28", "%F0%9F%98%80", "%ED%A0%80", "%E2%82", "x%4G1", "%23", "%00", "%0a%0D",
    "%c3%a9%", "%%%", "a%2", "%C0%AF", "%F4%90%80%80", "caf\u00e9", "%E2%82%AC%E2",
]

CONSULTAS = [
    ("a=1&a=2", "a"), ("a", "a"), ("a&a=2", "a"), ("b=1", "a"), ("", "a"), ("&&a=x&&", "a"),
    ("a=1=2", "a"), ("%61=dec", "a"), ("a+b=1", "a b"), ("q=%23", "q"), ("q=Ana+Mar%C3%ADa", "q"),
    ("=v&q=", "q"), ("=v", ""), ("q=%zz&q=2", "q"), ("Q=1", "q"),
]

filas = [("componente", c, dec(c)) for c in COMPONENTES]
for consulta, nombre in CONSULTAS:
    r = buscar(consulta, nombre)
    filas.append(("buscar", consulta, nombre, "-" if r is None else "=" + r))
escribir("caja/rutas/casos/consulta.tsv", "function, input(s), result: CPython's unquote_plus(errors='replace')", filas)
