#!/usr/bin/env python3
"""Differential run of America/Asuncion against Python's zoneinfo.

Writes puro/casos/zona_utc_a_local.tsv: 20,000 UTC instants from 1885 to
2035 (every transition of the zone one second before, at and one second
after it, the rest spread at random with a fixed seed), each with the wall
time, the offset in seconds and the abbreviation zoneinfo gives.

Writes puro/casos/zona_local_a_utc.tsv: wall times around every transition
(one second before and after each edge of the skipped or repeated span, and
its middle) with the UTC instant of zoneinfo's fold=0 reading. For this zone
fold=0 is the same choice the system makes (the offset before the change
for a repeated hour; for a skipped one, the offset in force a day earlier,
which here is also the offset before the change); the script checks that
claim for every case and stops when it does not hold.

zoneinfo must read the system's tzdata (not the pip package tzdata), so both
sides see the same rules: run it with the CPython 3.11 of this machine.

  tools/oraculo/zona_diferencial.py
"""

import datetime as dt
import random
import sys
import zoneinfo

from tabla import escribir
ZONA = zoneinfo.ZoneInfo("America/Asuncion")
UTC = dt.timezone.utc
TOTAL = 20000


def texto(t):
    return f"{t.year:04d}-{t.month:02d}-{t.day:02d} {t.hour:02d}:{t.minute:02d}:{t.second:02d}"


def transiciones():
    # Walk the zone in hour steps and bisect every change of offset or
    # abbreviation down to the second, so the list comes from zoneinfo
    # itself and not from the table under test.
    def clave(s):
        t = dt.datetime.fromtimestamp(s, UTC).astimezone(ZONA)
        return t.utcoffset(), t.tzname(), t.dst()

    res = []
    inicio = int(dt.datetime(1885, 1, 1, tzinfo=UTC).timestamp())
    fin = int(dt.datetime(2036, 1, 1, tzinfo=UTC).timestamp())
    s = inicio
    while s < fin:
        n = s + 3600
        if clave(n) != clave(s):
            a, b = s, n
            while b - a > 1:
                m = (a + b) // 2
                if clave(m) == clave(a):
                    a = m
                else:
                    b = m
            res.append(b)
        s = n
    return res


def main():
    if zoneinfo.TZPATH[:1] != ("/usr/share/zoneinfo",):
        sys.exit("zoneinfo no lee /usr/share/zoneinfo")
    try:
        import tzdata  # noqa: F401
        sys.exit("está instalado el paquete tzdata de pip; zoneinfo no leería la zona del sistema")
    except ImportError:
        pass

    cambios = transiciones()
    instantes = set()
    for t in cambios:
        instantes.update((t - 1, t, t + 1))
    azar = random.Random(20240501)
    desde = int(dt.datetime(1885, 1, 1, tzinfo=UTC).timestamp())
    hasta = int(dt.datetime(2035, 12, 31, 23, 59, 59, tzinfo=UTC).timestamp())
    while len(instantes) < TOTAL:
        instantes.add(azar.randint(desde, hasta))

    filas = []
    for s in sorted(instantes):
        u = dt.datetime.fromtimestamp(s, UTC)
        l = u.astimezone(ZONA)
        filas.append((texto(u), texto(l), int(l.utcoffset().total_seconds()), l.tzname()))
    escribir("puro/casos/zona_utc_a_local.tsv",
             "utc\tlocal\tdesfase\tabreviatura (zoneinfo, %d transiciones)" % len(cambios), filas)

    locales = set()
    for t in cambios:
        antes = dt.datetime.fromtimestamp(t - 1, UTC).astimezone(ZONA)
        despues = dt.datetime.fromtimestamp(t, UTC).astimezone(ZONA)
        a = antes.replace(tzinfo=None) + dt.timedelta(seconds=1)
        b = despues.replace(tzinfo=None)
        bajo, alto = min(a, b), max(a, b)
        for p in (bajo - dt.timedelta(seconds=1), bajo, bajo + (alto - bajo) / 2,
                  alto - dt.timedelta(seconds=1), alto, alto + dt.timedelta(seconds=1)):
            locales.add(p.replace(microsecond=0))
    filas = []
    for p in sorted(locales):
        u = p.replace(tzinfo=ZONA, fold=0).astimezone(UTC)
        # The system's rule for a wall time no instant has: the offset in
        # force at the UTC instant equal to the wall time minus one day.
        ida = u.astimezone(ZONA).replace(tzinfo=None)
        if ida != p:
            dia_antes = (p - dt.timedelta(days=1)).replace(tzinfo=UTC).astimezone(ZONA)
            propio = p - dia_antes.utcoffset()
            if propio.replace(tzinfo=UTC) != u:
                sys.exit(f"fold=0 y la regla del sistema difieren en {p}")
        filas.append((texto(p), texto(u)))
    escribir("puro/casos/zona_local_a_utc.tsv", "local\tutc (zoneinfo, fold=0)", filas)


if __name__ == "__main__":
    main()
