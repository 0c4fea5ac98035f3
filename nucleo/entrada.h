// The reader of JSON request bodies and of the JSON documents the system
// stores as text: Python's json.loads on raw bytes (the encoding guessed
// from the first bytes, NaN and the infinities accepted, integers of any
// size up to 4300 digits, the last value of a repeated key at the place of
// the first), except that lone surrogates make a document unreadable. A
// failure is never explained: the bytes read as nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo {

// The one JSON document the bytes hold, or nothing.
std::optional<puro::ValorPy> leer_json(std::string_view bytes);

// An integer field of a body as a 64-bit integer, or the field's message:
// "{campo} está fuera de rango (recibido {repr})" for an Int beyond 64
// bits, "{campo} tiene que ser un número entero (recibido {repr})" for any
// other kind (True and 3.0 included).
puro::Resultado<int64_t, std::string> a_entero(const puro::ValorPy& valor, std::string_view campo);

namespace entrada {

// The decoded text and a position in it, in code points.
struct Cursor {
  const std::u32string& texto;
  size_t pos = 0;
};

// The value at the cursor (depth 0 at the top; above 900 fails), the cursor
// moved past it.
std::optional<puro::ValorPy> leer_valor(Cursor& c, int profundidad);
// REQUIRES: the cursor is just after an opening double quote.
std::optional<std::string> leer_cadena(Cursor& c);
std::optional<uint32_t> leer_hex4(Cursor& c);
// Whether the text at the cursor spells the literal (ASCII), exactly.
bool coincide_literal(const Cursor& c, std::string_view literal);

std::optional<std::u32string> decodificar_utf8(std::string_view bytes);
std::optional<std::u32string> decodificar_utf16(std::string_view bytes, bool big_endian);
std::optional<std::u32string> decodificar_utf32(std::string_view bytes, bool big_endian);
// REQUIRES: bytes.size() % 4 == 0.
std::optional<std::u32string> texto_de_utf32(std::string_view bytes, bool big_endian);

}  // namespace entrada
}  // namespace nucleo
