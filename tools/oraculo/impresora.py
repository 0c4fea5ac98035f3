#!/usr/bin/env python3
"""Writes the tables of cases of the receipt printer, computed by CPython:

  transversal/casos/textwrap.tsv                textwrap.wrap over generated
                                                texts: text, width, indent,
                                                then one field per line
  transversal/impresora/casos/alineado.tsv      str.center and str.rjust
  transversal/impresora/casos/miles.tsv         format(x, ',.0f') of JSON
                                                numbers
  transversal/impresora/casos/repr.tsv          repr() and str() of JSON
                                                values, dict keys sorted
  transversal/impresora/casos/excepciones.tsv   the exception texts the
                                                receipts reproduce

The receipts read JSON with their own model: object keys sorted, integers
outside the signed and unsigned 64-bit ranges taken as floats; the values
here are mapped the same way before Python writes them. Texts avoid
characters newer than this Python's Unicode.

Run from the repository root: python3 tools/oraculo/impresora.py
"""
import json
import math
import random
import textwrap

from tabla import escribir


def modelo(v):
    if isinstance(v, bool) or v is None or isinstance(v, (float, str)):
        return v
    if isinstance(v, int):
        return v if -2**63 <= v < 2**64 else float(v)
    if isinstance(v, list):
        return [modelo(x) for x in v]
    return {k: modelo(v[k]) for k in sorted(v, key=lambda k: k.encode("utf-8"))}


# --- textwrap -----------------------------------------------------------------

PIEZAS = [
    "Milanesa", "napolitana", "con", "papas", "fritas", "a", "de", "x", "2", "1,5",
    "Hamburguesa-completa-con-huevo", "e-mail", "ab-cd", "a-b-c", "x-y", "co--op",
    "--", "---", "-", "-a", "a-", "1-2", "9-x", "dos--tres", "uno---", "!--a", "a.--b",
    "A" * 45, "B" * 12, "Ñandutí", "café", "ÀÉÎõü", "año-nuevo", "über-größe",
    "_x_", "a_b-c_d", "½-kg", "x²-y", "١٢٣-abc", "Ωμέγα-λ", "日本語", "ก-ข",
    "\t", "\n", " ", "  ", "\u00a0", "\u2003", "\u3000", "\r", "\x0b", "\x0c",
    "¿sí?", "¡ya!", "'quote'-d", '"x"--y', "&--z", "?--w", ",--v",
]


def texto_al_azar(r):
    n = r.randint(0, 14)
    partes = []
    for _ in range(n):
        partes.append(r.choice(PIEZAS))
        if r.random() < 0.7:
            partes.append(r.choice([" ", " ", " ", "  ", "\t", "-", ""]))
    return "".join(partes)


def casos_textwrap():
    r = random.Random(38)
    filas = []
    fijos = [
        ("abcd efghijk", 5, "    "),
        ("  2 x Milanesa napolitana con papas fritas", 32, "    "),
        ("  1 x Hamburguesa-completa-con-huevo-y-queso-cheddar", 32, "    "),
        ("  3 x " + "A" * 45, 32, "    "),
        ("2 x Milanesa napolitana con papas fritas", 32, "    "),
        ("x" * 33, 32, "    "),
        ("   ", 10, "    "),
        ("", 10, "    "),
        ("ab cd", 1, "    "),
        ("abc\tdef\tg", 10, ""),
    ]
    for t, w, s in fijos:
        filas.append([t, w, s] + textwrap.wrap(t, w, subsequent_indent=s))
    for _ in range(4000):
        t = texto_al_azar(r)
        w = r.randint(1, 60)
        s = r.choice(["    ", "    ", "    ", "", " ", "--", "\u00a0\u00a0", "sangría-larga "])
        filas.append([t, w, s] + textwrap.wrap(t, w, subsequent_indent=s))
    escribir("transversal/casos/textwrap.tsv", "text, width, indent, the lines of textwrap.wrap", filas)


# --- center and rjust ---------------------------------------------------------

def casos_alineado():
    textos = ["", "a", "ab", "abc", "SIN VALOR FISCAL", "¡Gracias por su preferencia!",
              "*** TICKET DE COBRO ***", "*** PRE-CUENTA ***", "REIMPRESION", "COMANDA 7",
              "Ñandú", "日本", "x" * 40]
    filas = []
    for t in textos:
        for w in [-3, 0, 1, 2, 3, 4, 5, 6, 7, 15, 16, 17, 24, 31, 32, 33, 48]:
            filas.append([t, w, t.center(w), t.rjust(w)])
    escribir("transversal/impresora/casos/alineado.tsv", "text, width, str.center, str.rjust", filas)


# --- format(x, ',.0f') --------------------------------------------------------

def casos_miles():
    valores = ["0", "1", "-1", "999", "1000", "-1500", "1234567", "-1234567", "999999999",
               "9007199254740993", "9007199254740992", "-9007199254740993", "9223372036854775807",
               "-9223372036854775808", "9223372036854775808", "18446744073709551615",
               "0.0", "-0.0", "0.4", "-0.4", "0.5", "1.5", "2.5", "3.5", "-2.5", "1500.5", "0.75",
               "1e16", "1e20", "1.2345e22", "1e300", "-1e300", "1.7976931348623157e308",
               "5e-324", "123456.49999999999", "NaN", "Infinity", "-Infinity"]
    r = random.Random(850)
    for _ in range(300):
        if r.random() < 0.5:
            valores.append(str(r.randint(-10**r.randint(1, 19), 10**r.randint(1, 19))))
        else:
            valores.append(repr(r.uniform(-1, 1) * 10 ** r.randint(0, 25)))
    filas = []
    for t in valores:
        v = modelo(json.loads(t))
        filas.append([t, format(v, ",.0f")])
    escribir("transversal/impresora/casos/miles.tsv", "JSON number, format(x, ',.0f')", filas)


# --- repr and str -------------------------------------------------------------

def casos_repr():
    documentos = [
        'null', 'true', 'false', '0', '-7', '18446744073709551615', '18446744073709551616',
        '-9223372036854775809', '1e400', '1.5', '10.0', '1e16', '1e-05', '0.0001', '-0.0',
        'NaN', 'Infinity', '-Infinity', '123456789012345680000.0',
        '""', '"a"', '"it\'s"', '"\\"q\\""', '"\'both\\""', '"tab\\tnl\\n"', '"\\u0007\\u007f"',
        '"\\u00e9\\u00f1\\u00a0\\u00ad"', '"\\ud83d\\ude00"', '"\\u200b\\u2028"', '"\\\\"',
        '[]', '[1, "a", null, true, 1.5]', '[[], [[]], {}]',
        '{}', '{"b": 1, "a": []}', '{"b": 1, "a": 2, "b": 3}', '{"\\u00f1": 1, "z": 2, "A": 3}',
        '{"k": {"y": [1, {"x": null}], "x": "v"}}',
    ]
    filas = []
    for t in documentos:
        v = modelo(json.loads(t))
        filas.append([t, repr(v), str(v)])
    escribir("transversal/impresora/casos/repr.tsv", "JSON text, repr(), str()", filas)


# --- exception texts ----------------------------------------------------------

def texto_de(f):
    try:
        f()
    except Exception as e:
        return [type(e).__name__, str(e)]
    raise AssertionError("no exception")


def casos_excepciones():
    muestras = ['null', 'true', 'false', '0', '5', '1.5', '"a"', '[]', '[1]', '{}', '{"a": 1}']
    filas = []
    for t in muestras:
        v = json.loads(t)
        if not isinstance(v, dict):
            filas.append(["get", t] + texto_de(lambda: v.get("x")))
        if v is None or isinstance(v, (bool, int, float)):
            filas.append(["iter", t] + texto_de(lambda: iter(v)))
        if v is None or isinstance(v, (list, dict)):
            filas.append(["format", t] + texto_de(lambda: format(v, ",.0f")))
        if not isinstance(v, str):
            filas.append(["upper", t] + texto_de(lambda: v.upper()))
            filas.append(["concat", t] + texto_de(lambda: "" + v))
        if not isinstance(v, (bool, int, float)):
            filas.append(["sum", t] + texto_de(lambda: sum([v])))
    filas.append(["round", "Infinity"] + texto_de(lambda: round(math.inf)))
    filas.append(["round", "-Infinity"] + texto_de(lambda: round(-math.inf)))
    filas.append(["key", "producto"] + texto_de(lambda: {}["producto"]))
    filas.append(["key", "cantidad_base"] + texto_de(lambda: {}["cantidad_base"]))
    filas.append(["index", ""] + texto_de(lambda: [][-1]))
    escribir("transversal/impresora/casos/excepciones.tsv", "operation, value, exception, message", filas)


casos_textwrap()
casos_alineado()
casos_miles()
casos_repr()
casos_excepciones()
