// The material cost of a recipe at the ingredients' current average cost,
// line by line; sub-preparations are costed recursively along the path of
// prepared items above them, which is what stops a stored cycle. Waste
// never enters a cost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace nucleo::inventario {

// One recipe line as costing and explosion read it.
struct LineaRecetaLeidaBd {
  std::optional<int64_t> id_ingrediente;
  std::optional<int64_t> id_subreceta;
  int64_t cantidad_base;
  int64_t por_base;
  int64_t merma_puntos_basicos;
};

// The rows of `sql` (those five columns, the owner id as its parameter),
// through the connection's statement cache: orders read a recipe per line.
// A cell of another type is Interno and no partial list comes back.
// REQUIRES: `sql` is a constant of the program.
puro::Resultado<std::vector<LineaRecetaLeidaBd>, ErrorNegocio> leer_lineas_receta(Conexion& conexion,
                                                                                 std::string_view sql, int64_t id);

// The product's recipe lines in id order.
puro::Resultado<std::vector<LineaRecetaLeidaBd>, ErrorNegocio> leer_lineas_de_producto(Conexion& conexion,
                                                                                      int64_t id_producto);

struct DetalleCostoLinea {
  std::string nombre;
  std::string unidad;
  std::string tipo;  // "ingrediente" or "preparado"
  double cantidad;   // per display unit of the owner, in the component's display unit
  double costo_unitario;
  double subtotal;
};

struct CostoReceta {
  double costo = 0.0;
  std::vector<DetalleCostoLinea> detalle;
};

// What one walk has costed already: each prepared item met, with its name,
// unit and the cost of one unit of it, so that a sub-preparation shared by
// many lines or branches is costed once. One is kept only once costed
// whole, and then no cycle can be reached from it: costing it again along
// another path would give the same cost and refuse nothing.
struct CostoConocido {
  std::string nombre;
  std::string unidad;
  double costo;
};
using CostosDelRecorrido = std::unordered_map<int64_t, CostoConocido>;

puro::Resultado<CostoReceta, ErrorNegocio> costear_lineas_receta(Conexion& conexion,
                                                                const std::vector<LineaRecetaLeidaBd>& lineas,
                                                                std::string_view unidad_dueno,
                                                                const std::vector<int64_t>& camino,
                                                                CostosDelRecorrido& costeados);

// The lines the prepared item owns, per one unit of `unidad`.
puro::Resultado<CostoReceta, ErrorNegocio> costo_receta_preparado(Conexion& conexion, int64_t id_preparado,
                                                                 std::string_view unidad,
                                                                 const std::vector<int64_t>& camino,
                                                                 CostosDelRecorrido& costeados);

// The material cost of one unit sold of the product (one kg when it is sold
// by weight), rounded to 2 decimals, each line's costo_unitario to 4 and
// subtotal to 2. A product without lines costs 0.0. "El producto {} no
// existe".
// On the caller's session: what orders use, costing every line inside
// their write lock without a connection of their own. It reads and writes
// nothing an order changes, so it answers as the other form would.
puro::Resultado<CostoReceta, ErrorNegocio> costo_receta_producto(Conexion& conexion, int64_t id_producto);
// On a connection of its own.
puro::Resultado<CostoReceta, ErrorNegocio> costo_receta_producto(const std::filesystem::path& ruta,
                                                                int64_t id_producto);

}  // namespace nucleo::inventario
