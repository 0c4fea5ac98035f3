/*
 * Converts between big integers, machine integers and runs of digits. Conversions to a fixed width
 * test the range first and return nothing when the value does not fit. Long digit runs are halved
 * recursively by convertir until a piece is short enough for a flat loop over 19-digit blocks. The
 * powers needed to join the halves are kept in a map shared by all threads, guarded by a mutex.
 */
#include "puro/entero.h"

#include <charconv>
#include <limits>
#include <map>
#include <mutex>

namespace puro {

uint64_t bits(const Entero& n) {
  if (n.is_zero()) return 0;
  // msb gives the position of the top bit counted from 0, so 8 gives 3 and has 4 bits.
  return boost::multiprecision::msb(abs(n)) + 1;
}

std::optional<int64_t> a_i64(const Entero& n) {
  static const Entero minimo = std::numeric_limits<int64_t>::min();
  static const Entero maximo = std::numeric_limits<int64_t>::max();
  if (n < minimo || n > maximo) return std::nullopt;
  return n.convert_to<int64_t>();
}

std::optional<uint64_t> u64_de_digitos(std::string_view digitos) {
  // from_chars would take a leading "-" for a signed type; the check keeps
  // the rule "digits only" whatever the type.
  if (digitos.empty() || digitos.front() < '0' || digitos.front() > '9') return std::nullopt;
  uint64_t n = 0;
  const auto [fin, ec] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), n);
  // ec reports a value over 64 bits; the end pointer catches a run such as "12a", where reading
  // stops early without an error.
  if (ec != std::errc() || fin != digitos.data() + digitos.size()) return std::nullopt;
  return n;
}

std::optional<int64_t> i64_de_digitos(std::string_view digitos, bool negativo) {
  const std::optional<uint64_t> n = u64_de_digitos(digitos);
  if (!n) return std::nullopt;
  if (negativo) {
    if (*n > uint64_t{1} << 63) return std::nullopt;
    // Negated as unsigned, where 2^63 maps to itself and then casts to the smallest int64_t;
    // negating it as a signed value would overflow.
    return static_cast<int64_t>(0 - *n);
  }
  if (*n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
  return static_cast<int64_t>(*n);
}

Entero desde_i128(i128 v) {
  const bool negativo = v < 0;
  // The magnitude is taken in unsigned arithmetic because kI128Min has no positive counterpart in
  // i128.
  unsigned __int128 m = negativo ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(v)
                                 : static_cast<unsigned __int128>(v);
  Entero r = static_cast<uint64_t>(m >> 64);
  r <<= 64;
  r += static_cast<uint64_t>(m);
  return negativo ? Entero(-r) : r;
}

std::optional<i128> a_i128(const Entero& n) {
  static const Entero minimo = desde_i128(kI128Min);
  static const Entero maximo = desde_i128(kI128Max);
  if (n < minimo || n > maximo) return std::nullopt;
  Entero a = abs(n);
  // Rebuilds the magnitude from two 64-bit halves; the range test above ensures the upper one
  // fits.
  unsigned __int128 m = static_cast<unsigned __int128>(static_cast<uint64_t>(a >> 64)) << 64;
  m |= static_cast<uint64_t>(a & Entero(UINT64_MAX));
  return n.sign() < 0 ? static_cast<i128>(static_cast<unsigned __int128>(0) - m) : static_cast<i128>(m);
}

void dividir_truncando(const Entero& dividendo, const Entero& divisor, Entero& cociente,
                       Entero& resto) {
  boost::multiprecision::divide_qr(dividendo, divisor, cociente, resto);
}

namespace {

// The longest run that fits any uint64_t: 10^19 - 1 is below 2^64, but 20 digits may exceed it.
constexpr size_t kBloque = 19;

uint64_t bloque(std::string_view d) {
  uint64_t v = 0;
  for (char c : d) v = v * 10 + static_cast<uint64_t>(c - '0');
  return v;
}

// 10^n for the split sizes, which repeat: a long run splits into few sizes.
Entero diez_a_la(size_t n) {
  static std::mutex cerrojo;
  static std::map<size_t, Entero> hechas;
  std::lock_guard<std::mutex> l(cerrojo);
  auto it = hechas.find(n);
  // Returns a copy, so the caller holds nothing inside the map once the lock is released.
  if (it != hechas.end()) return it->second;
  Entero p = boost::multiprecision::pow(Entero(10), static_cast<unsigned>(n));
  // Past 256 sizes the power is still computed but no longer kept, which bounds the memory.
  if (hechas.size() < 256) hechas.emplace(n, p);
  return p;
}

Entero convertir(std::string_view d) {
  if (d.size() <= kBloque) return bloque(d);
  if (d.size() <= 40 * kBloque) {
    Entero v = 0;
    // The odd-sized block goes first so that all later ones have 19 digits and share one base: 40
    // digits split into 2, 19 and 19. An exact multiple starts with a full block.
    size_t primero = d.size() % kBloque;
    if (primero == 0) primero = kBloque;
    v = bloque(d.substr(0, primero));
    static const Entero base = boost::multiprecision::pow(Entero(10), kBloque);
    for (size_t i = primero; i < d.size(); i += kBloque) v = v * base + bloque(d.substr(i, kBloque));
    return v;
  }
  // 761 digits split into 381 high and 380 low, and the high part is multiplied by 10^380.
  size_t bajos = d.size() / 2;
  return convertir(d.substr(0, d.size() - bajos)) * diez_a_la(bajos) + convertir(d.substr(d.size() - bajos));
}

}  // namespace

// Dropping leading zeros keeps them from counting towards the length that picks the method. The
// last digit is kept even if zero, and an empty run falls through to 0.
Entero entero_de_digitos(std::string_view digitos) {
  size_t i = 0;
  while (i + 1 < digitos.size() && digitos[i] == '0') ++i;
  return convertir(digitos.substr(i));
}

}  // namespace puro
