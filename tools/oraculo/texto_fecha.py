#!/usr/bin/env python3
"""Oracle of the stored time stamps shown in Paraguay time.

Writes puro/casos/texto_fecha_py.tsv with what CPython 3.11 does for

    t = datetime.fromisoformat(texto) if "T" in texto \\
        else datetime.strptime(texto[:19], "%Y-%m-%d %H:%M:%S")
    if t.tzinfo is None: t = t.replace(tzinfo=timezone.utc)
    t.astimezone(ZoneInfo("America/Asuncion")).strftime(formato)

Columns: texto, formato, clase (ok, Valor or Desborde), salida (the text or
the error message).

Where 3.11 and the system differ, the system's rule holds and the case is
left out here (those are tested from the rules themselves):
- 3.11's range texts: "day is out of range for month", "month must be in
  1..12", "hour must be in 0..23", "second must be in 0..59" (without the
  value), "year 0 is out of range"; the system writes Python's newer texts
  with ", not {value}" and date()'s "day {d} must be in range ...";
- hour 24: 3.11 refuses it, the system reads T24:00 as the next midnight;
- the offset message, which 3.11 ends with a full stop;
- "%Y" of years below 1000, which 3.11 (through the C library) writes
  without leading zeros; the system writes four digits;
- directives outside the system's table, which the system refuses;
- a fraction right after the hour or the minutes ("T18:50.40", "T18.5",
  also in an offset): 3.11 takes it as a fraction of the second, the system
  refuses the text as an invalid ISO string.

  tools/oraculo/texto_fecha.py
"""

import datetime as dt
import random
import re
import zoneinfo

from tabla import escribir
ZONA = zoneinfo.ZoneInfo("America/Asuncion")
FORMATOS = [
    "%Y-%m-%d %H:%M:%S",
    "%d-%m-%Y %H:%M",
    "%H:%M",
    "%a %A %b %B %d %f %H %I %j %m %M %p %S %u %w %y %Y %z %Z %%",
    "día %d/%m — %H:%M",
]
FRACCION_FUERA_DE_LUGAR = re.compile(r"(^|[^\d:])\d\d(:?\d\d)?[.,]\d")
MENSAJES_COMUNES = ("Invalid isoformat string: ", "time data ", "unconverted data remains: ",
                    "date value out of range")


def python(texto, formato):
    try:
        if "T" in texto:
            t = dt.datetime.fromisoformat(texto)
        else:
            t = dt.datetime.strptime(texto[:19], "%Y-%m-%d %H:%M:%S")
        if "T" in texto and FRACCION_FUERA_DE_LUGAR.search(texto, 8):
            return None
        if t.tzinfo is None:
            t = t.replace(tzinfo=dt.timezone.utc)
        local = t.astimezone(ZONA)
        if local.year < 1000 and "%Y" in formato:
            return None
        return "ok", local.strftime(formato)
    except OverflowError as e:
        return "Desborde", str(e)
    except ValueError as e:
        m = str(e)
        if not m.startswith(MENSAJES_COMUNES):
            return None
        return "Valor", m


def instante(azar):
    if azar.random() < 0.8:
        a = azar.randint(1880, 2040)
    else:
        a = azar.randint(1, 9999)
    d = dt.date(a, 1, 1) + dt.timedelta(days=azar.randint(0, 364))
    return dt.datetime(d.year, d.month, d.day, azar.randint(0, 23), azar.randint(0, 59),
                       azar.randint(0, 59), azar.randint(0, 999999))


def fraccion(azar, t):
    n = azar.randint(1, 9)
    return azar.choice(".,") + f"{t.microsecond:06d}{azar.randint(0, 999):03d}"[:n]


def desfase(azar):
    forma = azar.randint(0, 6)
    signo = azar.choice("+-")
    h, m, s = azar.randint(0, 23), azar.randint(0, 59), azar.randint(0, 59)
    if forma == 0:
        return "Z"
    if forma == 1:
        return f"{signo}{h:02d}"
    if forma == 2:
        return f"{signo}{h:02d}{m:02d}"
    if forma == 3:
        return f"{signo}{h:02d}:{m:02d}:{s:02d}.{azar.randint(0, 999999):06d}"
    return f"{signo}{h:02d}:{m:02d}"


def iso(azar, t):
    fecha = f"{t.year:04d}-{t.month:02d}-{t.day:02d}"
    y, m, d = fecha.split("-")
    forma = azar.randint(0, 9)
    if forma == 0:
        fecha = y + m + d
    elif forma == 1:
        iy, iw, iwd = t.isocalendar()
        fecha = f"{iy:04d}-W{iw:02d}" + ("" if azar.random() < 0.3 else f"-{iwd}")
    elif forma == 2:
        iy, iw, iwd = t.isocalendar()
        fecha = f"{iy:04d}W{iw:02d}" + ("" if azar.random() < 0.3 else f"{iwd}")
    hora = azar.randint(0, 5)
    hh, mm, ss = f"{t.hour:02d}", f"{t.minute:02d}", f"{t.second:02d}"
    if hora == 0:
        tiempo = hh
    elif hora == 1:
        tiempo = f"{hh}:{mm}"
    elif hora == 2:
        tiempo = f"{hh}{mm}{ss}"
    elif hora == 3:
        tiempo = f"{hh}:{mm}:{ss}" + fraccion(azar, t)
    else:
        tiempo = f"{hh}:{mm}:{ss}"
    if azar.random() < 0.5:
        tiempo += desfase(azar)
    return fecha + "T" + tiempo


def almacenado(azar, t):
    y = f"{t.year:04d}"
    forma = azar.randint(0, 5)
    if forma == 0:
        texto = f"{y}-{t.month}-{t.day} {t.hour}:{t.minute}:{t.second}"
    elif forma == 1:
        texto = f"{y}-{t.month:02d}-{t.day:02d}{azar.choice([' ', '  ', chr(9), chr(0x3000)])}{t.hour:02d}:{t.minute:02d}:{t.second:02d}"
    elif forma == 2:
        arabes = str.maketrans("0123456789", "٠١٢٣٤٥٦٧٨٩")
        texto = f"{y.translate(arabes)}-{t.month:02d}-{t.day:02d} {t.hour:02d}:{t.minute:02d}:{t.second:02d}"
    else:
        texto = f"{y}-{t.month:02d}-{t.day:02d} {t.hour:02d}:{t.minute:02d}:{t.second:02d}"
        if azar.random() < 0.5:
            texto += f".{t.microsecond:06d}"
    return texto


def mutar(azar, texto):
    letras = "0123456789-:T+Z.,W xé\t"
    i = azar.randint(0, len(texto))
    accion = azar.randint(0, 2)
    if accion == 0 and i < len(texto):
        return texto[:i] + texto[i + 1:]
    if accion == 1:
        return texto[:i] + azar.choice(letras) + texto[i:]
    return texto[:i] + azar.choice(letras) + texto[i + 1:]


def main():
    azar = random.Random(1122)
    curados = [
        "2024-05-01 13:45:00", "2025-05-01 13:45:00", "2024-05-01 13:45:00.123456",
        "2024-05-01T13:45:00.5+02:00", "2024-05-01T13:45:00Z", "2024-05-01T13:45:00",
        "2024-W01-1T00:00", "2024W017T00:00", "2024-05-01T10:00:00x+01:00", "2024-05-01T10:00:00x",
        "2024-05-01T10:00:00.+01:00", "2024-05-01T10:00:00.1x+01:00", "2024-05-01T10:00+00:00:00.5",
        "2024-05-01T10:00+01:00:00.5", "2024-5-1 1:2:3", "2024-05-01", "1900-01-01 00:00:00",
        "0001-01-01 00:00:00", "0001-01-01 03:50:40", "9999-12-31 23:59:59", "9999-12-31T23:59:59-05:00",
        "0001-01-01T00:00+01:00", "2024-10-15T02:59:59Z", "2024-10-15T03:00:00Z", "1890-01-01T03:50:40",
        "2024-05-01T", "T", "2024-05-01 10:00T", "2024-05-01Té10:00", "2024-05-01T10é+01:00",
        "2024-W53T00:00", "2020-W53T00:00", "2024-W00T00", "2024-W01-8T00", "2024-W017T00:00",
        "2024-05-01T10:00Z+1", "2024-05-01T10:00-00:00:00.999", "2024-05-01T10:00+01:99", "",
        "2024-05-01 10:00:00x", "2024-05-01 10:00:0", "2024-05-01 10:00:00 ", "٢٠٢٤-05-01 10:00:00",
        "2024-05-01\t\t10:00:00", "2024-05- 1 10:00:00", "2024/05/01 10:00:00", "2024-05-01  10:00:00",
        "24-05-01 10:00:00", "2024-05-01 10:00", "2024-05-01\u300010:00:00",
    ]
    textos = list(curados)
    for _ in range(900):
        textos.append(iso(azar, instante(azar)))
    for _ in range(500):
        textos.append(almacenado(azar, instante(azar)))
    base = list(textos)
    for _ in range(1200):
        textos.append(mutar(azar, azar.choice(base)))

    filas = []
    vistos = set()
    for texto in textos:
        formatos = FORMATOS if texto in curados else [azar.choice(FORMATOS)]
        for formato in formatos:
            if (texto, formato) in vistos:
                continue
            vistos.add((texto, formato))
            r = python(texto, formato)
            if r is None:
                continue
            filas.append((texto, formato) + r)
    escribir("puro/casos/texto_fecha_py.tsv", "texto\tformato\tclase\tsalida (CPython 3.11)", filas)


if __name__ == "__main__":
    main()
