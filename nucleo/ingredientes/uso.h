// Where an ingredient is used: the products whose recipes consume it,
// directly or through any chain of prepared items, and the kitchen or bar
// stations of those products.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace nucleo::ingredientes {

// The component a walk step matches in the recipe lines.
enum class Componente { Ingrediente, Subreceta };

inline constexpr int kProfundidadReceta = 200;

// Who owns a recipe line: a product, or else a prepared item (0 when that
// cell is no integer either).
struct DuenoLinea {
  std::optional<int64_t> producto;
  int64_t preparado = 0;
};

// The recipe lines read once, by the component they use, each list in the
// table's order: recetas has no index on its component columns, so reading
// it once per step of a walk would cost the whole table each time.
class UsosDeRecetas {
 public:
  static puro::Resultado<UsosDeRecetas, ErrorNegocio> leer(const Conexion& conexion);
  // The owners of the lines that use `id` as that component.
  const std::vector<DuenoLinea>& de(Componente columna, int64_t id) const;

 private:
  std::unordered_map<int64_t, std::vector<DuenoLinea>> por_ingrediente_, por_subreceta_;
};

// Appends to `productos` (each once, in first-found order) the products
// whose recipe lines use `id` as that component, and walks upwards from
// each prepared item that does. A prepared item already in `recorridos` is
// not walked again, which ends a stored cycle and keeps a prepared item
// shared by many paths from being walked once per path. Beyond 200 levels:
// Interno "ErrorProfundidadReceta: _productos_que_usan_ingrediente: pasó
// los 200 niveles derivando el ingrediente {id_raiz}".
// Start: Ingrediente, the ingredient's id, empty sets, depth 0.
puro::Resultado<puro::Nada, ErrorNegocio> productos_que_usan_ingrediente(const UsosDeRecetas& usos,
                                                                        Componente columna, int64_t id,
                                                                        std::unordered_set<int64_t>& recorridos,
                                                                        int profundidad,
                                                                        std::vector<int64_t>& productos,
                                                                        int64_t id_raiz);

// The two entries `estaciones` and `todas`: one {id, nombre_interno} per
// station of the products that use the ingredient, sorted by name, and
// todas false; an empty list and todas true when one of those products has
// no station. Two or more stations whose names are not all texts: Interno
// "TypeError: '<' not supported between instances".
puro::Resultado<ValorRespuesta::Dict, ErrorNegocio> estaciones_que_usan(const Conexion& conexion,
                                                                       const UsosDeRecetas& usos,
                                                                       int64_t id_ingrediente);

}  // namespace nucleo::ingredientes
