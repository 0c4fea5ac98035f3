// The JSON text of API answers: what Python's json.dumps gives with sorted
// keys, ASCII-only output, the separators "," and ":" and NaN refused.
// Exact numbers (hundredths, ratios) are written as the float Python would
// have computed from them. Every character written is ASCII.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/valor_respuesta.h"

namespace nucleo {

// Appends the JSON text of `v`. Fails (false) only for a non-finite
// Calculado or a Racional whose quotient is not a finite float, at any
// depth; the buffer then holds a partial text that callers drop. A single
// number is appended whole or not at all.
[[nodiscard]] bool escribir_json(std::string& destino, const ValorRespuesta& v);

// The JSON text of `v` followed by one line feed, or nothing on failure.
std::optional<std::string> serializar_json(const ValorRespuesta& v);

// Python's repr of the float n / 100, for every n: 150 gives 1.5, 100 gives
// 1.0, -5 gives -0.05.
std::string texto_centesimos(int64_t n);

enum class Escapes {
  Ascii,  // every character outside U+0020..U+007E escaped (ensure_ascii)
  Utf8,   // only the quote, the backslash and U+0000..U+001F escaped
};

// Appends `texto` as a JSON string, quotes included. With Ascii escapes a
// character beyond U+FFFF becomes a surrogate pair of \u escapes. Bytes that
// are not UTF-8 are written as U+FFFD. Never fails.
void escribir_texto_json(std::string& destino, std::string_view texto, Escapes escapes = Escapes::Ascii);

}  // namespace nucleo
