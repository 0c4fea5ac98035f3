#!/usr/bin/env python3
"""Writes nucleo/casos/enlaces.tsv: the two steps of a supplier's chat link
as CPython does them, in rows of (function, text, result): the phone's
digits (re's \\d, any Unicode decimal digit, kept as written) with the
country code 595 put in front unless they begin with it, one leading "0"
dropped first; and the message percent-encoded by urllib.parse.quote with
its default safe characters.

Run from the repository root: python3 tools/oraculo/enlaces.py
"""
import re
from urllib.parse import quote

from tabla import escribir


def telefono(t):
    if not t:
        return ""
    d = re.sub(r"\D", "", t)
    if not d:
        return ""
    if len(d) >= 3 and d.startswith("595"):
        return d
    if d.startswith("0"):
        d = d[1:]
    return "595" + d


TELEFONOS = [
    "", "   ", "0981 123-456", "+595 981 123456", "981123456", "00981", "0", "00", "5", "59", "595", "5950",
    "0595981", "(021) 600-700", "sin teléfono", "٠٩٨١ ١٢٣", "０９８１１２３", "595٩٨١", "tel: 0991/222.333 int 4",
    "\u00a00981\t123\n456", "²³", "½0981",
]

MENSAJES = [
    "", "abcXYZ019", "-._~/", "Hola, me está faltando harina (25 kg). ¿Podrías acercarme un pedido?",
    "¡Gracias!", "a b+c&d=e?f#g%h", "ñandú 3,7655 kg", "€ 😀", "'\"<>!*()", "\t\n\r\x00\x7f", "ç\u00a0ü",
]

filas = [("normalizar_telefono", t, telefono(t)) for t in TELEFONOS]
filas += [("codificar_porciento", m, quote(m)) for m in MENSAJES]
escribir("nucleo/casos/enlaces.tsv", "function\ttext\tresult", filas)
