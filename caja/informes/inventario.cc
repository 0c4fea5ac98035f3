/*
 * Computes two per-ingredient stock metrics: the deviation that approved counts corrected, and the
 * theoretical use that sale movements record net of returns. Both turn the period into a half-open
 * UTC range, read their rows within one database session, and then work on integer base units in
 * memory. Conversion to the ingredient's own unit comes late, just before a row is built, so sums
 * stay exact. Use merges two sources, daily summaries and live movements, through groups keyed
 * alike, so an ingredient found in both ends up in one row. A failed query, conversion or date
 * ends the whole metric with an error.
 */
#include "caja/informes/inventario.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "caja/errores.h"
#include "caja/fracciones.h"
#include "caja/informes/valores.h"
#include "caja/precalculo/celdas.h"
#include "caja/precalculo/movimientos.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/rutas/valores.h"
#include "caja/valores.h"
#include "nucleo/registros.h"
#include "puro/cantidades.h"
#include "puro/tiempo_texto.h"

namespace caja::informes {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

// The three texts are, in order, what the answer gives as nombre, no_mide and motivo_exclusion.
constexpr TextosDeMetrica kDesvios{
    "desvío de conteo por ingrediente (lo que los conteos aprobados corrigieron sobre el stock teórico)",
    "la causa del desvío (D21: informa, no acusa), ni los ingredientes que nadie contó",
    "observaciones aprobadas que no se reconciliaron porque otra posterior las desplazó (D67): el mismo déficit no "
    "se cobra dos veces"};
constexpr TextosDeMetrica kUsoTeorico{
    "uso teórico por ingrediente (explosión de receta de lo pedido, D38)",
    "el consumo real: eso lo da el conteo (D66). Es lo que las recetas dicen que salió al mandar a cocina, neto de "
    "lo que una cancelación devolvió",
    "ninguna: cada movimiento de venta nace con cantidad y fecha"};

// A line that points to no movement still counts as counted, for nothing.
constexpr std::string_view kSqlDesvios =
    "SELECT i.id AS id_ingrediente, i.nombre AS ingrediente, i.unidad_medida AS unidad, COUNT(l.id) AS conteos, "
    "COALESCE(SUM(m.cantidad_base), 0) AS desvio_base FROM conteos_linea l JOIN conteos_sesion s ON s.id = "
    "l.id_sesion JOIN ingredientes i ON i.id = l.id_ingrediente LEFT JOIN movimientos_inventario m ON m.id = "
    "l.id_movimiento WHERE s.estado = 'aprobada' AND l.stock_al_aplicar_base IS NOT NULL AND s.fecha_revision >= ? "
    "AND s.fecha_revision < ? GROUP BY i.id";
// Takes the same sessions and range as kSqlDesvios but the opposite test on stock_al_aplicar_base,
// so no line is counted by both. A line that was never observed (cantidad_observada_base null) is
// in neither.
constexpr std::string_view kSqlDesviosExcluidos =
    "SELECT COUNT(*) AS n FROM conteos_linea l JOIN conteos_sesion s ON s.id = l.id_sesion WHERE s.estado = "
    "'aprobada' AND l.cantidad_observada_base IS NOT NULL AND l.stock_al_aplicar_base IS NULL AND s.fecha_revision "
    ">= ? AND s.fecha_revision < ?";

// Inactive ingredients too: their past use still counts.
constexpr std::string_view kSqlIngredientes = "SELECT id, nombre, unidad_medida FROM ingredientes";
// One row per movement instead of a SUM, because the days with use are Paraguay days and are
// worked out from each fecha in dia_local.
constexpr std::string_view kSqlUsoEnVivo =
    "SELECT i.id AS id_ingrediente, i.nombre AS ingrediente, i.unidad_medida AS unidad, m.cantidad_base, m.fecha "
    "FROM movimientos_inventario m JOIN ingredientes i ON i.id = m.id_ingrediente WHERE m.tipo IN ('venta', "
    "'devolucion') AND m.fecha >= ? AND m.fecha < ? ORDER BY i.nombre";

// The cell's text without a copy when it is a Text.
template <class F>
auto con_texto(const ValorSql& celda, F&& f) {
  // Both branches pass a string_view so that the deduced return type is the same.
  if (const std::string* t = celda.si_texto()) return f(std::string_view(*t));
  // The temporary string lives only until this return ends, so f must not give back a view into
  // its argument.
  return f(std::string_view(py::celda_a_str(celda)));
}

// Divides by the unit's factor: -250000 base units of a "kg" ingredient become -0.25.
Res<double> en_unidad(int64_t base, const ValorSql& unidad) {
  return con_texto(unidad, [&](std::string_view u) { return py::cantidad_base_en_unidad(base, u); });
}

// A finished row beside its two sort keys, kept apart so that sorting need not look inside the
// response value.
struct FilaDesvio {
  ValorRespuesta fila;
  double desvio;
  ValorSql ingrediente;
};

// Running total of one ingredient. uso is in base units and positive when stock went out; dias is
// a set, so many movements on one day count as one day of use.
struct Uso {
  ValorSql id, nombre, unidad;
  int64_t uso = 0;
  std::set<std::string> dias;
};

struct FilaUso {
  ValorRespuesta fila;
  double uso;
  ValorSql ingrediente;
};

// The Paraguay date, written as the summaries write their dia, of a stored
// UTC time stamp.
Res<std::string> dia_local(const ValorSql& fecha) {
  // The format has to match the summaries' day text, since both go into the same set: a day
  // written two ways would count twice. 2025-03-13 01:30:00 UTC gives 2025-03-12.
  auto dia = con_texto(fecha, [](std::string_view t) { return puro::tiempo::texto_fecha_py(t, "%Y-%m-%d"); });
  if (!dia) return puro::falla(convertir_error_cantidad(std::move(dia).error()));
  return std::move(dia).valor();
}

}  // namespace

Res<ResultadoMetrica> desvios_de_conteo(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  // desde is inclusive and hasta exclusive in the statements, so adjacent periods never share a
  // count.
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  const ValorSql parametros[] = {ValorSql::texto(rango.desde), ValorSql::texto(rango.hasta)};
  std::vector<FilaPy> filas;
  ValorSql excluidas;
  PROBAR(nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<puro::Nada> {
    filas = PROBAR(py::consultar_todas_las_filas(c.conexion, kSqlDesvios, parametros));
    excluidas = PROBAR(py::consultar_escalar(c.conexion, kSqlDesviosExcluidos, parametros));
    return puro::Nada{};
  }));

  std::vector<FilaDesvio> r;
  r.reserve(filas.size());
  for (FilaPy& f : filas) {
    int64_t base = 0;
    // Takes the raw base sum out of the row, so that only the converted figure reaches the answer;
    // the other columns keep the order of the SELECT.
    std::erase_if(f.entradas, [&](const auto& e) {
      if (e.first != "desvio_base") return false;
      if (const int64_t* n = e.second.si_entero()) base = *n;
      return true;
    });
    // The unit and the name are read here because the row is moved away just below.
    const double desvio = PROBAR(en_unidad(base, f.celda("unidad")));
    ValorSql ingrediente = f.celda("ingrediente");
    ValorRespuesta fila = py::fila_a_valor_respuesta(std::move(f));
    fila.si_dict()->push_back({"desvio_aplicado", ValorRespuesta::calculado(desvio)});
    r.push_back({std::move(fila), desvio, std::move(ingrediente)});
  }
  // Sorts on the size in the shown unit, not in base units: 3 eggs (3000 base) come before -0.25
  // kg (-250000 base). With equal sizes, -0.5 and 0.5, the name decides.
  auto ordenadas = filas_en_orden(r, [](const FilaDesvio& a, const FilaDesvio& b) {
    const double x = std::fabs(a.desvio), y = std::fabs(b.desvio);
    if (x != y) return x > y;
    return comparar_celdas(a.ingrediente, b.ingrediente) < 0;
  });
  const int64_t* n = excluidas.si_entero();
  return resultado_metrica(kDesvios, std::move(ordenadas), n ? *n : 0);
}

Res<ResultadoMetrica> uso_teorico_por_ingrediente(const std::filesystem::path& ruta_bd,
                                                  const PeriodoConsulta& periodo) {
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  precalculo::ConsumoPorDia resumido;
  std::vector<FilaPy> ingredientes, vivas;
  PROBAR(nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<puro::Nada> {
    // Gives the consumption already summarised per ingredient, plus the spans (tramos) of the
    // range that still have to be read live.
    resumido = PROBAR(precalculo::movimientos_de_venta_por_dia(c, rango.desde, rango.hasta));
    ingredientes = PROBAR(py::consultar_todas_las_filas(c.conexion, kSqlIngredientes, {}));
    for (const precalculo::Tramo& t : resumido.tramos) {
      // Each span is half-open as well, so a movement on the border of two spans is read once.
      const ValorSql parametros[] = {ValorSql::texto(t.desde), ValorSql::texto(t.hasta)};
      auto filas = PROBAR(py::consultar_todas_las_filas(c.conexion, kSqlUsoEnVivo, parametros));
      // The first batch is taken whole; later ones are appended, so names are in order within a
      // span, and the sort at the end settles the order of the answer.
      if (vivas.empty()) vivas = std::move(filas);
      else vivas.insert(vivas.end(), std::make_move_iterator(filas.begin()), std::make_move_iterator(filas.end()));
    }
    return puro::Nada{};
  }));

  // id -> its row of kSqlIngredientes, for the summarised days (the
  // summaries keep only the id).
  std::unordered_map<int64_t, const FilaPy*> por_id;
  // The map points into ingredientes, which must not change while por_id is in use.
  for (const FilaPy& f : ingredientes)
    if (const int64_t* id = f.celda("id").si_entero()) por_id.try_emplace(*id, &f);
  const auto fila_de = [&](int64_t id) -> const FilaPy* {
    const auto en = por_id.find(id);
    return en == por_id.end() ? nullptr : en->second;
  };
  // Stands in for the name of an ingredient that no longer exists; it is a named variable because
  // nombre_de returns a reference to it.
  const ValorSql nulo;
  const auto nombre_de = [&](int64_t id) -> const ValorSql& {
    const FilaPy* f = fila_de(id);
    return f ? f->celda("nombre") : nulo;
  };

  // The summarised ingredients by name, then the live rows, which the
  // statement already gives by name.
  const std::vector<size_t> orden = ordenes::posiciones_en_orden(resumido.consumos.size(), [&](size_t a, size_t b) {
    return comparar_celdas(nombre_de(resumido.consumos[a].id_ingrediente),
                           nombre_de(resumido.consumos[b].id_ingrediente)) < 0;
  });
  GruposPorClave<Uso> usos;
  for (size_t i : orden) {
    precalculo::ConsumoDeVenta& consumo = resumido.consumos[i];
    const FilaPy* f = fila_de(consumo.id_ingrediente);
    if (!f) continue;  // deleted since it was summarised
    const ValorSql id = ValorSql::entero(consumo.id_ingrediente);
    const ValorSql& nombre = f->celda("nombre");
    const ValorSql& unidad = f->celda("unidad_medida");
    // The key has the same three cells, in the same order, as the one for live rows below; that is
    // what joins both parts of an ingredient.
    Uso& u = usos.buscar_o_crear(clave_de_celdas({&id, &nombre, &unidad}), [&] { return Uso{id, nombre, unidad, 0, {}}; });
    PROBAR(precalculo::sumar_a(u.uso, consumo.consumo));
    // Each id is summarised once, so its accumulator is new: take its days
    // whole rather than one by one.
    if (u.dias.empty()) u.dias.swap(consumo.dias);
    else u.dias.merge(consumo.dias);
  }
  for (FilaPy& f : vivas) {
    const ValorSql& id = f.celda("id_ingrediente");
    const ValorSql& nombre = f.celda("ingrediente");
    const ValorSql& unidad = f.celda("unidad");
    Uso& u = usos.buscar_o_crear(clave_de_celdas({&id, &nombre, &unidad}), [&] { return Uso{id, nombre, unidad, 0, {}}; });
    // A quantity that is not an integer adds nothing, though its day is still counted below.
    const int64_t* cantidad = f.celda("cantidad_base").si_entero();
    // A sale's quantity is negative: taking it away adds to the use.
    if (cantidad && __builtin_sub_overflow(u.uso, *cantidad, &u.uso)) return puro::falla(ErrorNegocio::FueraDeRango());
    // Returns add their day too, even if nothing was sold on it.
    u.dias.insert(PROBAR(dia_local(f.celda("fecha"))));
  }

  std::vector<FilaUso> filas;
  for (Uso& u : usos.grupos()) {
    // Sales of 1000 and a return of 1000 net to 0, and the ingredient is left out.
    if (u.uso <= 0) continue;
    const double total = PROBAR(en_unidad(u.uso, u.unidad));
    const auto dias = static_cast<int64_t>(u.dias.size());
    // Averages in base units and rounds to a whole one before converting: 2000 over 3 days is 667,
    // shown as 0.667 units. Use with no days at all fails here as a division by zero.
    const auto por_dia = puro::a_i64(puro::cantidades::redondear_fraccion(PROBAR(fraccion_de_enteros(u.uso, dias))));
    if (!por_dia) return puro::falla(ErrorNegocio::FueraDeRango());
    const double uso_por_dia = PROBAR(en_unidad(*por_dia, u.unidad));
    // Copied for sorting before u.nombre is moved into the row.
    ValorSql ingrediente = u.nombre;
    filas.push_back({ValorRespuesta::dict({{"id_ingrediente", py::celda_a_valor_respuesta(std::move(u.id))},
                                           {"ingrediente", py::celda_a_valor_respuesta(std::move(u.nombre))},
                                           {"unidad", py::celda_a_valor_respuesta(std::move(u.unidad))},
                                           {"uso_total", ValorRespuesta::calculado(total)},
                                           {"dias_con_uso", rutas::valor_entero(dias)},
                                           {"uso_por_dia_con_uso", ValorRespuesta::calculado(uso_por_dia)}}),
                     total, std::move(ingrediente)});
  }
  auto ordenadas = filas_en_orden(filas, [](const FilaUso& a, const FilaUso& b) {
    if (a.uso != b.uso) return a.uso > b.uso;
    return comparar_celdas(a.ingrediente, b.ingrediente) < 0;
  });
  return resultado_metrica(kUsoTeorico, std::move(ordenadas), 0);
}

}  // namespace caja::informes
