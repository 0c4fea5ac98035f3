// The arbitrary-precision integer of the system and the few operations on it
// that the multiprecision library leaves unsafe (it throws or is undefined on
// zero, and its conversion to double is not Python's).
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace puro {

// Expression templates off: `auto x = a * b` is then a value, never a
// reference to temporaries.
using Entero = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<>,
                                             boost::multiprecision::et_off>;

// Number of bits of |n|; 0 for zero (Python's int.bit_length()).
uint64_t bits(const Entero& n);

// The value as a 64-bit integer, or nothing when it does not fit.
std::optional<int64_t> a_i64(const Entero& n);

// Signed 128-bit integers (std::numeric_limits knows them only with GNU
// extensions on).
using i128 = __int128;
inline constexpr i128 kI128Max = static_cast<i128>((static_cast<unsigned __int128>(1) << 127) - 1);
inline constexpr i128 kI128Min = -kI128Max - 1;

Entero desde_i128(i128 v);
// Nothing when the value does not fit 128 bits.
std::optional<i128> a_i128(const Entero& n);

// Quotient and remainder truncated toward zero (the remainder has the sign of
// the dividend). REQUIRES: divisor != 0.
void dividir_truncando(const Entero& dividendo, const Entero& divisor, Entero& cociente,
                       Entero& resto);

// The integer written by a run of ASCII digits ("" gives 0). Long runs are
// split in halves so that a megabyte of digits costs subquadratic time.
// REQUIRES: every character is '0'..'9'.
Entero entero_de_digitos(std::string_view digitos);

// The value of a run of ASCII digits (at least one, and nothing else: no
// sign, no blank) when it fits 64 bits; none otherwise, however long the
// run. i64_de_digitos gives it the sign; -2^63 fits.
std::optional<uint64_t> u64_de_digitos(std::string_view digitos);
std::optional<int64_t> i64_de_digitos(std::string_view digitos, bool negativo);

}  // namespace puro
