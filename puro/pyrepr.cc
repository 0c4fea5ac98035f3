/*
 * Writes values as Python's repr, str and shortened repr do. The full form walks a value
 * recursively into one string and fails at the first integer too long to write. The shortened form
 * has its own walk with limits on depth, items and characters, and puts an estimate in place of
 * such an integer. Both use the same text quoting and the same float writer, whose digits come
 * from the standard formatter with the last digit of long results chosen again by exact fractions.
 */
#include "puro/pyrepr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "puro/dec.h"
#include "puro/numeros.h"
#include "puro/pytexto.h"

namespace puro::pyrepr {

namespace {

constexpr size_t kLimiteDigitos = 4300;

}  // namespace

// Cross-multiplies, so neither fraction needs to be in lowest terms; the order is right only while
// both denominators are positive.
int comparar_fracciones(const Racional& a, const Racional& b) {
  Entero izq = a.num * b.den;
  Entero der = b.num * a.den;
  return izq < der ? -1 : (izq > der ? 1 : 0);
}

// A finite double is an integer times a power of two, so nothing is rounded. The result is not
// reduced: -1.5 gives -(3 * 2^51) over 2^52.
Racional fraccion_exacta_de_float(double x) {
  numeros::FloatExacto f = numeros::descomponer(x);
  Entero m = f.mantisa;
  if (f.negativo) m = -m;
  if (f.exponente >= 0) return {m << f.exponente, 1};
  return {m, Entero(1) << -f.exponente};
}

// The value c * 10^k without rounding: 15 with k = -1 is 15/10.
Racional valor_candidato(const Entero& c, int64_t k) {
  if (k >= 0) return {c * dec::potencia_de_diez(static_cast<uint64_t>(k)), 1};
  return {c, dec::potencia_de_diez(static_cast<uint64_t>(-k))};
}

// Keeps the candidates c * 10^k between the two bounds. digitos_float passes the midpoints to the
// neighbouring doubles, so what stays reads back as the same double. A midpoint itself counts only
// for an even significand, because a tie on reading goes to the even one.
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

// |v - objetivo| over the product of the denominators, left unreduced because only comparisons use
// it.
Racional distancia_candidato(const Entero& c, int64_t k, const Racional& objetivo) {
  Racional v = valor_candidato(c, k);
  return {abs(v.num * objetivo.den - objetivo.num * v.den), v.den * objetivo.den};
}

// The closer candidate comes first. At equal distance the even one does, for candidates that are
// not negative: with a target of 24.5, 24 goes before 25.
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

// Gives the digits without the point and the decimal exponent of the first one: 1234.5 yields
// "12345" and 3. x must be finite and positive, since a minus sign would land among the digits;
// repr_float passes the absolute value and handles zero, infinities and NaN itself.
DigitosFloat digitos_float(double x) {
  char buf[64];
  auto fin = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific).ptr;
  std::string_view texto(buf, static_cast<size_t>(fin - buf));
  size_t e = texto.find('e');
  DigitosFloat r;
  for (char c : texto.substr(0, e)) {
    if (c != '.') r.digitos += c;
  }
  // from_chars reads a minus sign but not a plus, so the plus is stepped over.
  std::from_chars(texto.data() + e + 1 + (texto[e + 1] == '+'), texto.data() + texto.size(), r.exponente);
  const size_t n = r.digitos.size();
  if (n <= 14) return r;

  // Among strings of this length the shortest-digits formatter may settle a
  // tie differently from Python: choose the last digit again, exactly.
  numeros::FloatExacto f = numeros::descomponer(x);
  // Counting in quarters of the last binary place makes the midpoints whole numbers: x is 4m and
  // the upper midpoint 4m + 2.
  const int q2 = f.exponente - 2;
  auto escalar = [&](uint64_t c) -> Racional {
    if (q2 >= 0) return {Entero(c) << q2, 1};
    return {Entero(c), Entero(1) << -q2};
  };
  const uint64_t m4 = f.mantisa * 4;
  Racional valor = escalar(m4);
  Racional superior = escalar(m4 + 2);
  const bool fraccion_nula = (f.mantisa & ((uint64_t{1} << 52) - 1)) == 0;
  // Just below a power of two doubles lie twice as close, so the lower midpoint is 4m - 1. The
  // smallest normal number is the exception: the subnormals under it keep the same spacing.
  Racional inferior = escalar(fraccion_nula && f.sesgado > 1 ? m4 - 1 : m4 - 2);
  // The decimal place of the last digit: 17 digits with exponent 0 give k = -16.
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
  // Without a remainder x is itself a multiple of 10^k, and no neighbour can be closer.
  if (!resto.is_zero()) candidatos.push_back(piso + 1);
  const bool par = (f.mantisa & 1) == 0;
  filtrar_candidatos(candidatos, k, inferior, superior, par);
  if (candidatos.empty()) return r;
  ordenar_candidatos(candidatos, k, valor);
  std::string elegido = candidatos.front().str();
  // Adding one can carry through all the nines, as 999 to 1000. The digit dropped is then a zero,
  // and the exponent takes its place.
  if (elegido.size() > n) {
    elegido.pop_back();
    r.exponente += 1;
  }
  r.digitos = std::move(elegido);
  return r;
}

std::string repr_float(double x) { return repr_float(x, Exponente::Python); }

// Exponents from -4 to 15 are written as plain decimals, others in exponent form: 1e15 is
// 1000000000000000.0 and 1e16 is 1e+16. The Corto form drops the plus and the padding, so 1e-05
// becomes 1e-5.
std::string repr_float(double x, Exponente exponente) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
  DigitosFloat d = digitos_float(std::fabs(x));
  std::string r = x < 0 ? "-" : "";
  const int64_t e = d.exponente;
  const int64_t n = static_cast<int64_t>(d.digitos.size());
  if (e >= -4 && e <= 15) {
    // Digits 12345 with e = 3 split into 1234.5, digits 12 with e = 3 are padded to 1200.0, and
    // digit 5 with e = -2 becomes 0.05.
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
  if (exponente == Exponente::Corto) return r + "e" + std::to_string(e);
  r += e < 0 ? "e-" : "e+";
  int64_t a = e < 0 ? -e : e;
  if (a < 10) r += '0';
  r += std::to_string(a);
  return r;
}

Resultado<std::string, ErrorCantidad> entero_a_texto(const Entero& n) {
  // The bit count comes first so that an integer far over the limit is refused without being
  // converted.
  const uint64_t b = bits(n);
  // 2^14285 already has 4301 digits; below 2^14250 no number reaches 4300.
  bool demasiado = b > 14285;
  std::string texto;
  if (!demasiado) {
    texto = n.str();
    // A leading minus is not counted as a digit.
    if (b > 14250) demasiado = texto.size() - (n.sign() < 0 ? 1 : 0) > kLimiteDigitos;
  }
  if (demasiado) {
    return falla(ErrorCantidad::Valor(
        "Exceeds the limit (4300 digits) for integer string conversion; use "
        "sys.set_int_max_str_digits() to increase the limit"));
  }
  return texto;
}

namespace {

// Writes exactly cifras digits, highest first, so small values keep their zeros: 7 with two digits
// is 07.
void hex(std::string& r, const char* prefijo, uint32_t c, int cifras) {
  static const char kCifras[] = "0123456789abcdef";
  r += prefijo;
  for (int i = cifras - 1; i >= 0; --i) r += kCifras[(c >> (4 * i)) & 0xF];
}

}  // namespace

std::string repr_texto(std::string_view s) {
  const bool hay_simple = s.find('\'') != std::string_view::npos;
  const bool hay_doble = s.find('"') != std::string_view::npos;
  // Double quotes are used only when the text has a single quote and no double one. With both
  // present, single quotes enclose it and the inner single quotes are escaped.
  const char comilla = hay_simple && !hay_doble ? '"' : '\'';
  std::string r(1, comilla);
  for (size_t i = 0; i < s.size();) {
    const pytexto::Caracter car = pytexto::decodificar(s, i);
    i += car.largo;
    const char32_t c = car.punto;
    if (c == static_cast<char32_t>(comilla) || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c == '\t') {
      r += "\\t";
    } else if (c == '\n') {
      r += "\\n";
    } else if (c == '\r') {
      r += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      hex(r, "\\x", c, 2);
    } else if (c < 0x7F || pytexto::es_imprimible(c)) {
      pytexto::agregar_utf8(r, c);
    } else if (c <= 0xFF) {
      hex(r, "\\x", c, 2);
    } else if (c <= 0xFFFF) {
      hex(r, "\\u", c, 4);
    } else {
      hex(r, "\\U", c, 8);
    }
  }
  r += comilla;
  return r;
}

namespace {

// Appends depth first. Only an integer over the digit limit fails, and r then holds the part
// already written, which the caller must not use.
ResultadoNada<ErrorCantidad> escribir_repr(std::string& r, const ValorPy& v) {
  switch (v.tipo()) {
    case ValorPy::Tipo::None: r += "None"; break;
    case ValorPy::Tipo::Bool: r += *v.como_bool() ? "True" : "False"; break;
    case ValorPy::Tipo::Int: r += PROBAR(entero_a_texto(*v.como_int())); break;
    case ValorPy::Tipo::Float: r += repr_float(*v.como_float()); break;
    case ValorPy::Tipo::Str: r += repr_texto(*v.como_str()); break;
    case ValorPy::Tipo::List: {
      r += '[';
      bool primero = true;
      for (const ValorPy& e : *v.como_lista()) {
        if (!primero) r += ", ";
        primero = false;
        PROBAR(escribir_repr(r, e));
      }
      r += ']';
      break;
    }
    case ValorPy::Tipo::Dict: {
      r += '{';
      bool primero = true;
      for (const EntradaPy& e : *v.como_dict()) {
        if (!primero) r += ", ";
        primero = false;
        r += repr_texto(e.clave);
        r += ": ";
        PROBAR(escribir_repr(r, e.valor));
      }
      r += '}';
      break;
    }
  }
  return Nada{};
}

// Python's slice s[desde:hasta] on characters, with negative positions
// counted from the end and clamped at both ends.
std::string rebanada(std::string_view s, int64_t desde, int64_t hasta) {
  const int64_t largo = static_cast<int64_t>(pytexto::contar_caracteres(s));
  // For a text of six characters, -2 becomes 4, -9 becomes 0 and 9 becomes 6.
  auto normal = [&](int64_t p) { return p < 0 ? std::max<int64_t>(0, largo + p) : std::min(p, largo); };
  desde = normal(desde);
  hasta = normal(hasta);
  if (hasta <= desde) return {};
  std::string_view inicio = pytexto::prefijo_caracteres(s, static_cast<size_t>(desde));
  // The second count starts at the byte where the first prefix ends, so no character is cut in
  // two.
  std::string_view resto = s.substr(inicio.size());
  return std::string(pytexto::prefijo_caracteres(resto, static_cast<size_t>(hasta - desde)));
}

int64_t largo_de(std::string_view s) { return static_cast<int64_t>(pytexto::contar_caracteres(s)); }

// The default limits of Python's reprlib: characters for the first three, items for lists and
// dicts.
constexpr int64_t kMaxTexto = 30;
constexpr int64_t kMaxOtro = 30;
constexpr int64_t kMaxEntero = 40;
constexpr size_t kMaxLista = 6;
constexpr size_t kMaxDict = 4;

std::string entero_abreviado(const Entero& n) {
  auto texto = entero_a_texto(n);
  if (texto.ok()) return acortar_texto(*texto, kMaxEntero);
  // As Python's math.log10 does for large integers: the integer rounded
  // to 53 bits, as f * 2^b with f in [0.5, 1).
  Entero a = abs(n);
  int64_t b = static_cast<int64_t>(bits(a));
  // Only integers of more than 4300 digits get here, so b - 53 is positive.
  Entero m = dec::dividir_redondeando(a, Entero(1) << static_cast<unsigned>(b - 53));
  double f;
  // Rounding 53 one-bits up gives 2^53, which would make f equal to 1; half of it with b one
  // higher is the same number.
  if (m == (Entero(1) << 53)) {
    f = 0.5;
    b += 1;
  } else {
    f = std::ldexp(m.convert_to<uint64_t>() * 1.0, -53);
  }
  // log10(f * 2^b) split in two, since the number itself is too large for a double. A logarithm of
  // 4999.3 is reported as 5000 digits.
  double digitos = std::log10(f) + static_cast<double>(b) * std::log10(2.0);
  int64_t k = static_cast<int64_t>(digitos) + 1;
  return "<int instance with roughly " + std::to_string(k) + " digits (limit at 4300) at 0x1>";
}

std::string texto_abreviado(std::string_view s) {
  // Quoting 30 characters is enough to decide: a text that long passes the limit by its quotes
  // alone, so a result that fits shows the whole text.
  std::string r = repr_texto(std::string(pytexto::prefijo_caracteres(s, kMaxTexto)));
  if (largo_de(r) <= kMaxTexto) return r;
  const int64_t i = (kMaxTexto - 3) / 2, j = kMaxTexto - 3 - i;
  const int64_t largo = largo_de(s);
  std::string s2 = rebanada(s, 0, i) + rebanada(s, largo - j, largo);
  // Quoting can lengthen the text, hence the second cut. It keeps 13 characters in front and 14
  // behind, which with the dots makes 30.
  std::string r2 = repr_texto(s2);
  const int64_t largo2 = largo_de(r2);
  return rebanada(r2, 0, i) + "..." + rebanada(r2, largo2 - j, largo2);
}

}  // namespace

Resultado<std::string, ErrorCantidad> repr_valor(const ValorPy& v) {
  std::string r;
  PROBAR(escribir_repr(r, v));
  return r;
}

Resultado<std::string, ErrorCantidad> str_valor(const ValorPy& v) {
  // Only a string at the top level goes unquoted; strings inside a list or dict are quoted by
  // repr_valor.
  if (const std::string* s = v.como_str()) return *s;
  return repr_valor(v);
}

ValorPy texto_a_valor(std::string_view texto) { return ValorPy::Str(std::string(texto)); }

std::string acortar_texto(std::string_view texto, size_t n) {
  const int64_t largo = largo_de(texto);
  const int64_t limite = static_cast<int64_t>(n);
  if (largo <= limite) return std::string(texto);
  // With n = 40 the dots stand between 18 and 19 characters. With n below 3 both parts are empty
  // and the dots alone exceed n.
  const int64_t i = std::max<int64_t>(0, (limite - 3) / 2);
  const int64_t j = std::max<int64_t>(0, limite - 3 - i);
  return rebanada(texto, 0, i) + "..." + rebanada(texto, largo - j, largo);
}

std::string repr_abreviado(const ValorPy& v) { return repr_abreviado_nivel(v, 6); }

std::string repr_abreviado_nivel(const ValorPy& v, int32_t nivel) {
  switch (v.tipo()) {
    case ValorPy::Tipo::Int: return entero_abreviado(*v.como_int());
    case ValorPy::Tipo::Str: return texto_abreviado(*v.como_str());
    case ValorPy::Tipo::List: {
      const ListaPy& l = *v.como_lista();
      // nivel is the depth still allowed. An empty list needs no further level and is written as
      // [] even at the limit.
      if (nivel <= 0 && !l.empty()) return "[...]";
      std::string r = "[";
      for (size_t i = 0; i < l.size() && i < kMaxLista; ++i) {
        if (i > 0) r += ", ";
        r += repr_abreviado_nivel(l[i], nivel - 1);
      }
      if (l.size() > kMaxLista) r += ", ...";
      return r + "]";
    }
    case ValorPy::Tipo::Dict: {
      const DictPy& d = *v.como_dict();
      if (d.empty()) return "{}";
      if (nivel <= 0) return "{...}";
      // Repeated keys collapse to one, at the place of the first with the
      // value of the last, found through an index: a dict of thousands of
      // keys must not cost a scan of the others per key. Nothing is copied.
      std::vector<std::pair<std::string_view, const ValorPy*>> unicas;
      // Gives the place of each key in unicas. Both containers point into d, which must stay
      // unchanged while they are used.
      std::unordered_map<std::string_view, size_t> posiciones;
      for (const EntradaPy& e : d) {
        // try_emplace leaves a known key alone, so a: 1, b: 2, a: 3 ends as a: 3, b: 2.
        auto [it, nueva] = posiciones.try_emplace(e.clave, unicas.size());
        if (nueva) {
          unicas.emplace_back(e.clave, &e.valor);
        } else {
          unicas[it->second].second = &e.valor;
        }
      }
      // Code point order is the byte order of UTF-8.
      std::stable_sort(unicas.begin(), unicas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::string r = "{";
      // Sorting came before this cut, so the four keys shown are the lowest ones and not the first
      // stored.
      for (size_t i = 0; i < unicas.size() && i < kMaxDict; ++i) {
        if (i > 0) r += ", ";
        r += texto_abreviado(unicas[i].first);
        r += ": ";
        r += repr_abreviado_nivel(*unicas[i].second, nivel - 1);
      }
      // Counts distinct keys, so repeated ones alone do not bring the dots.
      if (unicas.size() > kMaxDict) r += ", ...";
      return r + "}";
    }
    default: {
      // None, Bool and Float never fail.
      auto r = repr_valor(v);
      return acortar_texto(r.ok() ? *r : std::string(), kMaxOtro);
    }
  }
}

}  // namespace puro::pyrepr
