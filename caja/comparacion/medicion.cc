/*
 * Measures periods into flat maps from text keys such as "ventas" or "vendido:7" to numbers.
 * Several periods are first read together in one database session; if that fails, they are
 * measured again one by one. Both ways end in cifras_del_periodo, which leaves out figures that
 * have no value instead of storing 0. valor_en_ventana reads the map back and decides what a
 * missing key means.
 */
#include "caja/comparacion/medicion.h"

#include <map>
#include <string>
#include <vector>

#include "caja/comparacion/platos.h"
#include "caja/contabilidad/costos.h"
#include "caja/informes/valores.h"
#include "caja/precalculo/ventas.h"
#include "nucleo/registros.h"

namespace caja::comparacion {
namespace {

using nucleo::ValorRespuesta;

// "desvio:<id>" of every ingredient entry that has both numbers.
void agregar_desvios(const ValorRespuesta& reporte, MapaDeCifras& mapa) {
  // A report of another shape adds nothing and raises no error; the same goes for a single
  // malformed entry further down, which is skipped. If an id is repeated, the last entry wins.
  const ValorRespuesta::Dict* d = reporte.si_dict();
  if (!d) return;
  const ValorRespuesta::Lista* ingredientes = informes::valor_de_clave(*d, "ingredientes").si_lista();
  if (!ingredientes) return;
  for (const ValorRespuesta& e : *ingredientes) {
    const ValorRespuesta::Dict* entrada = e.si_dict();
    if (!entrada) continue;
    const auto valor = informes::monto_a_numero(informes::valor_de_clave(*entrada, "valor_desvio"));
    const auto id = informes::monto_a_numero(informes::valor_de_clave(*entrada, "id_ingrediente"));
    if (valor && id) mapa.insert_or_assign("desvio:" + py::numero_a_texto(*id), *valor);
  }
}

}  // namespace

// The id is written in plain decimal, as in "margen:12". A lookup finds a figure only if its key
// is spelled the same way.
std::string clave_con_id(std::string_view prefijo, int64_t id) { return std::string(prefijo) + std::to_string(id); }

namespace {

// The figures of one period from what its readers gave.
Res<MedicionPeriodo> cifras_del_periodo(const precalculo::TotalesVentas& t, const PlatosDelPeriodo& platos,
                                        const std::map<int64_t, Fraccion>& precios,
                                        const contabilidad::costos::CostoRealPeriodo& reporte) {
  // Converted before looking at the number of cobros, so a total that cannot be converted is an
  // error even in a period without any.
  const NumeroExacto ventas = PROBAR(precalculo::fraccion_a_numero(t.total, t.cobros > 0, true));
  MedicionPeriodo m;
  m.hay_cobros = t.cobros > 0;
  // Without cobros these three keys stay absent, so a reader sees no value rather than a 0, and
  // ticket is worked out only with a count above 0.
  if (m.hay_cobros) {
    const NumeroExacto cobros = NumeroExacto::Int(t.cobros);
    m.mapa.insert_or_assign("ventas", ventas);
    m.mapa.insert_or_assign("cobros", cobros);
    m.mapa.insert_or_assign("ticket", PROBAR(py::redondear_a_entero(PROBAR(py::operar_numeros(ventas, cobros, 3)))));
  }
  // Purchase prices keep two decimals, unlike what a dish sold, which is rounded to a whole
  // number.
  for (const auto& [id, precio] : precios)
    m.mapa.insert_or_assign(clave_con_id("precio_compra:", id),
                            NumeroExacto::Float(py::redondear_decimales(PROBAR(fraccion_a_float(precio)), 2)));
  // A dish always gets its "vendido:" key, but its "margen:" key only when margen_pct gives a
  // value.
  for (const auto& [id, plato] : platos) {
    m.mapa.insert_or_assign(clave_con_id("vendido:", id), PROBAR(redondear_a_i128(plato.ingresos)));
    if (const auto margen = PROBAR(margen_pct(plato.ingresos, plato.costo)))
      m.mapa.insert_or_assign(clave_con_id("margen:", id), NumeroExacto::Float(*margen));
  }
  agregar_desvios(reporte.respuesta, m.mapa);
  return m;
}

}  // namespace

Res<std::vector<MedicionPeriodo>> medir_en_una_pasada(const std::filesystem::path& ruta_bd,
                                                      const std::vector<PeriodoComparado>& periodos) {
  // All ranges are worked out before the session opens, so a period without a valid range fails
  // without reading the database.
  std::vector<puro::tiempo::RangoUtc> rangos;
  rangos.reserve(periodos.size());
  for (const PeriodoComparado& p : periodos) rangos.push_back(PROBAR(rango_utc_del_periodo(p)));
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<std::vector<MedicionPeriodo>> {
    std::vector<precalculo::VentasDelPeriodo> ventas = PROBAR(precalculo::ventas_de_varios_periodos(c, rangos));
    std::vector<std::vector<precalculo::VentaPlato>> por_plato;
    por_plato.reserve(ventas.size());
    // Takes the dish sales out of each element and leaves the totals, which are still read in the
    // loop below.
    for (precalculo::VentasDelPeriodo& v : ventas) por_plato.push_back(std::move(v.platos));
    const std::vector<PlatosDelPeriodo> platos = PROBAR(platos_de_varios_periodos(c, por_plato));
    const auto precios = PROBAR(precios_medios_de_varios_periodos(c, rangos));
    std::vector<MedicionPeriodo> r;
    r.reserve(periodos.size());
    // One index k joins five lists, so each reader has to return one element per range, in the
    // order of rangos.
    for (std::size_t k = 0; k < rangos.size(); ++k) {
      const auto reporte = PROBAR(contabilidad::costos::calcular_costo_real(
          c, rangos[k].desde, rangos[k].hasta, false, &por_plato[k], /*con_platos=*/false));
      r.push_back(PROBAR(cifras_del_periodo(ventas[k].totales, platos[k], precios[k], reporte)));
    }
    return r;
  });
}

Res<MedicionPeriodo> medir_ventana(const std::filesystem::path& ruta_bd, std::string_view desde_utc,
                                   std::string_view hasta_utc) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<MedicionPeriodo> {
    const precalculo::TotalesVentas t = PROBAR(precalculo::totales_de_ventas(c, desde_utc, hasta_utc));
    // The result is dropped; the call is here so that a bad total is reported before any error of
    // the later reads.
    PROBAR(precalculo::fraccion_a_numero(t.total, t.cobros > 0, true));
    // The figures need no dish names.
    std::vector<precalculo::VentaPlato> ventas_por_plato;
    // Receives ventas_por_plato by address, and the same list then goes to calcular_costo_real, so
    // this call has to stay ahead of that one.
    const PlatosDelPeriodo platos =
        PROBAR(leer_platos_del_periodo(c, desde_utc, hasta_utc, &ventas_por_plato, false));
    const auto precios = PROBAR(precios_medios_de_compra(c, desde_utc, hasta_utc));
    const auto reporte =
        PROBAR(contabilidad::costos::calcular_costo_real(c, desde_utc, hasta_utc, false, &ventas_por_plato,
                                                         /*con_platos=*/false));
    return cifras_del_periodo(t, platos, precios, reporte);
  });
}

Res<std::vector<MedicionPeriodo>> medir_periodos(const std::filesystem::path& ruta_bd,
                                                 const std::vector<PeriodoComparado>& periodos) {
  // An error of the joint pass is dropped here; the loop below either finds it again or succeeds.
  if (auto r = medir_en_una_pasada(ruta_bd, periodos)) return r;
  // What failed, and which period failed first, as the periods measured
  // one by one tell it.
  std::vector<MedicionPeriodo> r;
  r.reserve(periodos.size());
  // Stops at the first failing period in the order given. Each period opens its own session here,
  // unlike in the joint pass.
  for (const PeriodoComparado& p : periodos) r.push_back(PROBAR(medir_periodo(ruta_bd, p)));
  return r;
}

Res<MedicionPeriodo> medir_periodo(const std::filesystem::path& ruta_bd, const PeriodoComparado& periodo) {
  const puro::tiempo::RangoUtc r = PROBAR(rango_utc_del_periodo(periodo));
  return medir_ventana(ruta_bd, r.desde, r.hasta);
}

// With cobros in the period, a missing "vendido:7" means the dish sold nothing and gives 0;
// without cobros it gives no value. Other missing keys, such as "margen:7", never become 0.
std::optional<NumeroExacto> valor_en_ventana(const MedicionPeriodo& cifras, std::string_view clave) {
  const bool de_plato = clave.starts_with("vendido:");
  // Comes before the lookup, so without cobros even a stored "vendido:" figure is not returned.
  if (de_plato && !cifras.hay_cobros) return std::nullopt;
  if (const auto en = cifras.mapa.find(clave); en != cifras.mapa.end()) return en->second;
  if (de_plato) return NumeroExacto::Int(0);
  return std::nullopt;
}

}  // namespace caja::comparacion
