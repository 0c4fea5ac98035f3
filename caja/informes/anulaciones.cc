/*
 * Builds the cancellations report in two passes. The first reads the period's cancelled lines in
 * order of cancellation and adds each to the group of its person, dish and unit. The second turns
 * the groups into answer dicts, rounding only then, and the result is sorted by amount. An error
 * in the period, the query, the sum of quantities or the unit conversion ends the whole report.
 */
#include "caja/informes/anulaciones.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caja/contabilidad/cierre.h"
#include "caja/informes/valores.h"
#include "caja/ordenes.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/rutas/valores.h"
#include "puro/pytexto.h"

namespace caja::informes {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::pytexto::unir;

// The two placeholders bound the period, its end excluded. The LEFT JOINs keep lines with no
// canceller or approved proposal. The ORDER BY also fixes the order in which groups are created
// and reasons listed.
constexpr std::string_view kSqlAnuladas =
    "SELECT dp.id_producto, p.nombre_plato AS producto, dp.cantidad_base, dp.vendido_por, dp.notas, "
    "monto_linea(dp.cantidad_base, dp.vendido_por, COALESCE(dp.precio_lista, dp.precio_cobrado)) AS monto, "
    "COALESCE(dp.id_usuario_cancela, sc.id_usuario) AS id_usuario, COALESCE(uc.nombre, up.nombre) AS actor, "
    "sc.motivo AS motivo_propuesta FROM detalle_pedido dp JOIN productos p ON p.id = dp.id_producto LEFT JOIN "
    "solicitudes_cancelacion sc ON sc.id_detalle = dp.id AND sc.estado = 'aprobada' LEFT JOIN usuarios uc ON uc.id = "
    "dp.id_usuario_cancela LEFT JOIN usuarios up ON up.id = sc.id_usuario WHERE dp.estado_linea = 'cancelado' AND "
    "dp.fecha_cancela >= ? AND dp.fecha_cancela < ? ORDER BY dp.fecha_cancela";

// The cells and vendido_por come from the group's first line; the rest accumulates. monto stays
// unrounded while adding, and motivos holds distinct, non-empty texts in order of appearance.
struct Grupo {
  ValorSql id_usuario, id_producto, producto, actor;
  std::string vendido_por;
  int64_t lineas = 0;
  int64_t cantidad_base = 0;
  double monto = 0.0;
  std::vector<std::string> motivos;
};

}  // namespace

Res<ValorRespuesta> reporte_anulaciones(const std::filesystem::path& ruta_bd, int64_t dias,
                                        std::optional<puro::tiempo::Fecha> desde,
                                        std::optional<puro::tiempo::Fecha> hasta) {
  const auto rango = PROBAR(periodo_de_metrica({dias, desde, hasta}, dias));
  const auto filas = PROBAR(filas_del_periodo(ruta_bd, rango, kSqlAnuladas));

  GruposPorClave<Grupo> por_clave;
  for (const FilaPy& f : filas) {
    std::optional<std::string> motivo;
    // A Null or empty proposal reason falls back to the note; one made of blanks counts as given
    // and wins.
    if (const ValorSql& propuesta = f.celda("motivo_propuesta"); nucleo::celda_verdadera(propuesta))
      motivo = py::celda_a_str(propuesta);
    else
      motivo = contabilidad::cierre::motivo_tras_cancelado(f.celda("notas"));

    // The names are not part of the key, so a group shows the producto and actor of its first
    // line.
    const std::string clave =
        clave_de_celdas({&f.celda("id_usuario"), &f.celda("id_producto"), &f.celda("vendido_por")});
    Grupo& g = por_clave.buscar_o_crear(clave, [&] {
      const ValorSql& actor = f.celda("actor");
      return Grupo{f.celda("id_usuario"), f.celda("id_producto"), f.celda("producto"),
                   nucleo::celda_verdadera(actor) ? actor : ValorSql::texto("Sin actor"),
                   py::celda_a_str(f.celda("vendido_por")), 0, 0, 0.0, {}};
    });
    ++g.lineas;
    // A cell that is not Int adds nothing to the quantity, though the line is still counted. The
    // sum is checked because signed overflow is undefined in C++.
    if (const int64_t* base = f.celda("cantidad_base").si_entero())
      if (__builtin_add_overflow(g.cantidad_base, *base, &g.cantidad_base))
        return puro::falla(ErrorNegocio::FueraDeRango());
    g.monto += py::numero_a_float(celda_a_numero(f.celda("monto")));
    if (motivo && !motivo->empty() && std::find(g.motivos.begin(), g.motivos.end(), *motivo) == g.motivos.end())
      g.motivos.push_back(std::move(*motivo));
  }

  std::vector<Grupo>& grupos = por_clave.grupos();
  std::vector<double> montos;
  ValorRespuesta::Lista entradas;
  montos.reserve(grupos.size());
  entradas.reserve(grupos.size());
  for (Grupo& g : grupos) {
    // montos runs parallel to entradas, one element per group at the same index, so that the sort
    // can compare plain doubles instead of reading them back from the dicts.
    montos.push_back(py::redondear_decimales(g.monto, 2));
    // For example, 250000 base units sold by "kg" give 0.25.
    const double cantidad = PROBAR(py::cantidad_base_en_unidad(g.cantidad_base, g.vendido_por));
    entradas.push_back(ValorRespuesta::dict({{"id_usuario", py::celda_a_valor_respuesta(std::move(g.id_usuario))},
                                             {"actor", py::celda_a_valor_respuesta(std::move(g.actor))},
                                             {"id_producto", py::celda_a_valor_respuesta(std::move(g.id_producto))},
                                             {"producto", py::celda_a_valor_respuesta(std::move(g.producto))},
                                             {"vendido_por", rutas::valor_texto(g.vendido_por)},
                                             {"lineas", rutas::valor_entero(g.lineas)},
                                             {"cantidad", ValorRespuesta::calculado(cantidad)},
                                             {"monto", ValorRespuesta::calculado(montos.back())},
                                             {"motivos", ValorRespuesta::texto(unir(g.motivos, "; "))}}));
  }
  // The strict comparison makes equal rounded amounts ties, which is what lets them stay in order
  // of first cancellation.
  return ValorRespuesta::lista(
      ordenes::sacar_en_orden(entradas, [&](size_t a, size_t b) { return montos[a] > montos[b]; }));
}

}  // namespace caja::informes
