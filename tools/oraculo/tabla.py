"""Writing the committed tables of cases that the tests read with
pruebas::leer_casos: tab-separated fields, lines starting with "#" skipped,
the escapes \\\\ \\t \\n \\r and \\xHH inside a field."""

import os

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def escapar(s):
    fuera = []
    for ch in s:
        if ch == "\\":
            fuera.append("\\\\")
        elif ch == "\t":
            fuera.append("\\t")
        elif ch == "\n":
            fuera.append("\\n")
        elif ch == "\r":
            fuera.append("\\r")
        elif ord(ch) < 0x20 or ch == "\x7f":
            fuera.append("\\x%02x" % ord(ch))
        else:
            fuera.append(ch)
    return "".join(fuera)


def escribir(relativa, cabecera, filas):
    """Writes the table at `relativa` (from the repository root): the header
    line, then one line per row of fields, each field escaped."""
    ruta = os.path.join(RAIZ, relativa)
    os.makedirs(os.path.dirname(ruta), exist_ok=True)
    with open(ruta, "w", encoding="utf-8", newline="\n") as f:
        f.write("# " + cabecera + "\n")
        for fila in filas:
            f.write("\t".join(escapar(str(c)) for c in fila) + "\n")
    print(f"{relativa}: {len(filas)} casos")
