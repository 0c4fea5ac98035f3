/*
 * Finds embedded files by binary search in a constant table, handing out views of its bytes
 * without copying them.
 */
#include "servidor/recursos.h"

#include <algorithm>
#include <tuple>

namespace servidor::recursos {
namespace generados {
extern const Recurso tabla[];
extern const unsigned long cantidad;
}  // namespace generados

std::span<const Recurso> todos() { return {generados::tabla, generados::cantidad}; }

std::optional<std::string_view> buscar(std::string_view arbol, std::string_view nombre) {
  auto t = todos();
  // Needs the table sorted by this same pair. For an absent name the search stops at a neighbour
  // or the end, hence the equality check.
  auto it = std::lower_bound(t.begin(), t.end(), std::tie(arbol, nombre),
                             [](const Recurso& r, const auto& clave) {
                               return std::tie(r.arbol, r.nombre) < clave;
                             });
  if (it == t.end() || it->arbol != arbol || it->nombre != nombre) return std::nullopt;
  return it->bytes;
}

}  // namespace servidor::recursos
