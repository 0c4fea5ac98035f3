/*
 * Turns the bytes of a JSON body into a ValorPy, and a ValorPy into an int64 with an error text
 * for the user. leer_json picks the encoding, decodes everything to code points and then runs a
 * recursive descent over them: leer_valor looks at one character and hands over to the reader for
 * that kind of value, and lists and objects call it again one level deeper. The readers share a
 * Cursor and leave it just after what they read. A failure at any level is an empty optional that
 * ends the whole parse, so where the cursor stands afterwards does not matter.
 */
#include "nucleo/entrada.h"

#include <cmath>

#include "nucleo/py.h"
#include "puro/entero.h"
#include "puro/numeros.h"
#include "puro/pytexto.h"

namespace nucleo {

using puro::ValorPy;

namespace entrada {

namespace {

// Bounds the recursion, so that a body of nothing but "[" cannot exhaust the stack. The outermost
// value has depth 0, so 901 nested lists are still read and 902 are not.
constexpr int kProfundidadMaxima = 900;
// Python's default limit for converting text to an integer. It applies to integers here; the sign
// is not counted, and floats may have more digits.
constexpr size_t kDigitosMaximos = 4300;

// char may be signed; without the cast a byte from 0x80 up would be sign-extended and spoil the
// shifts that join bytes.
unsigned char byte(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }

bool es_blanco(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void saltar_blancos(Cursor& c) {
  while (c.pos < c.texto.size() && es_blanco(c.texto[c.pos])) ++c.pos;
}

bool es_digito(char32_t c) { return c >= '0' && c <= '9'; }

bool es_surrogado(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?, backing off a "." or an
// "e" that no digit follows.
std::optional<ValorPy> leer_numero(Cursor& c) {
  const std::u32string& t = c.texto;
  size_t i = c.pos;
  const bool negativo = i < t.size() && t[i] == '-';
  if (negativo) ++i;
  if (i >= t.size() || !es_digito(t[i])) return std::nullopt;
  std::string entero, fraccion;
  // A leading zero ends the integer part. "01" reads as 0 and leaves the "1" behind, which the
  // caller rejects because it is no comma, bracket or end.
  if (t[i] == '0') {
    entero = "0";
    ++i;
  } else {
    while (i < t.size() && es_digito(t[i])) entero += static_cast<char>(t[i++]);
  }
  bool es_float = false;
  if (i + 1 < t.size() && t[i] == '.' && es_digito(t[i + 1])) {
    es_float = true;
    ++i;
    while (i < t.size() && es_digito(t[i])) fraccion += static_cast<char>(t[i++]);
  }
  int64_t exponente = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    // j looks ahead and i moves only once a digit is found, so "1e+" reads as the integer 1 with
    // the cursor left on the "e".
    size_t j = i + 1;
    bool exp_negativo = false;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) exp_negativo = t[j++] == '-';
    if (j < t.size() && es_digito(t[j])) {
      es_float = true;
      // Saturates far beyond any double; the value is then 0 or infinite.
      while (j < t.size() && es_digito(t[j])) {
        // The last step taken starts below 10^15 and so ends below 10^16, far from overflowing
        // int64_t, while the remaining digits are still consumed.
        if (exponente < 1'000'000'000'000'000) exponente = exponente * 10 + (t[j] - '0');
        ++j;
      }
      if (exp_negativo) exponente = -exponente;
      i = j;
    }
  }
  c.pos = i;
  // Having a fraction or an exponent makes it a float, whatever its value: "1e2" is not an
  // integer. For "12.5e3" the digits passed on are "125" with exponent 3 - 1 = 2. "-0" becomes the
  // integer 0, whereas "-0.0" hands its sign on.
  if (!es_float) {
    if (entero.size() > kDigitosMaximos) return std::nullopt;
    puro::Entero n = puro::entero_de_digitos(entero);
    return ValorPy::Int(negativo ? puro::Entero(-n) : n);
  }
  // The double nearest to the digits, read from the digits themselves:
  // making an integer of a mantissa of tens of thousands of digits and
  // writing it back as text costs time that grows with its square.
  return ValorPy::Float(
      puro::numeros::float_de_digitos(entero + fraccion, exponente - static_cast<int64_t>(fraccion.size()), negativo));
}

std::optional<ValorPy> leer_lista(Cursor& c, int profundidad) {
  ++c.pos;  // "["
  puro::ListaPy lista;
  saltar_blancos(c);
  // The empty list is settled before the loop. Inside it a value must follow a comma, so "[1,]"
  // fails when leer_valor meets the "]".
  if (c.pos < c.texto.size() && c.texto[c.pos] == ']') {
    ++c.pos;
    return ValorPy::List(std::move(lista));
  }
  while (true) {
    std::optional<ValorPy> v = leer_valor(c, profundidad + 1);
    if (!v) return std::nullopt;
    lista.push_back(std::move(*v));
    saltar_blancos(c);
    if (c.pos >= c.texto.size()) return std::nullopt;
    char32_t s = c.texto[c.pos++];
    if (s == ']') return ValorPy::List(std::move(lista));
    if (s != ',') return std::nullopt;
    // leer_valor does not skip blanks itself, so they have to be gone before the next turn.
    saltar_blancos(c);
  }
}

std::optional<ValorPy> leer_objeto(Cursor& c, int profundidad) {
  ++c.pos;  // "{"
  puro::DictEnConstruccion dict;
  saltar_blancos(c);
  if (c.pos < c.texto.size() && c.texto[c.pos] == '}') {
    ++c.pos;
    return ValorPy::Dict();
  }
  while (true) {
    // A key must start here, both after "{" and after a comma, which rules out bare keys and a
    // trailing comma.
    if (c.pos >= c.texto.size() || c.texto[c.pos] != '"') return std::nullopt;
    ++c.pos;
    std::optional<std::string> clave = leer_cadena(c);
    if (!clave) return std::nullopt;
    saltar_blancos(c);
    if (c.pos >= c.texto.size() || c.texto[c.pos] != ':') return std::nullopt;
    ++c.pos;
    saltar_blancos(c);
    std::optional<ValorPy> v = leer_valor(c, profundidad + 1);
    if (!v) return std::nullopt;
    dict.poner(std::move(*clave), std::move(*v));
    saltar_blancos(c);
    if (c.pos >= c.texto.size()) return std::nullopt;
    char32_t s = c.texto[c.pos++];
    if (s == '}') return ValorPy::Dict(std::move(dict).terminar());
    if (s != ',') return std::nullopt;
    saltar_blancos(c);
  }
}

}  // namespace

// Compares without moving the cursor, and ignores what follows: "nullx" matches "null", and the
// "x" then fails in the caller. The cursor must not be past the end, or the unsigned subtraction
// would wrap.
bool coincide_literal(const Cursor& c, std::string_view literal) {
  if (c.texto.size() - c.pos < literal.size()) return false;
  for (size_t i = 0; i < literal.size(); ++i) {
    if (c.texto[c.pos + i] != static_cast<char32_t>(literal[i])) return false;
  }
  return true;
}

// Moves the cursor only on success. "00e9" gives 14 * 16 + 9 = 233.
std::optional<uint32_t> leer_hex4(Cursor& c) {
  if (c.texto.size() - c.pos < 4) return std::nullopt;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    char32_t h = c.texto[c.pos + static_cast<size_t>(i)];
    int d;
    if (h >= '0' && h <= '9') {
      d = static_cast<int>(h - '0');
    } else if (h >= 'a' && h <= 'f') {
      d = static_cast<int>(h - 'a') + 10;
    } else if (h >= 'A' && h <= 'F') {
      d = static_cast<int>(h - 'A') + 10;
    } else {
      return std::nullopt;
    }
    v = v * 16 + static_cast<uint32_t>(d);
  }
  c.pos += 4;
  return v;
}

// Starts just after the opening quote and consumes the closing one. Running out of text before
// that quote is a failure.
std::optional<std::string> leer_cadena(Cursor& c) {
  std::string r;
  const std::u32string& t = c.texto;
  while (true) {
    if (c.pos >= t.size()) return std::nullopt;
    char32_t ch = t[c.pos++];
    if (ch == '"') return r;
    // Control characters have to be written as escapes; a raw line break inside a string is
    // rejected.
    if (ch < 0x20) return std::nullopt;
    if (ch != '\\') {
      puro::pytexto::agregar_utf8(r, ch);
      continue;
    }
    if (c.pos >= t.size()) return std::nullopt;
    char32_t e = t[c.pos++];
    switch (e) {
      case '"': r += '"'; break;
      case '/': r += '/'; break;
      case '\\': r += '\\'; break;
      case 'b': r += '\b'; break;
      case 'f': r += '\f'; break;
      case 'n': r += '\n'; break;
      case 'r': r += '\r'; break;
      case 't': r += '\t'; break;
      case 'u': {
        std::optional<uint32_t> u = leer_hex4(c);
        if (!u) return std::nullopt;
        if (*u >= 0xD800 && *u <= 0xDBFF) {
          if (!coincide_literal(c, "\\u")) return std::nullopt;
          c.pos += 2;
          std::optional<uint32_t> bajo = leer_hex4(c);
          if (!bajo || *bajo < 0xDC00 || *bajo > 0xDFFF) return std::nullopt;
          *u = 0x10000 + ((*u - 0xD800) << 10) + (*bajo - 0xDC00);
        } else if (es_surrogado(*u)) {
          return std::nullopt;
        }
        puro::pytexto::agregar_utf8(r, *u);
        break;
      }
      default: return std::nullopt;
    }
  }
}

// Expects the cursor on the first character of the value, with no blanks before it. Besides
// standard JSON it takes NaN, Infinity and -Infinity, as Python's json does.
std::optional<ValorPy> leer_valor(Cursor& c, int profundidad) {
  if (profundidad > kProfundidadMaxima || c.pos >= c.texto.size()) return std::nullopt;
  switch (c.texto[c.pos]) {
    case 'n':
      if (!coincide_literal(c, "null")) return std::nullopt;
      c.pos += 4;
      return ValorPy::None();
    case 't':
      if (!coincide_literal(c, "true")) return std::nullopt;
      c.pos += 4;
      return ValorPy::Bool(true);
    case 'f':
      if (!coincide_literal(c, "false")) return std::nullopt;
      c.pos += 5;
      return ValorPy::Bool(false);
    case 'N':
      if (!coincide_literal(c, "NaN")) return std::nullopt;
      c.pos += 3;
      return ValorPy::Float(NAN);
    case 'I':
      if (!coincide_literal(c, "Infinity")) return std::nullopt;
      c.pos += 8;
      return ValorPy::Float(HUGE_VAL);
    case '-':
      // Tried before the number, because leer_numero needs a digit after the minus sign.
      if (coincide_literal(c, "-Infinity")) {
        c.pos += 9;
        return ValorPy::Float(-HUGE_VAL);
      }
      return leer_numero(c);
    case '"': {
      ++c.pos;
      std::optional<std::string> s = leer_cadena(c);
      if (!s) return std::nullopt;
      return ValorPy::Str(std::move(*s));
    }
    case '[': return leer_lista(c, profundidad);
    case '{': return leer_objeto(c, profundidad);
    default:
      if (es_digito(c.texto[c.pos])) return leer_numero(c);
      return std::nullopt;
  }
}

std::optional<std::u32string> decodificar_utf8(std::string_view bytes) {
  std::u32string r;
  r.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    puro::pytexto::Caracter c = puro::pytexto::decodificar(bytes, i);
    // One invalid sequence rejects the whole text; nothing is replaced.
    if (!c.valido) return std::nullopt;
    r += c.punto;
    i += c.largo;
  }
  return r;
}

std::optional<std::u32string> decodificar_utf16(std::string_view bytes, bool be) {
  // An even length also guarantees that unidad can read the byte at i + 1.
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u32string r;
  r.reserve(bytes.size() / 2);
  auto unidad = [&](size_t i) -> uint32_t {
    return be ? (byte(bytes, i) << 8) | byte(bytes, i + 1) : (byte(bytes, i + 1) << 8) | byte(bytes, i);
  };
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t u = unidad(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 2 >= bytes.size()) return std::nullopt;
      uint32_t bajo = unidad(i + 2);
      if (bajo < 0xDC00 || bajo > 0xDFFF) return std::nullopt;
      u = 0x10000 + ((u - 0xD800) << 10) + (bajo - 0xDC00);
      // Skips the second half just used; the loop adds the other 2.
      i += 2;
    } else if (es_surrogado(u)) {
      return std::nullopt;
    }
    r += static_cast<char32_t>(u);
  }
  return r;
}

std::optional<std::u32string> decodificar_utf32(std::string_view bytes, bool be) {
  // texto_de_utf32 ignores up to three leftover bytes, so the length is checked here, where they
  // must be an error.
  if (bytes.size() % 4 != 0) return std::nullopt;
  return texto_de_utf32(bytes, be);
}

std::optional<std::u32string> texto_de_utf32(std::string_view bytes, bool be) {
  std::u32string r;
  r.reserve(bytes.size() / 4);
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    // The top byte is widened to uint32_t first: promoted to int, a value from 0x80 up would reach
    // the sign bit when shifted by 24.
    uint32_t u = be ? (uint32_t{byte(bytes, i)} << 24) | (byte(bytes, i + 1) << 16) |
                          (byte(bytes, i + 2) << 8) | byte(bytes, i + 3)
                    : (uint32_t{byte(bytes, i + 3)} << 24) | (byte(bytes, i + 2) << 16) |
                          (byte(bytes, i + 1) << 8) | byte(bytes, i);
    if (es_surrogado(u) || u > 0x10FFFF) return std::nullopt;
    r += static_cast<char32_t>(u);
  }
  return r;
}

}  // namespace entrada

namespace {

// As Python's json.detect_encoding chooses.
std::optional<std::u32string> decodificar_cuerpo(std::string_view b) {
  using namespace entrada;
  const auto empieza = [&](std::string_view marca) { return b.substr(0, marca.size()) == marca; };
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes, at which a plain C string would end.
  if (b.size() >= 4 && empieza("\x00\x00\xFE\xFF"sv)) return decodificar_utf32(b.substr(4), true);
  // Has to come before the UTF-16 test below, since FF FE also begins this mark.
  if (b.size() >= 4 && empieza("\xFF\xFE\x00\x00"sv)) return decodificar_utf32(b.substr(4), false);
  if (b.size() >= 2 && empieza("\xFE\xFF"sv)) return decodificar_utf16(b.substr(2), true);
  if (b.size() >= 2 && empieza("\xFF\xFE"sv)) return decodificar_utf16(b.substr(2), false);
  if (b.size() >= 3 && empieza("\xEF\xBB\xBF"sv)) return decodificar_utf8(b.substr(3));
  // Without a mark, the zero bytes around the first ASCII character tell the encoding. "{"
  // followed by a quote is 00 7B 00 22 in big-endian UTF-16 and 7B 00 22 00 in little-endian,
  // while 7B 00 00 00 is UTF-32.
  if (b.size() >= 4) {
    if (b[0] == 0) return b[1] != 0 ? decodificar_utf16(b, true) : decodificar_utf32(b, true);
    if (b[1] == 0) return b[2] != 0 || b[3] != 0 ? decodificar_utf16(b, false) : decodificar_utf32(b, false);
    return decodificar_utf8(b);
  }
  // Two bytes can be a single UTF-16 character, such as 00 37 for "7". Bodies of none, one or
  // three bytes go to UTF-8.
  if (b.size() == 2) {
    if (b[0] == 0) return decodificar_utf16(b, true);
    if (b[1] == 0) return decodificar_utf16(b, false);
  }
  return decodificar_utf8(b);
}

}  // namespace

std::optional<ValorPy> leer_json(std::string_view bytes) {
  std::optional<std::u32string> texto = decodificar_cuerpo(bytes);
  if (!texto) return std::nullopt;
  entrada::Cursor c{*texto};
  entrada::saltar_blancos(c);
  std::optional<ValorPy> v = entrada::leer_valor(c, 0);
  if (!v) return std::nullopt;
  entrada::saltar_blancos(c);
  // Anything but blanks after the value rejects the body, so "1 2" fails. An empty body has
  // already failed in leer_valor.
  if (c.pos != texto->size()) return std::nullopt;
  return v;
}

puro::Resultado<int64_t, std::string> a_entero(const ValorPy& valor, std::string_view campo) {
  if (const puro::Entero* n = valor.como_int()) {
    // An integer that does not fit gets a message of its own: 9223372036854775808, one above the
    // int64_t maximum, is out of range and not "no integer".
    if (std::optional<int64_t> v = puro::a_i64(*n)) return *v;
    return puro::falla(std::string(campo) + " está fuera de rango (recibido " + py::repr_o_error(valor) + ")");
  }
  return puro::falla(std::string(campo) + " tiene que ser un número entero (recibido " +
                     py::repr_o_error(valor) + ")");
}

}  // namespace nucleo
