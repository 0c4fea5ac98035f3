/*
 * Splits text on slashes without copying; the caller's offset holds all the state between calls.
 */
#include "transversal/segmentos.h"

#include <algorithm>

namespace transversal::segmentos {

std::string_view siguiente(std::string_view texto, std::size_t& desde) {
  const std::size_t fin = texto.find('/', desde);
  // `desde` must not be npos on entry, or substr throws std::out_of_range.
  const std::string_view r = fin == std::string_view::npos ? texto.substr(desde) : texto.substr(desde, fin - desde);
  // After a final slash this equals texto.size(), so one more call yields the empty last piece.
  desde = fin == std::string_view::npos ? std::string_view::npos : fin + 1;
  return r;
}

std::size_t contar(std::string_view texto) {
  return static_cast<std::size_t>(std::count(texto.begin(), texto.end(), '/')) + 1;
}

bool son_digitos(std::string_view texto) {
  return !texto.empty() && std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace transversal::segmentos
