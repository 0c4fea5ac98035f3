/*
 * Lists the days of the range, asks for their summaries in one call, then walks the same list in
 * date order and gives one point per day. A day missing from the summaries gets its own query over
 * the sales. Everything runs inside one session callback, and the first error ends the whole
 * answer, so no partial chart is returned.
 */
#include "caja/informes/ventas_dia.h"

#include <cstdio>

#include "caja/errores.h"
#include "caja/precalculo/ventas.h"
#include "caja/py.h"
#include "caja/py/sentencias.h"
#include "nucleo/registros.h"

namespace caja::informes {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

// 5 March gives "05/03". The year is left out, so a range longer than a year repeats labels. The
// 24 bytes hold two ints of any value: 11 characters each, the slash and the closing zero.
std::string dia_mes(puro::tiempo::Fecha d) {
  char b[24];
  std::snprintf(b, sizeof b, "%02d/%02d", d.dia, d.mes);
  return b;
}

// An integer total stays an exact integer; only a float is rounded to two decimals. The float is
// read without a check because a number that is not Int is taken to be Float.
ValorRespuesta numero_del_dia(const py::NumeroExacto& n) {
  if (const auto* i = n.como_int()) return ValorRespuesta::entero(puro::desde_i128(*i));
  return ValorRespuesta::calculado(py::redondear_decimales(*n.como_float(), 2));
}

}  // namespace

puro::Resultado<ValorRespuesta, ErrorNegocio> ventas_por_dia(const std::filesystem::path& ruta_bd,
                                                             puro::tiempo::Fecha desde, puro::tiempo::Fecha hasta) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> puro::Resultado<ValorRespuesta, ErrorNegocio> {
    std::vector<puro::tiempo::Fecha> dias;
    for (puro::tiempo::Fecha d = desde; d <= hasta;) {
      dias.push_back(d);
      // Leaves before stepping past hasta, so building the list never needs the day after the last
      // one.
      if (d == hasta) break;
      auto siguiente = puro::tiempo::sumar_dias(d, 1);
      if (!siguiente) return puro::falla(convertir_error_cantidad(siguiente.error()));
      d = *siguiente;
    }
    auto resumidos = precalculo::ventas_por_dia_resumidas(c, dias);
    if (!resumidos) return puro::falla(resumidos.error());

    ValorRespuesta::Lista puntos;
    for (const auto& d : dias) {
      ValorRespuesta total;
      if (auto r = resumidos->find(d); r != resumidos->end()) {
        auto n = precalculo::fraccion_a_numero(r->second.total, r->second.cobros > 0, true);
        if (!n) return puro::falla(n.error());
        total = numero_del_dia(*n);
      } else {
        // Up to the next local midnight, as the day's summary bounds it: on
        // the night the clock goes back the day has 25 hours, and its last
        // one would otherwise count on no day at all.
        auto siguiente = puro::tiempo::sumar_dias(d, 1);
        if (!siguiente) return puro::falla(convertir_error_cantidad(siguiente.error()));
        auto inicio = puro::tiempo::fecha_local_a_utc_texto(d);
        if (!inicio) return puro::falla(convertir_error_cantidad(inicio.error()));
        auto fin = puro::tiempo::fecha_local_a_utc_texto(*siguiente);
        if (!fin) return puro::falla(convertir_error_cantidad(fin.error()));
        // The limits follow the order of the two placeholders. The lower one is included and the
        // upper one is not, so a sale at exactly midnight counts only on the day that begins then.
        const ValorSql limites[] = {ValorSql::texto(*inicio), ValorSql::texto(*fin)};
        // COALESCE turns the NULL that SUM gives over no rows into 0, so a day without sales still
        // gets a point.
        auto t = py::consultar_escalar(c.conexion,
                                       "SELECT COALESCE(SUM(total), 0) AS t FROM ventas WHERE fecha_venta >= ? AND "
                                       "fecha_venta < ? AND estado = 'pagada'",
                                       limites);
        if (!t) return puro::falla(t.error());
        // SQLite's SUM is an integer while every value summed is one and a real as soon as one is
        // not, so the type of the result decides between the exact total and the rounded one.
        if (const int64_t* n = t->si_entero()) total = ValorRespuesta::entero(*n);
        else if (const double* x = t->si_real()) total = ValorRespuesta::calculado(py::redondear_decimales(*x, 2));
        else total = ValorRespuesta::entero(int64_t{0});
      }
      puntos.push_back(ValorRespuesta::dict(
          {{"dia", ValorRespuesta::texto(dia_mes(d))}, {"total", std::move(total)}}));
    }
    return ValorRespuesta::lista(std::move(puntos));
  });
}

}  // namespace caja::informes
