/*
 * Turns template text into a flat list of tokens in one pass from left to right. Line ends are
 * normalized first; then the reader alternates between plain text up to the next opening delimiter
 * and the inside of a tag or comment. The reading methods share a byte offset, a line counter and
 * a pending-trim flag: a method starts at the offset and, when it succeeds, leaves it just past
 * what it read. A failing method stores the error and returns false, and leer hands that error
 * back in place of the tokens.
 */
#include "jinja/lexico.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "puro/pytexto.h"

namespace jinja::lexico {
namespace {

bool es_digito(char c) { return c >= '0' && c <= '9'; }
bool es_letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// The text without white space (Python's isspace) at its start, or at its
// end: what a minus sign in a delimiter trims.
std::string_view sin_espacio_inicial(std::string_view s) {
  // The offset of the stripped view inside s tells how much to cut: "  a " gives "a ". When
  // nothing but space was there, no character is left to measure from, so the empty view is
  // returned as it is.
  std::string_view resto = puro::pytexto::strip(s);
  return resto.empty() ? resto : s.substr(static_cast<std::size_t>(resto.data() - s.data()));
}
std::string_view sin_espacio_final(std::string_view s) {
  std::string_view resto = puro::pytexto::strip(s);
  // The end is the offset of the kept part plus its length: 2 + 1 for "  a ", which gives "  a".
  return resto.empty() ? resto : s.substr(0, static_cast<std::size_t>(resto.data() - s.data()) + resto.size());
}

// Gives 0 to 15, or -1 for any other character, which decodificar reports as a truncated escape.
int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "\r\n" and "\r" become "\n"; then one final "\n" goes.
std::string normalizar(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      r.push_back('\n');
      // Skipping the second half of the pair keeps the line count right: "a\r\r\nb" becomes
      // "a\n\nb", two line ends and not three.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      r.push_back(s[i]);
    }
  }
  if (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

// Good for one run: leer moves the tokens or the error out of the object.
class Lector {
 public:
  explicit Lector(std::string fuente) : f_(std::move(fuente)) {}

  Resultado<std::vector<Token>> leer() {
    while (i_ < f_.size()) {
      std::size_t j = buscar_apertura(i_);
      bool menos = j != std::string::npos && j + 2 < f_.size() && f_[j + 2] == '-';
      std::string_view pedazo(f_.data() + i_, (j == std::string::npos ? f_.size() : j) - i_);
      std::size_t linea_datos = linea_;
      contar_lineas(pedazo);
      if (quitar_inicio_) {
        std::string_view antes = pedazo;
        pedazo = sin_espacio_inicial(pedazo);
        for (std::size_t k = 0; k < antes.size() - pedazo.size(); ++k) {
          if (antes[k] == '\n') ++linea_datos;
        }
        // The flag covers just the text right after the closing delimiter and is cleared even if
        // that text is empty, so "{{ a -}}{{ b }} c" keeps the space before c.
        quitar_inicio_ = false;
      }
      if (menos) pedazo = sin_espacio_final(pedazo);
      if (!pedazo.empty()) emitir(Clase::Datos, std::string(pedazo), linea_datos);
      if (j == std::string::npos) break;
      char tipo = f_[j + 1];
      // Steps over the minus as well, so "{{-1}}" trims the text before it and holds a plain 1,
      // not a sign and a 1.
      i_ = j + 2 + (menos ? 1 : 0);
      bool ok = tipo == '#' ? comentario() : etiqueta(tipo == '{');
      if (!ok) return std::move(error_);
    }
    emitir(Clase::Fin, {}, linea_);
    return std::move(tokens_);
  }

 private:
  std::size_t buscar_apertura(std::size_t desde) const {
    // A brace not followed by "{", "%" or "#" is plain text: for "{ {{ x" the result is 2.
    for (std::size_t k = f_.find('{', desde); k != std::string::npos; k = f_.find('{', k + 1)) {
      if (k + 1 < f_.size() && (f_[k + 1] == '{' || f_[k + 1] == '%' || f_[k + 1] == '#')) return k;
    }
    return std::string::npos;
  }

  void contar_lineas(std::string_view s) {
    for (char c : s) {
      if (c == '\n') ++linea_;
    }
  }

  void emitir(Clase c, std::string texto, std::size_t linea) {
    Token t;
    t.clase = c;
    t.texto = std::move(texto);
    t.linea = linea;
    tokens_.push_back(std::move(t));
  }

  bool fallar(std::string detalle) {
    error_ = error(TipoError::Sintaxis, std::move(detalle));
    error_.linea = linea_;
    return false;
  }

  bool comentario() {
    std::size_t fin = f_.find("#}", i_);
    if (fin == std::string::npos) return fallar("missing end of comment tag");
    // With "{#-#}" leer has already consumed the minus, so fin equals i_ and the same character
    // does not count again as a trim on the right.
    quitar_inicio_ = fin > i_ && f_[fin - 1] == '-';
    contar_lineas(std::string_view(f_).substr(i_, fin - i_));
    i_ = fin + 2;
    return true;
  }

  bool etiqueta(bool variable) {
    emitir(variable ? Clase::AbreVariable : Clase::AbreBloque, {}, linea_);
    std::string_view cierre = variable ? "}}" : "%}";
    for (;;) {
      // Closing delimiters are looked for just between tokens. texto() consumes a literal whole,
      // so "}}" inside quotes does not end the tag.
      saltar_espacios();
      if (i_ >= f_.size()) return fallar("unexpected end of template");
      std::string_view resto(f_.data() + i_, f_.size() - i_);
      // Must come before the operators: "-" is one too, and "a -}}" would otherwise yield a minus
      // token.
      if (resto.size() >= 3 && resto[0] == '-' && resto.substr(1, 2) == cierre) {
        quitar_inicio_ = true;
        i_ += 3;
        break;
      }
      if (resto.substr(0, 2) == cierre) {
        i_ += 2;
        break;
      }
      char c = resto[0];
      bool ok;
      if (es_letra(c)) {
        ok = nombre();
      } else if (es_digito(c)) {
        ok = numero();
      } else if (c == '\'' || c == '"') {
        ok = texto();
      } else {
        ok = operador();
      }
      if (!ok) return false;
    }
    emitir(variable ? Clase::CierraVariable : Clase::CierraBloque, {}, linea_);
    return true;
  }

  void saltar_espacios() {
    while (i_ < f_.size()) {
      puro::pytexto::Caracter c = puro::pytexto::decodificar(f_, i_);
      // Whole characters are decoded so that spaces outside ASCII are skipped too. An invalid byte
      // stops the loop and ends up in operador(), which refuses it.
      if (!c.valido || !puro::pytexto::es_espacio(c.punto)) return;
      if (c.punto == '\n') ++linea_;
      i_ += c.largo;
    }
  }

  bool nombre() {
    std::size_t j = i_;
    while (j < f_.size() && (es_letra(f_[j]) || es_digito(f_[j]))) ++j;
    emitir(Clase::Nombre, f_.substr(i_, j - i_), linea_);
    i_ = j;
    return true;
  }

  // Digits in groups joined by single underscores ("1_000"); the end, or
  // `desde` when there is no digit there.
  std::size_t digitos(std::size_t desde) const {
    std::size_t j = desde;
    while (j < f_.size() && es_digito(f_[j])) ++j;
    if (j == desde) return desde;
    // An underscore counts only with a digit after it: "1_000" ends at 5, while "1__0" and "1_"
    // end at 1 and leave the rest to be read as a name.
    while (j + 1 < f_.size() && f_[j] == '_' && es_digito(f_[j + 1])) {
      j += 1;
      while (j < f_.size() && es_digito(f_[j])) ++j;
    }
    return j;
  }

  std::size_t exponente(std::size_t desde) const {
    if (desde >= f_.size() || (f_[desde] != 'e' && f_[desde] != 'E')) return desde;
    std::size_t k = desde + 1;
    if (k < f_.size() && (f_[k] == '+' || f_[k] == '-')) ++k;
    std::size_t fin = digitos(k);
    // Without digits the "e" is not part of the number, so "1e+" stays an integer followed by
    // other tokens.
    return fin == k ? desde : fin;
  }

  bool numero() {
    // A float never starts right after a dot: "x.1.5" is not x . 1.5.
    bool tras_punto = i_ > 0 && f_[i_ - 1] == '.';
    std::size_t entera = digitos(i_);
    // fin staying at i_ means "not a float". For "1.5" entera is 1 and fin becomes 3; for "1e5"
    // the exponent alone moves fin to 3; for "12" or "1.x" nothing moves and the integer branch
    // below runs.
    std::size_t fin = i_;
    if (!tras_punto) {
      std::size_t tras = entera;
      if (tras + 1 < f_.size() && f_[tras] == '.' && es_digito(f_[tras + 1])) tras = digitos(tras + 1);
      std::size_t con_exp = exponente(tras);
      if (tras != entera || con_exp != tras) fin = con_exp;
    }
    if (fin != i_) {
      std::string limpio;
      // from_chars does not know digit separators, so it gets a copy without them.
      for (std::size_t k = i_; k < fin; ++k) {
        if (f_[k] != '_') limpio.push_back(f_[k]);
      }
      double d = 0;
      auto r = std::from_chars(limpio.data(), limpio.data() + limpio.size(), d);
      if (r.ec == std::errc::result_out_of_range) {
        // Python reads an overflowing literal as infinity and an underflowing one as zero.
        std::size_t e = limpio.find_first_of("eE");
        bool exponente_negativo = e != std::string::npos && e + 1 < limpio.size() && limpio[e + 1] == '-';
        d = exponente_negativo ? 0.0 : std::numeric_limits<double>::infinity();
      }
      Token t;
      t.flotante = d;
      return emitir_numero(Clase::Flotante, std::move(t), fin);
    }
    // Integers: no leading zeros except for zero itself ("00" is zero).
    if (f_[i_] == '0') {
      // Takes zeros only, so "012" becomes two tokens, 0 and 12, which the parser then refuses.
      fin = i_ + 1;
      while (fin + 1 < f_.size() && f_[fin] == '_' && f_[fin + 1] == '0') fin += 2;
      while (fin < f_.size() && f_[fin] == '0') ++fin;
    } else {
      fin = entera;
    }
    Entero v = 0;
    // All bits but the top one: 2^127 - 1.
    constexpr Entero kMaximo = ~(static_cast<Entero>(1) << 127);
    for (std::size_t k = i_; k < fin; ++k) {
      if (f_[k] == '_') continue;
      int d = f_[k] - '0';
      // Tested before multiplying, so v never overflows. With a maximum of 127, v = 12 and d = 8
      // would be refused, as (127 - 8) / 10 is 11, while d = 7 would pass.
      if (v > (kMaximo - d) / 10) return fallar("integer literal too large");
      v = v * 10 + d;
    }
    Token t;
    t.entero = v;
    return emitir_numero(Clase::Entero, std::move(t), fin);
  }

  bool emitir_numero(Clase c, Token t, std::size_t fin) {
    t.clase = c;
    t.texto = f_.substr(i_, fin - i_);
    t.linea = linea_;
    tokens_.push_back(std::move(t));
    i_ = fin;
    return true;
  }

  bool texto() {
    char comilla = f_[i_];
    // An escaped character is jumped over with its backslash, so an escaped quote does not close
    // the literal. A backslash at the very end takes j past the text, which the test below covers
    // with >=.
    std::size_t j = i_ + 1;
    while (j < f_.size() && f_[j] != comilla) j += f_[j] == '\\' ? 2 : 1;
    if (j >= f_.size()) return fallar("unterminated string");
    std::string_view cuerpo(f_.data() + i_ + 1, j - i_ - 1);
    // The token carries the line where the literal opens, while an error in its escapes is
    // reported on the line where it closes, since linea_ has moved on by then.
    std::size_t linea = linea_;
    contar_lineas(cuerpo);
    std::string valor;
    if (!decodificar(cuerpo, valor)) return false;
    emitir(Clase::Texto, std::move(valor), linea);
    i_ = j + 1;
    return true;
  }

  // The escapes of a Python string literal.
  bool decodificar(std::string_view s, std::string& r) {
    for (std::size_t k = 0; k < s.size(); ++k) {
      if (s[k] != '\\' || k + 1 >= s.size()) {
        r.push_back(s[k]);
        continue;
      }
      char e = s[++k];
      switch (e) {
        case '\n': break;
        case '\\': r.push_back('\\'); break;
        case '\'': r.push_back('\''); break;
        case '"': r.push_back('"'); break;
        case 'a': r.push_back('\a'); break;
        case 'b': r.push_back('\b'); break;
        case 'f': r.push_back('\f'); break;
        case 'n': r.push_back('\n'); break;
        case 'r': r.push_back('\r'); break;
        case 't': r.push_back('\t'); break;
        case 'v': r.push_back('\v'); break;
        case 'x':
        case 'u':
        case 'U': {
          std::size_t cifras = e == 'x' ? 2 : e == 'u' ? 4 : 8;
          // k is on the letter and needs that many characters after it. In "\x41" k is 1 and 1 + 2
          // is below the size 4; the digits then give 4 * 16 + 1 = 65, "A".
          if (k + cifras >= s.size()) return fallar("truncated \\" + std::string(1, e) + " escape");
          char32_t c = 0;
          for (std::size_t d = 1; d <= cifras; ++d) {
            int h = valor_hex(s[k + d]);
            if (h < 0) return fallar("truncated \\" + std::string(1, e) + " escape");
            c = c * 16 + static_cast<char32_t>(h);
          }
          // Surrogates and values past the last code point have no UTF-8 form.
          if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return fallar("invalid escape in string");
          puro::pytexto::agregar_utf8(r, c);
          k += cifras;
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            char32_t c = static_cast<char32_t>(e - '0');
            // At most three octal digits in all: "\101" is 65, and a fourth digit is ordinary
            // text.
            for (int d = 0; d < 2 && k + 1 < s.size() && s[k + 1] >= '0' && s[k + 1] <= '7'; ++d) {
              c = c * 8 + static_cast<char32_t>(s[++k] - '0');
            }
            puro::pytexto::agregar_utf8(r, c);
          } else if (e == 'N') {
            return fallar("\\N escapes are not supported");
          } else {
            // Python keeps an unknown escape as written.
            r.push_back('\\');
            r.push_back(e);
          }
      }
    }
    return true;
  }

  bool operador() {
    std::string_view resto(f_.data() + i_, f_.size() - i_);
    // Pairs go first, or "==" would come out as two "=" tokens.
    for (std::string_view op : {"==", "!="}) {
      if (resto.substr(0, 2) == op) {
        emitir(Clase::Operador, std::string(op), linea_);
        i_ += 2;
        return true;
      }
    }
    char c = resto[0];
    if (std::string_view("<>()[],.|=+-").find(c) != std::string_view::npos) {
      emitir(Clase::Operador, std::string(1, c), linea_);
      i_ += 1;
      return true;
    }
    // The full length of the character keeps the message from cutting a multi-byte one in half.
    std::size_t largo = puro::pytexto::decodificar(f_, i_).largo;
    return fallar("unexpected char '" + f_.substr(i_, largo) + "'");
  }

  std::string f_;
  // Byte offset in f_ of the next unread character; linea_ is the line it stands on, counted from
  // 1.
  std::size_t i_ = 0;
  std::size_t linea_ = 1;
  // Set by a closing delimiter with a minus, used up by the next piece of text in leer.
  bool quitar_inicio_ = false;
  std::vector<Token> tokens_;
  Error error_;
};

}  // namespace

Resultado<std::vector<Token>> tokenizar(std::string_view fuente) { return Lector(normalizar(fuente)).leer(); }

std::string describir(const Token& t) {
  switch (t.clase) {
    case Clase::Datos: return "template data";
    case Clase::AbreVariable: return "begin of print statement";
    case Clase::CierraVariable: return "end of print statement";
    case Clase::AbreBloque: return "begin of statement block";
    case Clase::CierraBloque: return "end of statement block";
    case Clase::Nombre:
    case Clase::Operador: return "'" + t.texto + "'";
    case Clase::Texto: return "string";
    case Clase::Entero: return "integer";
    case Clase::Flotante: return "float";
    case Clase::Fin: return "end of template";
  }
  return "token";
}

}  // namespace jinja::lexico
