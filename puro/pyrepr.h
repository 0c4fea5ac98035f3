// Python's repr and str, character for character: floats (shortest
// round-trip digits, Python's choice of layout), integers (with Python's
// 4300-digit limit), texts (quote choice and escapes) and values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "puro/entero.h"
#include "puro/error_cantidad.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace puro::pyrepr {

// An exact rational, not reduced. REQUIRES: den > 0.
struct Racional {
  Entero num;
  Entero den;
};

// -1, 0 or 1 as a < b, a == b, a > b (by cross multiplication).
int comparar_fracciones(const Racional& a, const Racional& b);

// The exact value of a finite double.
Racional fraccion_exacta_de_float(double x);

// --- Choosing among candidate digit strings c * 10^k -----------------------

// c * 10^k as a rational.
Racional valor_candidato(const Entero& c, int64_t k);

// Keeps, in order, the candidates whose value lies strictly between the
// bounds, or within them when con_bordes.
void filtrar_candidatos(std::vector<Entero>& lista, int64_t k, const Racional& inferior,
                        const Racional& superior, bool con_bordes);

// |c * 10^k - objetivo|, exact.
Racional distancia_candidato(const Entero& c, int64_t k, const Racional& objetivo);

// Strict order: nearer first; at equal distance the smaller remainder by 2
// (taken toward zero) first, so an even non-negative candidate wins a tie.
bool candidato_antes(const Entero& a, const Entero& b, int64_t k, const Racional& objetivo);

// Stable sort by candidato_antes.
void ordenar_candidatos(std::vector<Entero>& lista, int64_t k, const Racional& objetivo);

// --- Numbers ---------------------------------------------------------------

struct DigitosFloat {
  std::string digitos;  // d1 d2 ... dn, no point, no trailing zeros
  int64_t exponente;    // |x| = d1.d2...dn * 10^exponente
};

// The digits of Python's repr of x. REQUIRES: x finite and > 0.
DigitosFloat digitos_float(double x);

// Python's repr(float): "0.1", "1e+16", "1000000000000000.0", "nan", "-inf".
std::string repr_float(double x);

// How the exponent of a float in scientific form is written: as Python's
// repr writes it ("1e+16", "1e-05") or without sign or padding ("1e16",
// "1e-5", the diagnostic form).
enum class Exponente { Python, Corto };

// repr(float)'s choice of digits and of layout, with the exponent written
// as asked.
std::string repr_float(double x, Exponente exponente);

// Decimal text of n, or Valor "Exceeds the limit (4300 digits) ..." when |n|
// has more than 4300 digits (settled from the bit length where possible).
Resultado<std::string, ErrorCantidad> entero_a_texto(const Entero& n);

// --- Texts and values ----------------------------------------------------

// Python's repr(str): the quote choice and escapes of Python.
std::string repr_texto(std::string_view s);

// Python's repr of a value; fails only for an integer of more than 4300
// digits anywhere inside it.
Resultado<std::string, ErrorCantidad> repr_valor(const ValorPy& v);

// Python's str: a Str's own text, the repr of any other value.
Resultado<std::string, ErrorCantidad> str_valor(const ValorPy& v);

ValorPy texto_a_valor(std::string_view texto);

// --- Abbreviated repr (Python's reprlib.repr with its default limits) --------

// The text, or, when it has more than n characters, its first (n-3)//2
// characters, "..." and its last n-3-(n-3)//2 characters.
std::string acortar_texto(std::string_view texto, size_t n);

// reprlib.repr at depth 6 / at the given depth. Never fails: an integer
// beyond 4300 digits is written "<int instance with roughly N digits (limit
// at 4300) at 0x1>".
std::string repr_abreviado(const ValorPy& v);
std::string repr_abreviado_nivel(const ValorPy& v, int32_t nivel);

}  // namespace puro::pyrepr
