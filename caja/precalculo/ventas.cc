#include "caja/precalculo/ventas.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "caja/errores.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "caja/precalculo/triggers.h"
#include "caja/reloj.h"

namespace caja::precalculo {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorSql;
using puro::Nada;

// Folds every summary row of the period's usable months and days, and
// returns the coverage, whose ranges the reader then reads live.
template <class F>
Res<CoberturaPeriodo> plegar_resumenes(nucleo::ConexionBd& c, std::string_view desde, std::string_view hasta,
                                       bool con_meses, std::string_view sql_mes, std::string_view sql_dia,
                                       F&& plegar) {
  auto cobertura = PROBAR(cobertura_del_periodo(c, desde, hasta, con_meses));
  for (const auto& f : PROBAR(consultar_por_claves(c, cobertura.meses, cobertura.dias, sql_mes, sql_dia)))
    PROBAR(plegar(f));
  return cobertura;
}

Res<std::vector<FilaPy>> filas_en_vivo(nucleo::ConexionBd& c, std::string_view sql, const Tramo& t) {
  const std::array<ValorSql, 2> p = {ValorSql::texto(t.desde), ValorSql::texto(t.hasta)};
  return py::consultar_todas_las_filas(c.conexion, sql, p);
}

// The one row of an aggregate; no row reads as all Null.
Res<FilaPy> fila_en_vivo(nucleo::ConexionBd& c, std::string_view sql, const Tramo& t) {
  auto filas = PROBAR(filas_en_vivo(c, sql, t));
  return filas.empty() ? FilaPy{} : std::move(filas.front());
}

// A live amount in hundredths: Null 0, Int n/100.
Res<FraccionPy> centesimos_estrictos(const ValorSql& celda) {
  if (celda.tipo() == ValorSql::Tipo::Null) return FraccionPy{};
  if (const int64_t* n = celda.si_entero()) return fraccion_de_centesimos(*n);
  return puro::falla(ErrorNegocio::Interno("TypeError: both arguments should be Rational instances (" +
                                           nucleo::celda_en_depuracion(celda) + ")"));
}

FraccionPy centesimos_o_cero(const FilaPy& f, std::size_t i) { return fraccion_de_centesimos(entero_o_cero(f, i)); }

void sumar_fraccion(FraccionPy& a, const FraccionPy& b) { a = sumar_fracciones(a, b); }

// A dish row: id_producto and vendido_por in columns 0 and 1, the counts
// lineas, base and ing from column k and the cost after them, in hundredths
// (a summary's read leniently, a live one strictly).
template <class T>
Res<T> venta_de_fila(const FilaPy& f, std::size_t k, bool de_resumen) {
  T v;
  v.id_producto = entero_o_cero(f, 0);
  v.vendido_por = py::celda_a_str(celda_en(f, 1));
  v.lineas = entero_o_cero(f, k);
  v.base = entero_o_cero(f, k + 1);
  v.ing = entero_o_cero(f, k + 2);
  v.costo = de_resumen ? centesimos_o_cero(f, k + 3) : PROBAR(centesimos_estrictos(celda_en(f, k + 3)));
  return v;
}

// Entries in the order their key first occurs. The index finds a key's
// entry in log time: a year of dishes by shift has thousands of keys.
template <class T, class Clave>
struct PorClave {
  std::vector<T> lista;
  std::map<Clave, std::size_t> indice;

  // Adds `v` into the entry of `clave`, or appends it.
  template <class Sumar>
  Res<Nada> acumular(Clave clave, T v, Sumar sumar) {
    const auto [en, nueva] = indice.try_emplace(std::move(clave), lista.size());
    if (nueva) {
      lista.push_back(std::move(v));
      return Nada{};
    }
    return sumar(lista[en->second], v);
  }
};

template <class T>
Res<Nada> sumar_conteos(T& a, const T& b) {
  PROBAR(sumar_a(a.lineas, b.lineas));
  PROBAR(sumar_a(a.base, b.base));
  PROBAR(sumar_a(a.ing, b.ing));
  sumar_fraccion(a.costo, b.costo);
  return Nada{};
}

using PorPlatoYTurno = PorClave<VentaPlatoTurno, std::tuple<int64_t, std::string, std::optional<int64_t>>>;
using PorTurno = PorClave<CobrosTurno, std::optional<int64_t>>;
using PorTurnoDePlatos = PorClave<VentaTurno, std::optional<int64_t>>;

Res<Nada> acumular_venta_plato_turno(PorPlatoYTurno& acumulados, VentaPlatoTurno v) {
  auto clave = std::tuple(v.id_producto, v.vendido_por, v.id_turno);
  return acumulados.acumular(std::move(clave), std::move(v), sumar_conteos<VentaPlatoTurno>);
}

Res<Nada> acumular_cobros_turno(PorTurno& acumulados, CobrosTurno v) {
  const auto clave = v.id_turno;
  return acumulados.acumular(clave, std::move(v), [](CobrosTurno& a, const CobrosTurno& b) -> Res<Nada> {
    PROBAR(sumar_a(a.cobros, b.cobros));
    sumar_fraccion(a.total, b.total);
    return Nada{};
  });
}

Res<Nada> acumular_venta_turno(PorTurnoDePlatos& acumulados, VentaTurno v) {
  const auto clave = v.id_turno;
  return acumulados.acumular(clave, std::move(v), [](VentaTurno& a, const VentaTurno& b) -> Res<Nada> {
    PROBAR(sumar_a(a.ing, b.ing));
    sumar_fraccion(a.costo, b.costo);
    return Nada{};
  });
}

// A summary keeps "no shift" as 0, a live sale as NULL. A live 0 is no
// shift as well (no shift has id 0): the summary counts it so, and the same
// sale must not answer as a shift of its own until its day is summarised.
std::optional<int64_t> turno_de_celda(const ValorSql& c) {
  const int64_t* n = c.si_entero();
  return n && *n != 0 ? std::optional<int64_t>(*n) : std::nullopt;
}

// The month or day SQL of the reader by dish and shift.
std::string sql_plato_y_turno(std::string_view tabla) {
  return "SELECT id_producto, vendido_por, id_turno, SUM(lineas), SUM(base), SUM(ing), SUM(cos_cent) FROM " +
         std::string(tabla) + " WHERE {donde} GROUP BY id_producto, vendido_por, id_turno";
}

Res<puro::tiempo::Fecha> fecha_de_columna(const FilaPy& f) { return leer_dia(py::celda_a_str(celda_en(f, 0))); }

constexpr std::string_view kTotalesDelMes =
    "SELECT cobros, total_cent, comision_cent, propina_cent, lineas, cmv_cent, mes FROM resumen_mes WHERE {donde}";
constexpr std::string_view kTotalesDelDia =
    "SELECT cobros, total_cent, comision_cent, propina_cent, lineas, cmv_cent, dia FROM resumen_dia WHERE {donde}";

// One month or day row of the totals into a period's: `entero(i)` is the
// value of column i when it holds an integer, else 0 (a summary's cells
// are read leniently); `centesimos` takes the amounts total, comision,
// propina and cmv in hundredths.
template <class Entero, class Centesimos>
Res<Nada> sumar_totales_resumidos(TotalesVentas& t, Entero&& entero, Centesimos&& centesimos) {
  PROBAR(sumar_a(t.cobros, entero(0)));
  PROBAR(sumar_a(t.lineas, entero(4)));
  centesimos(entero(1), entero(2), entero(3), entero(5));
  return Nada{};
}

// A range left live into a period's totals.
Res<Nada> sumar_totales_en_vivo(nucleo::ConexionBd& conexion, const Tramo& tramo, TotalesVentas& t) {
  const FilaPy v = PROBAR(fila_en_vivo(
      conexion,
      "SELECT COUNT(*), SUM(total), SUM(comision_aplicada), SUM(propina), SUM(typeof(propina) = 'real') FROM "
      "ventas WHERE +estado = 'pagada' AND fecha_venta >= ? AND fecha_venta < ?",
      tramo));
  PROBAR(sumar_a(t.cobros, entero_o_cero(v, 0)));
  sumar_fraccion(t.total, PROBAR(fraccion_de_celda(celda_en(v, 1))));
  sumar_fraccion(t.comision, PROBAR(centesimos_estrictos(celda_en(v, 2))));
  sumar_fraccion(t.propina, PROBAR(fraccion_de_celda(celda_en(v, 3))));
  t.propina_real = t.propina_real || nucleo::celda_verdadera(celda_en(v, 4));
  const FilaPy l = PROBAR(fila_en_vivo(
      conexion,
      "SELECT COUNT(dv.costo_total_linea), SUM(dv.costo_total_linea) FROM detalle_ventas dv JOIN ventas v ON "
      "v.id = dv.id_venta WHERE +v.estado = 'pagada' AND v.fecha_venta >= ? AND v.fecha_venta < ?",
      tramo));
  PROBAR(sumar_a(t.lineas, entero_o_cero(l, 0)));
  sumar_fraccion(t.cmv, PROBAR(centesimos_estrictos(celda_en(l, 1))));
  return Nada{};
}

constexpr std::string_view kPlatosDelMes =
    "SELECT id_producto, vendido_por, lineas, base, ing, cos_cent, mes FROM resumen_mes_plato WHERE {donde}";
constexpr std::string_view kPlatosDelDia =
    "SELECT id_producto, vendido_por, lineas, base, ing, cos_cent, dia FROM resumen_dia_plato WHERE {donde}";

// The per-dish sales of one period as they are folded. The summaries'
// rows are folded as SQLite gives them: each query's by dish, in the order
// of the dishes (as grouping the query by dish would give them), each dish
// then entering the list where that order puts it; costs are summed as
// whole hundredths and made fractions at the end (adding fractions row by
// row reduces each sum again, and a window of days is thousands of rows).
class PlatosPlegados {
 public:
  // A summary row: id_producto, vendido_por, lineas, base, ing, cos_cent.
  Res<Nada> fila_resumida(sqlite3_stmt* st) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const std::pair<int64_t, std::string_view> clave(
        sqlite3_column_int64(st, 0), std::string_view(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 1))));
    auto en = de_la_consulta_.find(clave);
    if (en == de_la_consulta_.end()) en = de_la_consulta_.try_emplace({clave.first, std::string(clave.second)}).first;
    Suma& s = en->second;
    PROBAR(sumar_a(s.lineas, sqlite3_column_int64(st, 2)));
    PROBAR(sumar_a(s.base, sqlite3_column_int64(st, 3)));
    PROBAR(sumar_a(s.ing, sqlite3_column_int64(st, 4)));
    s.centesimos += sqlite3_column_int64(st, 5);
    return Nada{};
  }
  // After a summary statement's last row.
  Res<Nada> fin_de_consulta() {
    for (const auto& [clave, s] : de_la_consulta_) PROBAR(sumar(clave, s));
    de_la_consulta_.clear();
    return Nada{};
  }
  Res<Nada> tramo_en_vivo(nucleo::ConexionBd& conexion, const Tramo& tramo) {
    for (const auto& f : PROBAR(filas_en_vivo(
             conexion,
             "SELECT dv.id_producto, dv.vendido_por, COUNT(*), SUM(dv.cantidad_base), SUM(dv.importe), "
             "SUM(dv.costo_total_linea) FROM detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta WHERE +v.estado = "
             "'pagada' AND v.fecha_venta >= ? AND v.fecha_venta < ? GROUP BY dv.id_producto, dv.vendido_por",
             tramo))) {
      const ValorSql& costo = celda_en(f, 5);
      if (costo.tipo() != ValorSql::Tipo::Null && !costo.si_entero()) PROBAR(centesimos_estrictos(costo));
      PROBAR(sumar(std::pair(entero_o_cero(f, 0), py::celda_a_str(celda_en(f, 1))),
                   Suma{entero_o_cero(f, 2), entero_o_cero(f, 3), entero_o_cero(f, 4),
                        costo.si_entero() ? *costo.si_entero() : 0}));
    }
    return Nada{};
  }
  std::vector<VentaPlato> terminar() && {
    for (std::size_t i = 0; i < lista_.size(); ++i)
      lista_[i].costo = *puro::fraccion::nueva(puro::desde_i128(centesimos_[i]), puro::Entero(100));
    return std::move(lista_);
  }

 private:
  struct Suma {
    int64_t lineas = 0, base = 0, ing = 0;
    puro::i128 centesimos = 0;
  };
  Res<Nada> sumar(const std::pair<int64_t, std::string>& clave, const Suma& s) {
    const auto [en, nueva] = indice_.try_emplace(clave, lista_.size());
    if (nueva) {
      lista_.push_back({clave.first, clave.second, s.lineas, s.base, s.ing, {}});
      centesimos_.push_back(s.centesimos);
      return Nada{};
    }
    VentaPlato& v = lista_[en->second];
    PROBAR(sumar_a(v.lineas, s.lineas));
    PROBAR(sumar_a(v.base, s.base));
    PROBAR(sumar_a(v.ing, s.ing));
    centesimos_[en->second] += s.centesimos;
    return Nada{};
  }

  std::vector<VentaPlato> lista_;
  std::vector<puro::i128> centesimos_;
  std::map<std::pair<int64_t, std::string>, std::size_t, std::less<>> indice_;
  // By dish as std::pair orders them, found without copying the unit.
  struct MenorPlato {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return a.first != b.first ? a.first < b.first : std::string_view(a.second) < std::string_view(b.second);
    }
  };
  std::map<std::pair<int64_t, std::string>, Suma, MenorPlato> de_la_consulta_;
};

}  // namespace

Res<TotalesVentas> totales_de_ventas(nucleo::ConexionBd& conexion, std::string_view desde, std::string_view hasta) {
  TotalesVentas t;
  const auto cobertura = PROBAR(plegar_resumenes(conexion, desde, hasta, true, kTotalesDelMes, kTotalesDelDia,
                                                 [&](const FilaPy& f) {
                                                   return sumar_totales_resumidos(
                                                       t, [&](std::size_t i) { return entero_o_cero(f, i); },
                                                       [&](int64_t total, int64_t comision, int64_t propina,
                                                           int64_t cmv) {
                                                         sumar_fraccion(t.total, fraccion_de_centesimos(total));
                                                         sumar_fraccion(t.comision, fraccion_de_centesimos(comision));
                                                         sumar_fraccion(t.propina, fraccion_de_centesimos(propina));
                                                         sumar_fraccion(t.cmv, fraccion_de_centesimos(cmv));
                                                       });
                                                 }));
  for (const auto& tramo : cobertura.tramos) PROBAR(sumar_totales_en_vivo(conexion, tramo, t));
  return t;
}

Res<std::map<puro::tiempo::Fecha, CobrosDia>> ventas_por_dia_resumidas(nucleo::ConexionBd& conexion,
                                                                      const std::vector<puro::tiempo::Fecha>& dias) {
  std::map<puro::tiempo::Fecha, CobrosDia> mapa;
  if (dias.empty()) return mapa;
  if (!PROBAR(triggers_completos(conexion))) return mapa;
  PROBAR(empezar_lectura(conexion));
  const std::string mes_actual = texto_mes(PROBAR(reloj::hoy_local()));
  std::vector<std::string> claves;
  for (const auto& d : dias)
    if (texto_mes(d) < mes_actual) claves.push_back(texto_dia(d));
  for (const auto& f : PROBAR(consultar_por_claves(
           conexion, {}, claves, "", "SELECT dia, cobros, total_cent FROM resumen_dia WHERE {donde} AND desconfiado = 0")))
    mapa[PROBAR(fecha_de_columna(f))] = CobrosDia{entero_o_cero(f, 1), centesimos_o_cero(f, 2)};
  return mapa;
}

Res<ResumenDiario> resumen_diario_de_ventas(nucleo::ConexionBd& conexion, std::string_view desde,
                                            std::string_view hasta) {
  ResumenDiario r;
  r.tramos = PROBAR(plegar_resumenes(conexion, desde, hasta, false, "",
                                     "SELECT dia, cobros, total_cent, lineas, cmv_cent FROM resumen_dia WHERE {donde}",
                                     [&](const FilaPy& f) -> Res<Nada> {
                                       r.dias[PROBAR(fecha_de_columna(f))] =
                                           DiaResumido{entero_o_cero(f, 1), centesimos_o_cero(f, 2),
                                                       entero_o_cero(f, 3), centesimos_o_cero(f, 4)};
                                       return Nada{};
                                     }))
                 .tramos;
  return r;
}

Res<std::vector<VentaPlato>> ventas_por_plato(nucleo::ConexionBd& conexion, std::string_view desde,
                                              std::string_view hasta) {
  PlatosPlegados plegados;
  const auto cobertura = PROBAR(cobertura_del_periodo(conexion, desde, hasta, true));
  PROBAR(recorrer_por_claves(
      conexion, cobertura.meses, cobertura.dias, kPlatosDelMes, kPlatosDelDia,
      [&](sqlite3_stmt* st) { return plegados.fila_resumida(st); }, [&] { return plegados.fin_de_consulta(); }));
  for (const auto& tramo : cobertura.tramos) PROBAR(plegados.tramo_en_vivo(conexion, tramo));
  return std::move(plegados).terminar();
}

Res<std::vector<VentasDelPeriodo>> ventas_de_varios_periodos(nucleo::ConexionBd& conexion,
                                                             const std::vector<puro::tiempo::RangoUtc>& periodos) {
  const std::vector<CoberturaPeriodo> coberturas = PROBAR(coberturas_de_periodos(conexion, periodos, true));
  // Which periods take each month and each day, by key.
  using PeriodosPorClave = std::map<std::string, std::vector<std::size_t>, std::less<>>;
  PeriodosPorClave por_mes, por_dia;
  for (std::size_t k = 0; k < periodos.size(); ++k) {
    const CoberturaPeriodo& c = coberturas[k];
    // Past one statement's keys the single readers fold a period in
    // several statements, and so may order its dishes otherwise.
    if (c.meses.size() > kClavesPorConsulta || c.dias.size() > kClavesPorConsulta)
      return puro::falla(ErrorNegocio::Interno("un período de más días que una consulta"));
    for (const auto& m : c.meses) por_mes[m].push_back(k);
    for (const auto& d : c.dias) por_dia[d].push_back(k);
  }
  const auto claves = [](const PeriodosPorClave& por) {
    std::vector<std::string> t;
    t.reserve(por.size());
    for (const auto& [clave, _] : por) t.push_back(clave);
    return t;
  };
  const std::vector<std::string> meses = claves(por_mes), dias = claves(por_dia);
  // The month statement over the months of all periods and then the day
  // statement over their days, each row (its key in column 6) handed to
  // `fila` for every period that takes its key, `fin` called after each.
  const auto por_niveles = [&](std::string_view sql_mes, std::string_view sql_dia, const auto& fila,
                               const auto& fin) -> Res<Nada> {
    for (const bool de_meses : {true, false}) {
      const PeriodosPorClave& por = de_meses ? por_mes : por_dia;
      // The rows of one key come together: the last key found is tried first.
      const std::vector<std::size_t>* ultimos = nullptr;
      std::string ultima;
      PROBAR(recorrer_por_claves(
          conexion, de_meses ? meses : std::vector<std::string>{}, de_meses ? std::vector<std::string>{} : dias,
          sql_mes, sql_dia,
          [&](sqlite3_stmt* st) -> Res<Nada> {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 6));
            const std::string_view clave(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 6)));
            if (!ultimos || clave != ultima) {
              const auto en = por.find(clave);
              if (en == por.end()) return puro::falla(ErrorNegocio::Interno("una fila de resumen que ningún período pidió"));
              ultima = std::string(clave);
              ultimos = &en->second;
            }
            for (std::size_t k : *ultimos) PROBAR(fila(k, st));
            return Nada{};
          },
          [] { return Res<Nada>(Nada{}); }));
      PROBAR(fin());
    }
    return Nada{};
  };

  std::vector<VentasDelPeriodo> r(periodos.size());
  // The amounts in hundredths summed whole and made fractions once: the
  // same fraction as adding n/100 row by row, which reduces every sum.
  struct Centesimos {
    puro::i128 total = 0, comision = 0, propina = 0, cmv = 0;
  };
  std::vector<Centesimos> centesimos(periodos.size());
  PROBAR(por_niveles(
      kTotalesDelMes, kTotalesDelDia,
      [&](std::size_t k, sqlite3_stmt* st) {
        const auto entero = [st](int i) {
          return sqlite3_column_type(st, i) == SQLITE_INTEGER ? sqlite3_column_int64(st, i) : int64_t{0};
        };
        Centesimos& c = centesimos[k];
        return sumar_totales_resumidos(r[k].totales, entero,
                                       [&](int64_t total, int64_t comision, int64_t propina, int64_t cmv) {
                                         c.total += total;
                                         c.comision += comision;
                                         c.propina += propina;
                                         c.cmv += cmv;
                                       });
      },
      [] { return Res<Nada>(Nada{}); }));
  const auto en_centesimos = [](puro::i128 n) { return *puro::fraccion::nueva(puro::desde_i128(n), puro::Entero(100)); };
  for (std::size_t k = 0; k < periodos.size(); ++k) {
    TotalesVentas& t = r[k].totales;
    sumar_fraccion(t.total, en_centesimos(centesimos[k].total));
    sumar_fraccion(t.comision, en_centesimos(centesimos[k].comision));
    sumar_fraccion(t.propina, en_centesimos(centesimos[k].propina));
    sumar_fraccion(t.cmv, en_centesimos(centesimos[k].cmv));
    for (const auto& tramo : coberturas[k].tramos) PROBAR(sumar_totales_en_vivo(conexion, tramo, t));
  }

  // Each period's month rows form one statement of the single reader, and
  // its day rows another.
  std::vector<PlatosPlegados> plegados(periodos.size());
  PROBAR(por_niveles(
      kPlatosDelMes, kPlatosDelDia, [&](std::size_t k, sqlite3_stmt* st) { return plegados[k].fila_resumida(st); },
      [&]() -> Res<Nada> {
        for (PlatosPlegados& p : plegados) PROBAR(p.fin_de_consulta());
        return Nada{};
      }));
  for (std::size_t k = 0; k < periodos.size(); ++k) {
    for (const auto& tramo : coberturas[k].tramos) PROBAR(plegados[k].tramo_en_vivo(conexion, tramo));
    r[k].platos = std::move(plegados[k]).terminar();
  }
  return r;
}

Res<std::vector<VentaPlatoTurno>> ventas_por_plato_y_turno(nucleo::ConexionBd& conexion, std::string_view desde,
                                                           std::string_view hasta) {
  PorPlatoYTurno acumulados;
  const auto cobertura = PROBAR(plegar_resumenes(
      conexion, desde, hasta, true, sql_plato_y_turno("resumen_mes_plato"), sql_plato_y_turno("resumen_dia_plato"),
      [&](const FilaPy& f) -> Res<Nada> {
        auto v = PROBAR(venta_de_fila<VentaPlatoTurno>(f, 3, true));
        v.id_turno = turno_de_celda(celda_en(f, 2));
        return acumular_venta_plato_turno(acumulados, std::move(v));
      }));
  for (const auto& tramo : cobertura.tramos)
    for (const auto& f : PROBAR(filas_en_vivo(
             conexion,
             "SELECT dv.id_producto, dv.vendido_por, v.id_turno_caja, COUNT(*), SUM(dv.cantidad_base), "
             "SUM(dv.importe), SUM(dv.costo_total_linea) FROM detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta "
             "WHERE +v.estado = 'pagada' AND v.fecha_venta >= ? AND v.fecha_venta < ? GROUP BY dv.id_producto, "
             "dv.vendido_por, v.id_turno_caja",
             tramo))) {
      auto v = PROBAR(venta_de_fila<VentaPlatoTurno>(f, 3, false));
      v.id_turno = turno_de_celda(celda_en(f, 2));
      PROBAR(acumular_venta_plato_turno(acumulados, std::move(v)));
    }
  return std::move(acumulados.lista);
}

Res<std::vector<CobrosTurno>> cobros_por_turno(nucleo::ConexionBd& conexion, std::string_view desde,
                                               std::string_view hasta) {
  PorTurno acumulados;
  const auto cobertura = PROBAR(plegar_resumenes(
      conexion, desde, hasta, true,
      "SELECT id_turno, SUM(cobros), SUM(total_cent) FROM resumen_mes_turno WHERE {donde} GROUP BY id_turno",
      "SELECT id_turno, SUM(cobros), SUM(total_cent) FROM resumen_dia_turno WHERE {donde} GROUP BY id_turno",
      [&](const FilaPy& f) {
        return acumular_cobros_turno(
            acumulados, CobrosTurno{turno_de_celda(celda_en(f, 0)), entero_o_cero(f, 1), centesimos_o_cero(f, 2)});
      }));
  for (const auto& tramo : cobertura.tramos)
    for (const auto& f : PROBAR(filas_en_vivo(conexion,
                                              "SELECT id_turno_caja, COUNT(*), SUM(total) FROM ventas WHERE +estado = "
                                              "'pagada' AND fecha_venta >= ? AND fecha_venta < ? GROUP BY id_turno_caja",
                                              tramo)))
      PROBAR(acumular_cobros_turno(acumulados, CobrosTurno{turno_de_celda(celda_en(f, 0)), entero_o_cero(f, 1),
                                                      PROBAR(fraccion_de_celda(celda_en(f, 2)))}));
  return std::move(acumulados.lista);
}

namespace {

// The summaries' shifts of ventas_de_platos_por_turno: each statement's rows
// summed by shift as they come, its shifts then taken in ascending order,
// as "GROUP BY id_turno" gives them; a year of dishes by shift is tens of
// thousands of rows, which SQLite would sort to group them.
Res<PorTurnoDePlatos> turnos_de_los_resumenes(nucleo::ConexionBd& conexion, const CoberturaPeriodo& cobertura) {
  PorTurnoDePlatos acumulados;
  struct Suma {
    int64_t ing = 0, cos_cent = 0;
  };
  std::unordered_map<int64_t, Suma> por_turno;
  PROBAR(recorrer_por_claves(
      conexion, cobertura.meses, cobertura.dias, "SELECT id_turno, ing, cos_cent FROM resumen_mes_plato WHERE {donde}",
      "SELECT id_turno, ing, cos_cent FROM resumen_dia_plato WHERE {donde}",
      [&](sqlite3_stmt* s) -> Res<Nada> {
        Suma& suma = por_turno[sqlite3_column_int64(s, 0)];
        PROBAR(sumar_a(suma.ing, sqlite3_column_int64(s, 1)));
        PROBAR(sumar_a(suma.cos_cent, sqlite3_column_int64(s, 2)));
        return Nada{};
      },
      [&]() -> Res<Nada> {
        std::vector<std::pair<int64_t, Suma>> orden(por_turno.begin(), por_turno.end());
        std::sort(orden.begin(), orden.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [id, suma] : orden)
          PROBAR(acumular_venta_turno(acumulados, VentaTurno{turno_de_celda(ValorSql::entero(id)), suma.ing,
                                                             fraccion_de_centesimos(suma.cos_cent)}));
        por_turno.clear();
        return Nada{};
      }));
  return acumulados;
}

// What stamps the file as one connection sees it, in or out of a
// transaction: the commits of other connections (PRAGMA data_version), the
// rows this connection changed (sqlite3_total_changes64), the schema and the
// connection's temporary schema, whose tables hide the file's of the same
// name. While all four read the same, nothing a statement reads can have
// changed.
struct SelloDeConexion {
  int64_t version = 0;
  int64_t esquema = 0;
  int64_t esquema_temporal = 0;
  int64_t cambios = 0;
  friend bool operator==(const SelloDeConexion&, const SelloDeConexion&) = default;
};

Res<int64_t> pragma(const nucleo::Conexion& c, std::string_view sql) {
  auto s = c.preparar_cacheada(sql);
  if (!s) return puro::falla(nucleo::ErrorNegocio(std::move(s).error()));
  if (sqlite3_step(s->get()) != SQLITE_ROW)
    return puro::falla(nucleo::ErrorNegocio::Interno(std::string(sql) + " no devolvió nada"));
  return sqlite3_column_int64(s->get(), 0);
}

Res<SelloDeConexion> sello_de_la_conexion(const nucleo::Conexion& c) {
  SelloDeConexion s;
  s.version = PROBAR(pragma(c, "PRAGMA data_version"));
  s.esquema = PROBAR(pragma(c, "PRAGMA schema_version"));
  s.esquema_temporal = PROBAR(pragma(c, "PRAGMA temp.schema_version"));
  s.cambios = sqlite3_total_changes64(c.db());
  return s;
}

// The last summaries' shifts read on a connection, with the keys they were
// read for and the file's stamp just before: the shift metrics of a year
// are asked for again and again while nothing is committed (every page of
// the reports, every export), and reading the year's summaries is most of
// their cost. Any commit to the file, by this connection or any other,
// changes the stamp, and then they are read again.
struct ResumenesRecordados {
  SelloDeConexion sello;
  std::vector<std::string> meses, dias;
  PorTurnoDePlatos turnos;
};
constexpr char kResumenesRecordados[] = "caja.precalculo.turnos_de_los_resumenes";

Res<PorTurnoDePlatos> turnos_de_los_resumenes_recordados(nucleo::ConexionBd& conexion,
                                                         const CoberturaPeriodo& cobertura) {
  sqlite3* db = conexion.conexion.db();
  if (db == nullptr || (cobertura.meses.empty() && cobertura.dias.empty()))
    return turnos_de_los_resumenes(conexion, cobertura);
  const SelloDeConexion sello = PROBAR(sello_de_la_conexion(conexion.conexion));
  auto* r = static_cast<ResumenesRecordados*>(sqlite3_get_clientdata(db, kResumenesRecordados));
  if (r != nullptr && r->sello == sello && r->meses == cobertura.meses && r->dias == cobertura.dias) return r->turnos;
  PorTurnoDePlatos turnos = PROBAR(turnos_de_los_resumenes(conexion, cobertura));
  if (r == nullptr) {
    r = new ResumenesRecordados;
    if (sqlite3_set_clientdata(db, kResumenesRecordados, r,
                               [](void* p) { delete static_cast<ResumenesRecordados*>(p); }) != SQLITE_OK)
      return turnos;  // SQLite has freed it
  }
  *r = ResumenesRecordados{sello, cobertura.meses, cobertura.dias, turnos};
  return turnos;
}

}  // namespace

Res<std::vector<VentaTurno>> ventas_de_platos_por_turno(nucleo::ConexionBd& conexion, std::string_view desde,
                                                         std::string_view hasta) {
  const auto cobertura = PROBAR(cobertura_del_periodo(conexion, desde, hasta, true));
  PorTurnoDePlatos acumulados = PROBAR(turnos_de_los_resumenes_recordados(conexion, cobertura));
  for (const auto& tramo : cobertura.tramos)
    for (const auto& f : PROBAR(filas_en_vivo(
             conexion,
             "SELECT v.id_turno_caja, SUM(dv.importe), SUM(dv.costo_total_linea) FROM detalle_ventas dv JOIN ventas v "
             "ON v.id = dv.id_venta WHERE +v.estado = 'pagada' AND v.fecha_venta >= ? AND v.fecha_venta < ? GROUP BY "
             "v.id_turno_caja",
             tramo)))
      PROBAR(acumular_venta_turno(acumulados, VentaTurno{turno_de_celda(celda_en(f, 0)), entero_o_cero(f, 1),
                                                         PROBAR(centesimos_estrictos(celda_en(f, 2)))}));
  return std::move(acumulados.lista);
}

Res<std::map<int64_t, UltimaVenta>> ultima_descripcion_por_producto(nucleo::ConexionBd& conexion,
                                                                    std::string_view desde, std::string_view hasta) {
  std::map<int64_t, UltimaVenta> mapa;
  const auto plegar = [&](const FilaPy& f) -> Res<Nada> {
    UltimaVenta candidata{celda_en(f, 1), celda_en(f, 2), celda_en(f, 3)};
    auto [en, nueva] = mapa.try_emplace(entero_o_cero(f, 0), candidata);
    if (nueva) return Nada{};
    const auto orden = comparar_celdas(candidata.ult_fecha, en->second.ult_fecha);
    if (orden > 0 || (orden == 0 && comparar_celdas(candidata.ult_id, en->second.ult_id) > 0))
      en->second = std::move(candidata);
    return Nada{};
  };
  const auto cobertura = PROBAR(plegar_resumenes(
      conexion, desde, hasta, true, "SELECT id_producto, ult_fecha, ult_id, ult_desc FROM resumen_mes_nombre WHERE {donde}",
      "SELECT id_producto, ult_fecha, ult_id, ult_desc FROM resumen_dia_nombre WHERE {donde}", plegar));
  for (const auto& tramo : cobertura.tramos)
    for (const auto& f : PROBAR(filas_en_vivo(
             conexion,
             "SELECT id_producto, fecha_venta, id, descripcion_legal FROM (SELECT dv.id_producto, v.fecha_venta, dv.id, "
             "dv.descripcion_legal, ROW_NUMBER() OVER (PARTITION BY dv.id_producto ORDER BY v.fecha_venta DESC, dv.id "
             "DESC) AS rn FROM detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta WHERE +v.estado = 'pagada' AND "
             "v.fecha_venta >= ? AND v.fecha_venta < ?) WHERE rn = 1",
             tramo)))
      PROBAR(plegar(f));
  return mapa;
}

Res<py::NumeroExacto> fraccion_a_numero(const FraccionPy& suma, bool hay_filas, bool entera) {
  if (!hay_filas) return py::NumeroExacto::Int(0);
  if (entera && suma.denominador == 1) {
    const auto n = puro::a_i128(suma.numerador);
    if (!n) return puro::falla(ErrorNegocio::FueraDeRango());
    return py::NumeroExacto::Int(*n);
  }
  return py::NumeroExacto::Float(PROBAR(py::dividir_enteros_grandes(suma.numerador, suma.denominador)));
}

FraccionPy fraccion_de_centesimos(int64_t n) { return *puro::fraccion::nueva(puro::Entero(n), puro::Entero(100)); }

Res<FraccionPy> fraccion_de_celda(const ValorSql& celda) {
  switch (celda.tipo()) {
    case ValorSql::Tipo::Null:
      return FraccionPy{};
    case ValorSql::Tipo::Int:
      return puro::fraccion::desde_entero(puro::Entero(*celda.si_entero()));
    case ValorSql::Tipo::Real: {
      auto f = puro::fraccion::desde_texto(py::celda_a_str(celda));
      if (!f) return puro::falla(convertir_error_cantidad(std::move(f).error()));
      return std::move(f).valor();
    }
    default:
      return puro::falla(
          ErrorNegocio::Interno("ValueError: Invalid literal for Fraction: " + nucleo::celda_en_depuracion(celda)));
  }
}

std::strong_ordering comparar_celdas(const ValorSql& a, const ValorSql& b) {
  if (a.si_entero() && b.si_entero()) return *a.si_entero() <=> *b.si_entero();
  const auto bytes = [](std::string_view x, std::string_view y) { return x.compare(y) <=> 0; };
  if (a.si_texto() && b.si_texto()) return bytes(*a.si_texto(), *b.si_texto());
  return bytes(py::celda_a_str(a), py::celda_a_str(b));
}

}  // namespace caja::precalculo
