/*
 * Reads JSON that a person pasted, with the error texts of Python's json module, into a tree of
 * ValorPegado. leer_json_pegado strips the text, turns it into code points and hands it to cargar;
 * after a syntax error it tries once more on the stretch between the outermost brackets. Below
 * cargar, leer_valor picks a reader by the first character, and lists and objects call it back one
 * level deeper. The readers take an index and return the value with the index just after it. They
 * share a Lector, whose mark for a lone surrogate is judged only once the whole text has been
 * read.
 */
#include "nucleo/json_pegado.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "nucleo/py.h"
#include "puro/pytexto.h"

namespace nucleo::json_pegado {

// Values of different kinds are never equal, so the integer 1 differs from true and from the
// decimal 1.0. Entries are a vector, so two objects with the same keys in another order differ
// too.
bool operator==(const ValorPegado& a, const ValorPegado& b) { return a.dato == b.dato; }

const char* nombre_tipo(const ValorPegado& v) {
  switch (v.tipo()) {
    case ValorPegado::Tipo::None: return "NoneType";
    case ValorPegado::Tipo::Bool: return "bool";
    case ValorPegado::Tipo::Int: return "int";
    case ValorPegado::Tipo::NumeroJSON: return "_NumeroJSON";
    case ValorPegado::Tipo::Str: return "str";
    case ValorPegado::Tipo::List: return "list";
    case ValorPegado::Tipo::Dict: return "dict";
  }
  return "?";
}

namespace {

// The sign is not counted, and exactly 4300 digits still pass.
constexpr std::size_t kDigitosMaximos = 4300;

// The position counts code points, and leer_json_pegado derives the line number from it. This is
// the only kind of error after which it tries a shorter stretch.
ErrorJsonPegado sintaxis(std::string mensaje, std::size_t pos) {
  return {ErrorJsonPegado::Tipo::Sintaxis, std::move(mensaje), pos};
}

// For refusals where the text is understood but not accepted; no position is needed, since the
// message is shown without a line.
ErrorJsonPegado mensaje(std::string texto) { return {ErrorJsonPegado::Tipo::Mensaje, std::move(texto), 0}; }

// Only JSON's four blanks count; a no-break space between two values is a syntax error.
bool es_blanco(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool es_digito(char32_t c) { return c >= '0' && c <= '9'; }

// May return t.size(), so callers check the bound before they look at t[i].
std::size_t saltar_blancos(std::u32string_view t, std::size_t i) {
  while (i < t.size() && es_blanco(t[i])) ++i;
  return i;
}

// The type of the argument picks the alternative of dato, and an rvalue is moved in, not copied.
// null needs no call, as a default ValorPegado already is None.
ValorPegado con(auto&& x) {
  ValorPegado v;
  v.dato = std::forward<decltype(x)>(x);
  return v;
}

// CPython's C scanner on numbers: the fraction and the exponent are taken
// only when two code points remain, and an exponent without digits is given
// back.
Res<Leido> leer_numero(std::u32string_view t, std::size_t inicio) {
  std::size_t i = inicio;
  const std::size_t n = t.size();
  if (i < n && t[i] == '-') ++i;
  if (i < n && t[i] >= '1' && t[i] <= '9') {
    ++i;
    while (i < n && es_digito(t[i])) ++i;
  } else if (i < n && t[i] == '0') {
    ++i;
  } else {
    // leer_valor sends here whatever it does not recognise, so this is also the answer to a stray
    // letter or a cut literal such as "nul". The position is the start, even when a minus was
    // already passed.
    return puro::falla(sintaxis("Expecting value", inicio));
  }
  bool con_decimales = false;
  // In "1." the point is left unread, and the caller then complains about what follows the 1.
  if (i + 1 < n && t[i] == '.' && es_digito(t[i + 1])) {
    con_decimales = true;
    i += 2;
    while (i < n && es_digito(t[i])) ++i;
  }
  if (i + 1 < n && (t[i] == 'e' || t[i] == 'E')) {
    // e remembers where the exponent began. In "1e5" the last character passed is a digit, so the
    // number is a decimal; in "1e+" it is not, so i goes back to the "e" and the number is the
    // integer 1.
    const std::size_t e = i++;
    if (i + 1 < n && (t[i] == '-' || t[i] == '+')) ++i;
    while (i < n && es_digito(t[i])) ++i;
    if (es_digito(t[i - 1]))
      con_decimales = true;
    else
      i = e;
  }
  std::string texto;
  // The range holds only signs, digits, a point or an "e", so narrowing to char loses nothing.
  for (std::size_t k = inicio; k < i; ++k) texto += static_cast<char>(t[k]);
  // Decimals keep their text as written: 1.10 stays "1.10" and never passes through a double.
  if (con_decimales) return Leido{con(NumeroJson{std::move(texto)}), i};
  const bool negativo = texto[0] == '-';
  const std::string_view digitos = std::string_view(texto).substr(negativo ? 1 : 0);
  if (digitos.size() > kDigitosMaximos)
    return puro::falla(mensaje("Exceeds the limit (4300 digits) for integer string conversion: value has " +
                               std::to_string(digitos.size()) +
                               " digits; use sys.set_int_max_str_digits() to increase the limit"));
  puro::Entero valor = puro::entero_de_digitos(digitos);
  if (negativo) valor = -valor;
  return Leido{con(std::move(valor)), i};
}

// i comes in just past the "[", and the end returned is just past the "]". profundidad is the
// list's own level; its elements are one deeper.
Res<Leido> leer_lista(Lector& l, std::size_t i, int profundidad) {
  const std::u32string_view t = l.texto;
  std::vector<ValorPegado> elementos;
  i = saltar_blancos(t, i);
  // An empty list must be caught before the loop, where leer_valor would refuse the "]".
  if (i < t.size() && t[i] == ']') return Leido{con(std::move(elementos)), i + 1};
  for (;;) {
    Leido e = PROBAR(leer_valor(l, i, profundidad + 1));
    elementos.push_back(std::move(e.valor));
    i = saltar_blancos(t, e.fin);
    if (i < t.size() && t[i] == ']') return Leido{con(std::move(elementos)), i + 1};
    if (i >= t.size() || t[i] != ',') return puro::falla(sintaxis("Expecting ',' delimiter", i));
    // Kept so that a trailing comma is reported where it stands: for "[1, ]" the error is at
    // position 2, not at the bracket.
    const std::size_t coma = i;
    i = saltar_blancos(t, i + 1);
    if (i < t.size() && t[i] == ']')
      return puro::falla(sintaxis("Illegal trailing comma before end of array", coma));
  }
}

// Up to this many entries a plain scan finds a repeated key; beyond it leer_objeto builds its
// index.
constexpr std::size_t kClavesSinIndice = 16;

Res<Leido> leer_objeto(Lector& l, std::size_t i, int profundidad) {
  const std::u32string_view t = l.texto;
  std::vector<EntradaPegada> entradas;
  std::unordered_map<std::string, std::size_t> posiciones;  // empty while the object is small
  i = saltar_blancos(t, i);
  if (i < t.size() && t[i] == '}') return Leido{con(std::move(entradas)), i + 1};
  for (;;) {
    // The blanks were skipped beforehand, both before the loop and after each comma. Text that
    // ends here gets this same error, at the position just past the end.
    if (i >= t.size() || t[i] != '"')
      return puro::falla(sintaxis("Expecting property name enclosed in double quotes", i));
    auto [clave, tras_clave] = PROBAR(leer_cadena(l, i + 1));
    i = saltar_blancos(t, tras_clave);
    if (i >= t.size() || t[i] != ':') return puro::falla(sintaxis("Expecting ':' delimiter", i));
    i = saltar_blancos(t, i + 1);
    Leido v = PROBAR(leer_valor(l, i, profundidad + 1));
    // A repeated key keeps its place and takes the later value. Past a few
    // keys they are found through an index, so that a pasted object of many
    // keys costs time in step with its size.
    std::optional<std::size_t> igual;
    if (entradas.size() < kClavesSinIndice) {
      for (std::size_t k = 0; k < entradas.size(); ++k)
        if (entradas[k].clave == clave) igual = k;
    } else {
      // Filled once, when a key arrives with 16 entries already stored. It stays right from then
      // on because entries are never removed or moved to another position.
      if (posiciones.empty())
        for (std::size_t k = 0; k < entradas.size(); ++k) posiciones.emplace(entradas[k].clave, k);
      // The position noted is the one the push_back below will give this key, so the two must stay
      // in step. The key is copied here, as it is moved only later.
      if (auto it = posiciones.find(clave); it != posiciones.end()) igual = it->second;
      else posiciones.emplace(clave, entradas.size());
    }
    // {"a":1,"b":2,"a":3} ends as a = 3, b = 2, in that order.
    if (igual)
      entradas[*igual].valor = std::move(v.valor);
    else
      entradas.push_back({std::move(clave), std::move(v.valor)});
    i = saltar_blancos(t, v.fin);
    if (i < t.size() && t[i] == '}') return Leido{con(std::move(entradas)), i + 1};
    if (i >= t.size() || t[i] != ',') return puro::falla(sintaxis("Expecting ',' delimiter", i));
    const std::size_t coma = i;
    i = saltar_blancos(t, i + 1);
    if (i < t.size() && t[i] == '}')
      return puro::falla(sintaxis("Illegal trailing comma before end of object", coma));
  }
}

// Reads four code points with no bound check, so the caller makes sure they exist. Both letter
// cases are taken: "00e9" gives 0xE9; any other character gives no value.
std::optional<uint32_t> hex4(std::u32string_view t, std::size_t desde) {
  uint32_t v = 0;
  for (std::size_t k = desde; k < desde + 4; ++k) {
    const char32_t c = t[k];
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    v = v * 16 + d;
  }
  return v;
}

// With one element per character, positions agree with Python's: an "é" takes one place here
// although it takes two bytes in UTF-8.
std::u32string decodificar(std::string_view texto) {
  std::u32string r;
  for (std::size_t i = 0; i < texto.size();) {
    const puro::pytexto::Caracter c = puro::pytexto::decodificar(texto, i);
    r.push_back(c.punto);
    i += c.largo;
  }
  return r;
}

}  // namespace

bool coincide_en(std::u32string_view texto, std::size_t pos, std::string_view literal) {
  // pos is compared first because the subtraction is unsigned and would wrap around if pos were
  // past the end.
  if (pos > texto.size() || texto.size() - pos < literal.size()) return false;
  for (std::size_t k = 0; k < literal.size(); ++k)
    if (texto[pos + k] != static_cast<unsigned char>(literal[k])) return false;
  return true;
}

// pos is just past the opening quote, so it is at least 1. Returns the text in UTF-8, with its
// escapes resolved, and the index after the closing quote.
Res<std::pair<std::string, std::size_t>> leer_cadena(Lector& l, std::size_t pos) {
  const std::u32string_view t = l.texto;
  const std::size_t comilla = pos - 1;
  std::string texto;
  std::size_t i = pos;
  for (;;) {
    while (i < t.size() && t[i] != '"' && t[i] != '\\') {
      // A raw line break or tab inside a string is refused; it has to come as an escape.
      if (t[i] <= 0x1F) return puro::falla(sintaxis("Invalid control character at", i));
      puro::pytexto::agregar_utf8(texto, t[i]);
      ++i;
    }
    // An unclosed string is reported at its opening quote, so the line number leads to where it
    // began and not to the end of the text.
    if (i >= t.size()) return puro::falla(sintaxis("Unterminated string starting at", comilla));
    if (t[i] == '"') return std::pair{std::move(texto), i + 1};
    const std::size_t b = i;
    if (b + 1 >= t.size()) return puro::falla(sintaxis("Unterminated string starting at", comilla));
    char32_t c = t[b + 1];
    if (c != 'u') {
      // The quote, the slash and the backslash stand for themselves; the other letters become
      // their control character.
      switch (c) {
        case '"': case '/': case '\\': break;
        case 'b': c = 0x08; break;
        case 'f': c = 0x0C; break;
        case 'n': c = 0x0A; break;
        case 'r': c = 0x0D; break;
        case 't': c = 0x09; break;
        default: return puro::falla(sintaxis("Invalid \\escape", b));
      }
      puro::pytexto::agregar_utf8(texto, c);
      i = b + 2;
      continue;
    }
    // A \u escape must leave at least one code point after its four digits.
    if (b + 6 >= t.size()) return puro::falla(sintaxis("Invalid \\uXXXX escape", b + 1));
    const auto alto = hex4(t, b + 2);
    if (!alto) return puro::falla(sintaxis("Invalid \\uXXXX escape", b + 1));
    char32_t punto = *alto;
    i = b + 6;
    // A high surrogate looks for its other half in the escape right after it. The bound asks, as
    // above, for one more code point after the second group of digits.
    if (punto >= 0xD800 && punto <= 0xDBFF && b + 12 < t.size() && t[b + 6] == '\\' && t[b + 7] == 'u') {
      const auto bajo = hex4(t, b + 8);
      if (!bajo) return puro::falla(sintaxis("Invalid \\uXXXX escape", b + 7));
      // When the second escape is not a low half, i stays after the first one, and the next turn
      // reads the second escape by itself.
      if (*bajo >= 0xDC00 && *bajo <= 0xDFFF) {
        punto = 0x10000 + ((punto - 0xD800) << 10) + (*bajo - 0xDC00);
        i = b + 12;
      }
    }
    // A half left alone has no valid UTF-8 form. The mark is raised and a replacement goes in, so
    // that reading continues and a syntax error further on is still the one reported.
    if (punto >= 0xD800 && punto <= 0xDFFF) {
      l.sustituto_suelto = true;
      punto = puro::pytexto::kReemplazo;
    }
    puro::pytexto::agregar_utf8(texto, punto);
  }
}

// Expects the blanks already skipped. The depth is checked before any recursion, so deeply nested
// brackets end in a message and not in an exhausted stack.
Res<Leido> leer_valor(Lector& l, std::size_t i, int profundidad) {
  const std::u32string_view t = l.texto;
  if (i >= t.size()) return puro::falla(sintaxis("Expecting value", i));
  if (profundidad > kProfundidadMaxima) return puro::falla(mensaje(std::string(kMensajeProfundidad)));
  switch (t[i]) {
    case '"': {
      auto [texto, fin] = PROBAR(leer_cadena(l, i + 1));
      return Leido{con(std::move(texto)), fin};
    }
    case '{': return leer_objeto(l, i + 1, profundidad);
    case '[': return leer_lista(l, i + 1, profundidad);
    case 'n':
      if (coincide_en(t, i, "null")) return Leido{ValorPegado{}, i + 4};
      break;
    case 't':
      if (coincide_en(t, i, "true")) return Leido{con(true), i + 4};
      break;
    case 'f':
      if (coincide_en(t, i, "false")) return Leido{con(false), i + 5};
      break;
    case 'N':
    case 'I':
    case '-':
      // These are refused by name, with no second attempt. A "-" that starts an ordinary number
      // matches none of them and goes on to leer_numero.
      for (std::string_view literal : {"NaN", "Infinity", "-Infinity"})
        if (coincide_en(t, i, literal))
          return puro::falla(mensaje("El JSON trae " + std::string(literal) + ", que no es un número"));
      break;
    default: break;
  }
  return leer_numero(t, i);
}

Res<ValorPegado> cargar(std::u32string_view texto) {
  // As a syntax error this allows the second attempt, which starts at the first bracket and so
  // leaves the mark out.
  if (!texto.empty() && texto[0] == 0xFEFF)
    return puro::falla(sintaxis("Unexpected UTF-8 BOM (decode using utf-8-sig)", 0));
  Lector l{texto};
  Leido v = PROBAR(leer_valor(l, saltar_blancos(texto, 0)));
  const std::size_t fin = saltar_blancos(texto, v.fin);
  // Words after a complete value end up here, which is what lets leer_json_pegado cut them off.
  if (fin != texto.size()) return puro::falla(sintaxis("Extra data", fin));
  // Checked last, so that syntax errors take precedence over a lone surrogate.
  if (l.sustituto_suelto) return puro::falla(ErrorJsonPegado{ErrorJsonPegado::Tipo::SustitutoSuelto, "", 0});
  return std::move(v.valor);
}

ErrorNegocio error_a_negocio(ErrorJsonPegado e) {
  if (e.tipo == ErrorJsonPegado::Tipo::SustitutoSuelto)
    return ErrorNegocio::Interno(
        "un \\ud800 suelto en el JSON pegado: el límite declarado (un String no lo guarda)");
  return ErrorNegocio::Valor(std::move(e.mensaje));
}

// The flag in the result is false when the whole text was read and true when only the stretch
// between brackets was.
puro::Resultado<LecturaPegada, ErrorNegocio> leer_json_pegado(const puro::ValorPy& campo) {
  // A view into campo's own text. It stays empty for None, zero, false and other falsy values,
  // which therefore get the same message as an empty text.
  std::string_view limpio;
  if (const std::string* s = campo.como_str()) {
    limpio = puro::pytexto::strip(*s);
  } else if (py::es_verdadero(campo)) {
    return puro::falla(ErrorNegocio::Interno(std::string("AttributeError: '") + puro::nombre_tipo(campo) +
                                             "' object has no attribute 'strip'"));
  }
  if (limpio.empty()) return puro::falla(ErrorNegocio::Valor("Pegá el JSON antes de interpretar"));

  const std::u32string texto = decodificar(limpio);
  auto entero = cargar(texto);
  if (entero) return LecturaPegada{std::move(entero).valor(), false};
  // Kept because the user is shown this error even if the second attempt fails as well: its
  // position refers to the full text, not to the cut.
  ErrorJsonPegado primero = std::move(entero).error();
  if (primero.tipo != ErrorJsonPegado::Tipo::Sintaxis) return puro::falla(error_a_negocio(std::move(primero)));

  const std::size_t llave = texto.find(U'{'), corchete = texto.find(U'[');
  // npos is the largest value, so min takes whichever bracket exists and gives npos only if
  // neither does.
  const std::size_t inicio = std::min(llave, corchete);
  const std::size_t cierre_llave = texto.rfind(U'}'), cierre_corchete = texto.rfind(U']');
  // For the end, npos cannot go into a max, as it would win over a real position; hence the
  // separate tests.
  std::size_t fin = std::u32string::npos;
  if (cierre_llave != std::u32string::npos) fin = cierre_llave;
  if (cierre_corchete != std::u32string::npos && (fin == std::u32string::npos || cierre_corchete > fin))
    fin = cierre_corchete;
  // In "Resultado: [1, 2] ok" the start is 11 and the end 16, so the 6 characters "[1, 2]" are
  // read.
  if (inicio != std::u32string::npos && fin != std::u32string::npos && inicio < fin) {
    auto parte = cargar(std::u32string_view(texto).substr(inicio, fin - inicio + 1));
    if (parte) return LecturaPegada{std::move(parte).valor(), true};
    // Of the second attempt's errors only this one is passed on; the rest give way to the first
    // error below.
    if (parte.error().tipo == ErrorJsonPegado::Tipo::SustitutoSuelto)
      return puro::falla(error_a_negocio(std::move(parte).error()));
  }
  // Line breaks before the error, plus one. Blank lines at the top were stripped earlier and are
  // not counted.
  const auto lineas = std::count(texto.begin(), texto.begin() + static_cast<std::ptrdiff_t>(primero.posicion), U'\n');
  return puro::falla(ErrorNegocio::Valor("El texto pegado no es JSON válido: " + primero.mensaje + " (línea " +
                                         std::to_string(lineas + 1) + ")"));
}

// Decimals turn into their text, so after this step 1.5 and "1.5" can no longer be told apart. The
// order of lists and of object keys is kept.
puro::ValorPy valor_pegado_a_py(const ValorPegado& v) {
  using puro::ValorPy;
  switch (v.tipo()) {
    case ValorPegado::Tipo::None: return ValorPy::None();
    case ValorPegado::Tipo::Bool: return ValorPy::Bool(std::get<bool>(v.dato));
    case ValorPegado::Tipo::Int: return ValorPy::Int(std::get<puro::Entero>(v.dato));
    case ValorPegado::Tipo::NumeroJSON: return ValorPy::Str(std::get<NumeroJson>(v.dato).texto);
    case ValorPegado::Tipo::Str: return ValorPy::Str(std::get<std::string>(v.dato));
    case ValorPegado::Tipo::List: {
      puro::ListaPy l;
      for (const ValorPegado& e : std::get<std::vector<ValorPegado>>(v.dato)) l.push_back(valor_pegado_a_py(e));
      return ValorPy::List(std::move(l));
    }
    case ValorPegado::Tipo::Dict: {
      puro::DictPy d;
      for (const EntradaPegada& e : std::get<std::vector<EntradaPegada>>(v.dato))
        d.push_back({e.clave, valor_pegado_a_py(e.valor)});
      return ValorPy::Dict(std::move(d));
    }
  }
  return ValorPy::None();
}

}  // namespace nucleo::json_pegado
