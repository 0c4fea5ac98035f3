// Python's character classes (white space, printable, decimal digits) on
// every Unicode 16.0 character, the few text operations built on them, and
// the UTF-8 reading and writing every text operation of the system shares.
//
// A character is a code point: never a byte, a UTF-16 unit or a grapheme.
// Texts are UTF-8. Bytes that are not valid UTF-8 (a stray continuation, a
// truncated or overlong sequence, an encoded surrogate, a value past
// U+10FFFF) never make an operation fail: each such byte reads as one
// character U+FFFD of its own, marked invalid, and is kept as it is in any
// slice returned. Such a byte is neither white space nor a digit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace puro::pytexto {

// One character read from a text: its code point, how many bytes it takes,
// and whether those bytes were valid UTF-8 (when not, punto is U+FFFD and
// largo is 1).
struct Caracter {
  char32_t punto;
  std::size_t largo;
  bool valido;
};

inline constexpr char32_t kReemplazo = 0xFFFD;

// The character that starts at byte `pos`.
// REQUIRES: pos < texto.size().
Caracter decodificar(std::string_view texto, std::size_t pos);

// The character that ends just before byte `fin`, read so that walking a
// text backwards meets the same characters as walking it forwards.
// REQUIRES: 0 < fin <= texto.size().
Caracter decodificar_anterior(std::string_view texto, std::size_t fin);

// Appends c as UTF-8; a surrogate or a value past U+10FFFF appends U+FFFD.
void agregar_utf8(std::string& destino, char32_t c);

// Python's len() of a text: its number of characters.
std::size_t contar_caracteres(std::string_view texto);

// Python's str.isspace() of one character (29 code points).
bool es_espacio(char32_t c);

// The Unicode White_Space property (U+001C..U+001F are not in it, unlike
// str.isspace()).
bool es_white_space(char32_t c);
// The text without the White_Space characters at both ends.
std::string_view recortar_white_space(std::string_view t);

// Python's str.isalnum() of one character: a letter (categories Lu, Ll, Lt,
// Lm, Lo) or a character with a numeric value ("½" and "²" included).
bool es_alfanumerico(char32_t c);

// Whether c may continue a Unicode identifier (XID_Continue: "_", letters,
// digits, combining marks...).
bool continua_identificador(char32_t c);

// Python's str.isprintable() of one character, as repr uses it: U+0020 to
// U+007E below U+0080; from U+0080 on, everything except the categories Cc,
// Cf, Cs, Co, Cn, Zl, Zp and Zs.
bool es_imprimible(char32_t c);

// The value of a decimal digit (category Nd) as Python's int() reads it;
// none for anything else (superscripts and Roman numerals included).
std::optional<int> valor_de_digito(char32_t c);

// Python's str.strip() without arguments: the slice of `texto` without
// white space at either end (empty when the text is all white space).
std::string_view strip(std::string_view texto);

// Python's texto[:n]: the slice holding the first n characters, or the
// whole text when it has n or fewer.
std::string_view prefijo_caracteres(std::string_view texto, std::size_t n);

// Python's separador.join(partes).
std::string unir(const std::vector<std::string>& partes, std::string_view separador);

// The text with every "." removed.
std::string quitar_puntos(std::string_view texto);

}  // namespace puro::pytexto
