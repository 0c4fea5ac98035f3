"""Median of loss shares and their percentage text, by CPython: the median
is statistics.median over fractions.Fraction; the text is the share times
1000 rounded half up (exact), written with one decimal after a comma when
it has one. Writes nucleo/casos/diferencia_conteo.tsv:
shares (n/d separated by blanks), median n/d, percentage text of the
median."""

import math
import random
import statistics
import sys
from fractions import Fraction

sys.path.insert(0, __import__("os").path.dirname(__file__))
import tabla


def porcentaje(x):
    t = math.floor(x * 1000 + Fraction(1, 2))
    if t % 10 == 0:
        return str(t // 10)
    return "%d,%d" % (t // 10, t % 10)


def fr(x):
    return "%d/%d" % (x.numerator, x.denominator)


def main():
    casos = [
        [Fraction(1, 20)] * 3,
        [Fraction(1, 10), Fraction(1, 5), Fraction(3, 10), Fraction(2, 5)],
        [Fraction(0)] * 3,
        [Fraction(1, 8)],
        [Fraction(505, 10000)],
        [Fraction(504, 10000)],
        [Fraction(1, 800)],
        [Fraction(1, 2)],
        [Fraction(1, 3), Fraction(2, 3)],
        [Fraction(7, 3), Fraction(1, 7), Fraction(5, 11), Fraction(0), Fraction(9, 2), Fraction(1, 1000000)],
        [Fraction(999, 1000000), Fraction(1, 2000)],
        [Fraction(2**70 + 1, 3**40), Fraction(1, 3**40)],
    ]
    azar = random.Random(50)
    for _ in range(60):
        k = azar.randint(1, 6)
        casos.append([Fraction(azar.randint(0, 5000), azar.randint(1, 20000)) for _ in range(k)])
    filas = []
    for c in casos:
        m = statistics.median(c)
        filas.append((" ".join(fr(x) for x in c), fr(Fraction(m)), porcentaje(Fraction(m))))
    tabla.escribir("nucleo/casos/diferencia_conteo.tsv", "razones\tmediana\tporcentaje de la mediana", filas)


main()
