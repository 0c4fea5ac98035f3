/*
 * Computes a suggested minimum stock and a suggested supplier for one ingredient, each with the
 * figures behind it. propuesta_reposicion validates the number of days, gets its input from
 * datos_de_reposicion in one session, and does the rest in memory. Quantities stay integers in
 * base units, with exact fractions rounded by redondeado, and are converted to the ingredient's
 * unit only when placed in the answer.
 */
#include "caja/informes/reposicion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "caja/errores.h"
#include "caja/fracciones.h"
#include "caja/informes/compras.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/rutas/valores.h"
#include "nucleo/registros.h"
#include "puro/cantidades.h"

namespace caja::informes {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

constexpr std::string_view kSqlIngrediente =
    "SELECT id, nombre, unidad_medida, stock_minimo_base, id_proveedor_preferido FROM ingredientes WHERE id = ?";
// Sales are stored as negative movements, so the sign is turned to make consumption positive.
// COALESCE gives 0 instead of NULL when nothing was sold.
constexpr std::string_view kSqlConsumo =
    "SELECT COALESCE(SUM(-cantidad_base), 0) FROM movimientos_inventario WHERE id_ingrediente = ? AND tipo = 'venta' "
    "AND fecha >= datetime('now', ?)";
// Looks at movements of every type with no date limit, and gives a fractional number of days. MIN
// over no rows is NULL, which makes the whole result NULL.
constexpr std::string_view kSqlAntiguedad =
    "SELECT julianday('now') - julianday(MIN(fecha)) FROM movimientos_inventario WHERE id_ingrediente = ?";
// The LEFT JOIN keeps purchases without a supplier, which the coverage figures need. An ingredient
// on two lines of one purchase gives two rows.
constexpr std::string_view kSqlCompras =
    "SELECT c.id_proveedor, p.nombre AS proveedor, c.fecha_compra FROM detalle_compras dc JOIN compras c ON c.id = "
    "dc.id_compra LEFT JOIN proveedores p ON p.id = c.id_proveedor WHERE dc.id_ingrediente = ? ORDER BY "
    "c.fecha_compra DESC, c.id DESC";

const std::string kMotivoSinVentas =
    "sin ventas registradas en los últimos " + std::to_string(kDiasDeConsumo) + " días";

// The days the consumption is spread over: the history's age rounded up,
// from 1 to 30; 30 without any movement.
int64_t dias_observados(const ValorSql& antiguedad) {
  // An age of 3.2 days counts as 4, 0.1 as 1 and 45.7 as 30. The lower limit of 1 also keeps the
  // later divisions away from zero.
  double edad = 0;
  if (const int64_t* n = antiguedad.si_entero()) edad = static_cast<double>(*n);
  else if (const double* x = antiguedad.si_real()) edad = *x;
  else return kDiasDeConsumo;
  // NaN would pass through the clamp unchanged, and converting it to an integer is undefined.
  if (std::isnan(edad)) return kDiasDeConsumo;
  double techo = std::trunc(edad);
  if (techo < edad) techo += 1;
  return static_cast<int64_t>(std::clamp(techo, 1.0, static_cast<double>(kDiasDeConsumo)));
}

// The nearest integer of n/d (halves away from zero) as 64 bits.
Res<int64_t> redondeado(const puro::Entero& n, const puro::Entero& d) {
  const auto r = puro::a_i64(puro::cantidades::redondear_fraccion(PROBAR(nueva_fraccion(n, d))));
  if (!r) return puro::falla(ErrorNegocio::FueraDeRango());
  return *r;
}

}  // namespace

Res<std::optional<DatosDeReposicion>> datos_de_reposicion(const std::filesystem::path& ruta_bd,
                                                          int64_t id_ingrediente) {
  const ValorSql id[] = {ValorSql::entero(id_ingrediente)};
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<std::optional<DatosDeReposicion>> {
    auto fila = PROBAR(py::consultar_una_fila(c.conexion, kSqlIngrediente, id));
    // An unknown ingredient ends the session's work here, before the other three queries; the
    // empty optional tells it apart from an error.
    if (!fila) return std::optional<DatosDeReposicion>();
    DatosDeReposicion d{};
    d.ingrediente = std::move(*fila);
    // The window is bound as the SQLite modifier "-30 days", so it follows kDiasDeConsumo together
    // with the text of kMotivoSinVentas.
    const ValorSql consumo[] = {ValorSql::entero(id_ingrediente),
                                ValorSql::texto("-" + std::to_string(kDiasDeConsumo) + " days")};
    d.consumo = PROBAR(py::consultar_escalar(c.conexion, kSqlConsumo, consumo));
    d.antiguedad = PROBAR(py::consultar_escalar(c.conexion, kSqlAntiguedad, id));
    d.compras = PROBAR(py::consultar_todas_las_filas(c.conexion, kSqlCompras, id));
    return std::optional(std::move(d));
  });
}

Res<std::optional<ValorRespuesta>> propuesta_reposicion(const std::filesystem::path& ruta_bd, int64_t id_ingrediente,
                                                        int64_t dias_reposicion) {
  if (dias_reposicion < 1)
    return puro::falla(ErrorNegocio::Valor("Los días de reposición tienen que ser positivos"));
  auto datos = PROBAR(datos_de_reposicion(ruta_bd, id_ingrediente));
  if (!datos) return std::optional<ValorRespuesta>();
  FilaPy& ingrediente = datos->ingrediente;

  const int64_t* leido = datos->consumo.si_entero();
  const int64_t consumo = leido ? *leido : 0;
  const int64_t dias = dias_observados(datos->antiguedad);
  const std::string unidad = py::celda_a_str(ingrediente.celda("unidad_medida"));
  auto buscada = puro::cantidades::buscar_unidad(unidad);
  if (!buscada) return puro::falla(convertir_error_cantidad(std::move(buscada).error()));
  const puro::cantidades::UnidadMedida& u = **buscada;
  // The smallest amount the unit can show, in base units: a factor of 1000 with no decimals gives
  // 1000, with three decimals 1. It relies on the factor being divisible by that power of ten.
  int64_t paso = u.factor;
  for (uint32_t i = 0; i < u.decimales; ++i) paso /= 10;
  const auto en_unidad = [&](int64_t base) { return py::cantidad_base_en_unidad(base, unidad); };

  // Starts as the answer for no sales, a null proposal with its reason; the block below replaces
  // both, so exactly one of them is null.
  ValorRespuesta propuesta = ValorRespuesta::nulo();
  ValorRespuesta motivo = ValorRespuesta::texto(kMotivoSinVentas);
  if (consumo >= 1) {
    // Whole purchase steps: milligrams for kg, whole pieces for unidad.
    const int64_t pasos = PROBAR(redondeado(puro::Entero(consumo) * dias_reposicion, puro::Entero(dias) * paso));
    // A count of steps that fits in 64 bits may no longer fit once multiplied by the step, so it
    // is checked again.
    const auto base = puro::a_i64(puro::Entero(pasos) * paso);
    if (!base) return puro::falla(ErrorNegocio::FueraDeRango());
    propuesta = ValorRespuesta::calculado(PROBAR(en_unidad(*base)));
    motivo = ValorRespuesta::nulo();
  }
  // Rounded to base units, not purchase steps: 4500 over 10 days is 450. It is only shown; the
  // proposal does not use it, so its rounding is not multiplied by the days.
  const int64_t diario = PROBAR(redondeado(puro::Entero(consumo), puro::Entero(dias)));
  ValorRespuesta stock_minimo = ValorRespuesta::dict(
      {{"actual", ValorRespuesta::calculado(PROBAR(en_unidad(py::fila_entero(ingrediente, "stock_minimo_base"))))},
       {"propuesta", std::move(propuesta)},
       {"base", ValorRespuesta::texto("consumo teórico: explosión de receta de las ventas (D38), no consumo real")},
       {"consumo_teorico_total", ValorRespuesta::calculado(PROBAR(en_unidad(consumo)))},
       {"dias_observados", rutas::valor_entero(dias)},
       {"consumo_teorico_diario", ValorRespuesta::calculado(PROBAR(en_unidad(diario)))},
       {"dias_reposicion", rutas::valor_entero(dias_reposicion)},
       {"motivo", std::move(motivo)}});

  const std::vector<FilaPy>& compras = datos->compras;
  const auto con_proveedor = [](const FilaPy& f) { return f.celda("id_proveedor").tipo() != ValorSql::Tipo::Null; };
  // Rows come newest first, so the first with a supplier is the latest purchase that named one,
  // even if newer ones did not.
  const auto primera = std::find_if(compras.begin(), compras.end(), con_proveedor);
  ValorRespuesta propuesto = ValorRespuesta::nulo();
  if (primera != compras.end())
    propuesto = ValorRespuesta::dict({{"id_proveedor", py::celda_a_valor_respuesta(primera->celda("id_proveedor"))},
                                      {"proveedor", py::celda_a_valor_respuesta(primera->celda("proveedor"))},
                                      {"fecha_compra", py::celda_a_valor_respuesta(primera->celda("fecha_compra"))}});
  const auto n = static_cast<int64_t>(compras.size());
  const auto n_con = static_cast<int64_t>(std::count_if(compras.begin(), compras.end(), con_proveedor));
  // If the newest of two rows has no supplier and the older has one, the older one's is proposed,
  // compras is 2, compras_con_proveedor is 1 and ultima_compra_con_proveedor is false. The empty
  // check must precede front().
  ValorRespuesta proveedor = ValorRespuesta::dict(
      {{"actual", py::celda_a_valor_respuesta(ingrediente.celda("id_proveedor_preferido"))},
       {"base", ValorRespuesta::texto("el proveedor de la última compra con proveedor (no el más frecuente)")},
       {"propuesta", std::move(propuesto)},
       {"compras", rutas::valor_entero(n)},
       {"compras_con_proveedor", rutas::valor_entero(n_con)},
       {"cobertura", ValorRespuesta::texto(texto_cobertura_de_compras(n, n_con))},
       {"ultima_compra_con_proveedor", ValorRespuesta::booleano(!compras.empty() && con_proveedor(compras.front()))}});

  return std::optional(ValorRespuesta::dict({{"id_ingrediente", py::celda_a_valor_respuesta(ingrediente.celda("id"))},
                                             {"nombre", py::celda_a_valor_respuesta(ingrediente.celda("nombre"))},
                                             {"unidad", py::celda_a_valor_respuesta(ingrediente.celda("unidad_medida"))},
                                             {"stock_minimo", std::move(stock_minimo)},
                                             {"proveedor", std::move(proveedor)}}));
}

}  // namespace caja::informes
