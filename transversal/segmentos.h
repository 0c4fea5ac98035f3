// The segments of a URL path or route pattern, as the route matchers read
// them: pieces between "/", empty ones kept ("/a/" is "", "a", "").
#pragma once

#include <cstddef>
#include <string_view>

namespace transversal::segmentos {

// The piece of `texto` that starts at `desde`; `desde` moves past it and its
// "/", and becomes npos after the last piece.
std::string_view siguiente(std::string_view texto, std::size_t& desde);

// How many pieces: one more than the slashes.
std::size_t contar(std::string_view texto);

// One or more ASCII digits and nothing else.
bool son_digitos(std::string_view texto);

}  // namespace transversal::segmentos
