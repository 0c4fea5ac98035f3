#include "puro/pyrepr.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "puro/dec.h"
#include "puro/numeros.h"

namespace puro::pyrepr {

namespace {

constexpr size_t kLimiteDigitos = 4300;

}  // namespace

int comparar_fracciones(const Racional& a, const Racional& b) {
  Entero izq = a.num * b.den;
  Entero der = b.num * a.den;
  return izq < der ? -1 : (izq > der ? 1 : 0);
}

Racional fraccion_exacta_de_float(double x) {
  numeros::FloatExacto f = numeros::descomponer(x);
  Entero m = f.mantisa;
  if (f.negativo) m = -m;
  if (f.exponente >= 0) return {m << f.exponente, 1};
  return {m, Entero(1) << -f.exponente};
}

Racional valor_candidato(const Entero& c, int64_t k) {
  if (k >= 0) return {c * dec::potencia_de_diez(static_cast<uint64_t>(k)), 1};
  return {c, dec::potencia_de_diez(static_cast<uint64_t>(-k))};
}

void filtrar_candidatos(std::vector<Entero>& lista, int64_t k, const Racional& inferior,
                        const Racional& superior, bool con_bordes) {
  std::erase_if(lista, [&](const Entero& c) {
    Racional v = valor_candidato(c, k);
    int abajo = comparar_fracciones(inferior, v);
    int arriba = comparar_fracciones(v, superior);
    bool dentro = con_bordes ? (abajo <= 0 && arriba <= 0) : (abajo < 0 && arriba < 0);
    return !dentro;
  });
}

Racional distancia_candidato(const Entero& c, int64_t k, const Racional& objetivo) {
  Racional v = valor_candidato(c, k);
  return {abs(v.num * objetivo.den - objetivo.num * v.den), v.den * objetivo.den};
}

bool candidato_antes(const Entero& a, const Entero& b, int64_t k, const Racional& objetivo) {
  int d = comparar_fracciones(distancia_candidato(a, k, objetivo), distancia_candidato(b, k, objetivo));
  if (d != 0) return d < 0;
  Entero ra = a % 2;  // truncated: has the sign of the candidate
  Entero rb = b % 2;
  return ra < rb;
}

void ordenar_candidatos(std::vector<Entero>& lista, int64_t k, const Racional& objetivo) {
  if (lista.size() < 2) return;
  std::stable_sort(lista.begin(), lista.end(), [&](const Entero& a, const Entero& b) {
    return candidato_antes(a, b, k, objetivo);
  });
}

DigitosFloat digitos_float(double x) {
  char buf[64];
  auto fin = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific).ptr;
  std::string_view texto(buf, static_cast<size_t>(fin - buf));
  size_t e = texto.find('e');
  DigitosFloat r;
  for (char c : texto.substr(0, e)) {
    if (c != '.') r.digitos += c;
  }
  std::from_chars(texto.data() + e + 1 + (texto[e + 1] == '+'), texto.data() + texto.size(), r.exponente);
  const size_t n = r.digitos.size();
  if (n <= 14) return r;

  // Among strings of this length the shortest-digits formatter may settle a
  // tie differently from Python: choose the last digit again, exactly.
  numeros::FloatExacto f = numeros::descomponer(x);
  const int q2 = f.exponente - 2;
  auto escalar = [&](uint64_t c) -> Racional {
    if (q2 >= 0) return {Entero(c) << q2, 1};
    return {Entero(c), Entero(1) << -q2};
  };
  const uint64_t m4 = f.mantisa * 4;
  Racional valor = escalar(m4);
  Racional superior = escalar(m4 + 2);
  const bool fraccion_nula = (f.mantisa & ((uint64_t{1} << 52) - 1)) == 0;
  Racional inferior = escalar(fraccion_nula && f.sesgado > 1 ? m4 - 1 : m4 - 2);
  const int64_t k = r.exponente - static_cast<int64_t>(n) + 1;
  // floor(x / 10^k)
  Entero num = valor.num, den = valor.den;
  if (k >= 0) {
    den *= dec::potencia_de_diez(static_cast<uint64_t>(k));
  } else {
    num *= dec::potencia_de_diez(static_cast<uint64_t>(-k));
  }
  Entero piso, resto;
  dividir_truncando(num, den, piso, resto);
  std::vector<Entero> candidatos{piso};
  if (!resto.is_zero()) candidatos.push_back(piso + 1);
  const bool par = (f.mantisa & 1) == 0;
  filtrar_candidatos(candidatos, k, inferior, superior, par);
  if (candidatos.empty()) return r;
  ordenar_candidatos(candidatos, k, valor);
  std::string elegido = candidatos.front().str();
  if (elegido.size() > n) {
    elegido.pop_back();
    r.exponente += 1;
  }
  r.digitos = std::move(elegido);
  return r;
}

std::string repr_float(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
  DigitosFloat d = digitos_float(std::fabs(x));
  std::string r = x < 0 ? "-" : "";
  const int64_t e = d.exponente;
  const int64_t n = static_cast<int64_t>(d.digitos.size());
  if (e >= -4 && e <= 15) {
    if (e >= 0 && n > e + 1) {
      r += d.digitos.substr(0, static_cast<size_t>(e + 1));
      r += '.';
      r += d.digitos.substr(static_cast<size_t>(e + 1));
    } else if (e >= 0) {
      r += d.digitos;
      r.append(static_cast<size_t>(e + 1 - n), '0');
      r += ".0";
    } else {
      r += "0.";
      r.append(static_cast<size_t>(-e - 1), '0');
      r += d.digitos;
    }
    return r;
  }
  r += d.digitos[0];
  if (n > 1) {
    r += '.';
    r += d.digitos.substr(1);
  }
  r += e < 0 ? "e-" : "e+";
  int64_t a = e < 0 ? -e : e;
  if (a < 10) r += '0';
  r += std::to_string(a);
  return r;
}

Resultado<std::string, ErrorCantidad> entero_a_texto(const Entero& n) {
  const uint64_t b = bits(n);
  // 2^14285 already has 4301 digits; below 2^14250 no number reaches 4300.
  bool demasiado = b > 14285;
  std::string texto;
  if (!demasiado) {
    texto = n.str();
    if (b > 14250) demasiado = texto.size() - (n.sign() < 0 ? 1 : 0) > kLimiteDigitos;
  }
  if (demasiado) {
    return falla(ErrorCantidad::Valor(
        "Exceeds the limit (4300 digits) for integer string conversion; use "
        "sys.set_int_max_str_digits() to increase the limit"));
  }
  return texto;
}

}  // namespace puro::pyrepr
