// The material cost of a recipe at the ingredients' current average cost,
// line by line; sub-preparations are costed recursively along the path of
// prepared items above them, which is what stops a stored cycle. Waste
// never enters a cost.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The rows of `sql` (those five columns, the owner id as its parameter);
// a cell of another type is Interno and no partial list comes back.
// REQUIRES: `sql` is a constant of the program.
puro::Resultado<std::vector<LineaRecetaLeidaBd>, ErrorNegocio> leer_lineas_receta(const Conexion& conexion,
                                                                                 std::string_view sql, int64_t id);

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

puro::Resultado<CostoReceta, ErrorNegocio> costear_lineas_receta(const Conexion& conexion,
                                                                const std::vector<LineaRecetaLeidaBd>& lineas,
                                                                std::string_view unidad_dueno,
                                                                const std::vector<int64_t>& camino);

// The lines the prepared item owns, per one unit of `unidad`.
puro::Resultado<CostoReceta, ErrorNegocio> costo_receta_preparado(const Conexion& conexion, int64_t id_preparado,
                                                                 std::string_view unidad,
                                                                 const std::vector<int64_t>& camino);

}  // namespace nucleo::inventario
