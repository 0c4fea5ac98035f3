/*
 * Gathers the administration page's figures in two stages. datos_resumen_admin reads three of them
 * with SQL on one connection, and resumen_admin finds the start of the local day, calls it, then
 * adds the sizes of three lists that other reports produce from the database path. The figures are
 * therefore read one after another and not at a single instant.
 */
#include "caja/informes/resumen.h"

#include <algorithm>

#include "caja/errores.h"
#include "caja/informes/margenes.h"
#include "caja/mesas/pendientes.h"
#include "caja/py.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/reloj.h"
#include "nucleo/registros.h"
#include "nucleo/reportes_inventario/stock.h"

namespace caja::informes {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

// Only the length of a report is wanted. A failure passes through unchanged, and a value that is
// not a list counts as 0.
puro::Resultado<int64_t, ErrorNegocio> largo(puro::Resultado<ValorRespuesta, ErrorNegocio> lista) {
  if (!lista) return puro::falla(lista.error());
  const auto* l = lista->si_lista();
  return l ? static_cast<int64_t>(l->size()) : 0;
}

}  // namespace

puro::Resultado<DatosResumen, ErrorNegocio> datos_resumen_admin(const std::filesystem::path& ruta_bd,
                                                                const std::string& inicio) {
  // A session with several late lines counts once, thanks to DISTINCT, and orders without a
  // session do not count, since COUNT skips nulls. The day difference times 1440 gives minutes,
  // and exactly 20 is not yet late.
  const std::string demoradas = "SELECT COUNT(DISTINCT pe.id_sesion) AS n FROM detalle_pedido dp JOIN pedidos pe ON "
                                "pe.id = dp.id_pedido WHERE " +
                                mesas::sql_linea_debida_por_cocina() +
                                " AND (julianday('now') - julianday(pe.fecha_pedido)) * 1440 > 20";
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> puro::Resultado<DatosResumen, ErrorNegocio> {
    // The bound is compared as text, so it must have the form of the stored time stamps. There is
    // no upper bound: a sale dated later than now is included.
    const ValorSql desde[] = {ValorSql::texto(inicio)};
    auto ventas = py::consultar_una_fila(
        c.conexion,
        "SELECT COUNT(*) AS n, COALESCE(SUM(total), 0) AS t FROM ventas WHERE fecha_venta >= ? AND estado = 'pagada'",
        desde);
    if (!ventas) return puro::falla(ventas.error());
    auto n_demoradas = py::consultar_escalar(c.conexion, demoradas, {});
    if (!n_demoradas) return puro::falla(n_demoradas.error());
    auto n_abiertas =
        py::consultar_escalar(c.conexion, "SELECT COUNT(*) AS n FROM sesiones_mesa WHERE estado = 'abierta'", {});
    if (!n_abiertas) return puro::falla(n_abiertas.error());
    return DatosResumen{ventas->value_or(nucleo::FilaPy{}), std::move(*n_demoradas), std::move(*n_abiertas)};
  });
}

puro::Resultado<ValorRespuesta, ErrorNegocio> resumen_admin(const std::filesystem::path& ruta_bd) {
  auto hoy = reloj::hoy_local();
  if (!hoy) return puro::falla(hoy.error());
  auto inicio = puro::tiempo::fecha_local_a_utc_texto(*hoy);
  if (!inicio) return puro::falla(convertir_error_cantidad(inicio.error()));
  auto datos = datos_resumen_admin(ruta_bd, *inicio);
  if (!datos) return puro::falla(datos.error());
  auto criticos = largo(nucleo::reportes_inventario::stock_bajo(ruta_bd));
  if (!criticos) return puro::falla(criticos.error());
  auto incompletos = largo(nucleo::reportes_inventario::ingredientes_incompletos(ruta_bd));
  if (!incompletos) return puro::falla(incompletos.error());
  auto margenes = margenes_sospechosos(ruta_bd, 30, std::nullopt, std::nullopt);
  if (!margenes) return puro::falla(margenes.error());

  // SQLite's SUM stays an integer while every total is one and turns real otherwise. An integer is
  // passed on exactly, a real is rounded to 2 decimals, and anything else leaves the initial 0.
  const ValorSql& t = datos->ventas.celda("t");
  ValorRespuesta ventas_hoy = ValorRespuesta::entero(int64_t{0});
  if (const int64_t* n = t.si_entero()) ventas_hoy = ValorRespuesta::entero(*n);
  else if (const double* x = t.si_real()) ventas_hoy = ValorRespuesta::calculado(py::redondear_decimales(*x, 2));
  return ValorRespuesta::dict({
      {"ventas_hoy", std::move(ventas_hoy)},
      {"ventas_cantidad", py::celda_a_valor_respuesta(datos->ventas.celda("n"))},
      {"cuentas_demoradas", py::celda_a_valor_respuesta(std::move(datos->demoradas))},
      {"mesas_abiertas", py::celda_a_valor_respuesta(std::move(datos->abiertas))},
      {"stock_critico", ValorRespuesta::entero(*criticos)},
      {"ingredientes_incompletos", ValorRespuesta::entero(*incompletos)},
      {"margenes_sospechosos", ValorRespuesta::entero(static_cast<int64_t>(margenes->size()))},
  });
}

void quitar_margenes_sospechosos(ValorRespuesta& resumen) {
  // Only top-level keys are looked at, and a value that is not a dict is left as it is.
  if (auto* d = resumen.si_dict())
    std::erase_if(*d, [](const auto& entrada) { return entrada.clave == "margenes_sospechosos"; });
}

}  // namespace caja::informes
