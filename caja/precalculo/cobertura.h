// How a report period splits between the summaries and the live tables, and
// the small date and text operations of the summaries.
//
// A period is two UTC texts "YYYY-MM-DD HH:MM:SS", desde included and hasta
// excluded, compared as texts, as ventas.fecha_venta and
// movimientos_inventario.fecha are stored. Only months before the current
// local month are ever read from summaries; a day or month whose summary row
// is missing or marked desconfiado goes through the next finer level (a
// month through its days, a day live). Without all the summary triggers, or
// with bounds that are not local midnights, the whole period is read live.
//
// The read transaction: the coverage (and so every reader built on it) runs
// "BEGIN" when the session has no transaction open, so that the usable sets,
// the summary rows and the live rows come from one snapshot while the summary
// job writes on its own connection. It never ends that transaction: the
// session's cerrar_conexion does. A caller that also writes on the session
// begins its write (nucleo::iniciar_escritura) before the first read; the
// readers then run inside it and begin nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "caja/precalculo/celdas.h"
#include "nucleo/conexion.h"
#include "nucleo/filas.h"
#include "puro/tiempo.h"
#include "puro/tiempo_periodos.h"

namespace caja::precalculo {

// Summary keys bound per statement.
inline constexpr std::size_t kClavesPorConsulta = 400;

// Instants from desde (included) to hasta (excluded), read live.
struct Tramo {
  std::string desde;
  std::string hasta;
  friend bool operator==(const Tramo&, const Tramo&) = default;
};

struct CoberturaPeriodo {
  std::vector<std::string> meses;  // "YYYY-MM", ascending: whole months from resumen_mes
  std::vector<std::string> dias;   // "YYYY-MM-DD", ascending: days from resumen_dia, outside `meses`
  std::vector<Tramo> tramos;       // ascending and disjoint
  friend bool operator==(const CoberturaPeriodo&, const CoberturaPeriodo&) = default;
};

// Every instant of a non-empty period falls in exactly one month, day or
// range. Empty (all three lists) when desde >= hasta, or when the period holds
// no whole day. With con_meses false `meses` stays empty and every usable day
// of a past month is in `dias`.
Res<CoberturaPeriodo> cobertura_del_periodo(nucleo::ConexionBd& conexion, std::string_view desde,
                                            std::string_view hasta, bool con_meses);

// cobertura_del_periodo of each period (con_meses for all), the usable
// days and months read once over the days of them all.
Res<std::vector<CoberturaPeriodo>> coberturas_de_periodos(nucleo::ConexionBd& conexion,
                                                          const std::vector<puro::tiempo::RangoUtc>& periodos,
                                                          bool con_meses);

// While alive on this thread, the coverage of each period asked (by file,
// bounds and con_meses) is worked out once and answered again: a request
// that runs many readers over the same periods (the summary comparison, ten
// periods of several readers each) walks each calendar and reads its usable
// summaries once. Each answer still begins the session's read transaction.
// Scopes nest; each keeps its own answers.
class UnaCoberturaPorPedido {
 public:
  UnaCoberturaPorPedido();
  ~UnaCoberturaPorPedido();
  UnaCoberturaPorPedido(const UnaCoberturaPorPedido&) = delete;
  UnaCoberturaPorPedido& operator=(const UnaCoberturaPorPedido&) = delete;

 private:
  friend Res<CoberturaPeriodo> cobertura_del_periodo(nucleo::ConexionBd&, std::string_view, std::string_view, bool);
  friend Res<std::vector<CoberturaPeriodo>> coberturas_de_periodos(nucleo::ConexionBd&,
                                                                   const std::vector<puro::tiempo::RangoUtc>&, bool);
  UnaCoberturaPorPedido* anterior_;
  std::map<std::tuple<std::string, std::string, std::string, bool>, CoberturaPeriodo> hechas_;
};

// The rows of `sql_mes` over the month keys and then of `sql_dia` over the
// day keys, "{donde}" replaced by "mes IN (?,...)" / "dia IN (?,...)" for
// each batch of at most kClavesPorConsulta keys; an empty list runs nothing
// (and its SQL may be empty). The first failing query's error is returned.
Res<std::vector<nucleo::FilaPy>> consultar_por_claves(nucleo::ConexionBd& conexion,
                                                     const std::vector<std::string>& meses,
                                                     const std::vector<std::string>& dias, std::string_view sql_mes,
                                                     std::string_view sql_dia);

// The same statements, each row handed to `fila` as SQLite gives it (no
// row is kept), and `fin` called after each statement's last row: for
// readers of tens of thousands of summary rows that fold them as they come.
Res<puro::Nada> recorrer_por_claves(nucleo::ConexionBd& conexion, const std::vector<std::string>& meses,
                                    const std::vector<std::string>& dias, std::string_view sql_mes,
                                    std::string_view sql_dia, const std::function<Res<puro::Nada>(sqlite3_stmt*)>& fila,
                                    const std::function<Res<puro::Nada>()>& fin);

// Runs "BEGIN" when the session has no transaction open (the read
// transaction above); Interno with SQLite's text when it fails.
Res<puro::Nada> empezar_lectura(nucleo::ConexionBd& conexion);

// The Paraguay calendar date of a stored UTC text (puro::tiempo::texto_fecha_py
// with "%Y-%m-%d"): a text it cannot read is Interno with the quantity
// error's diagnostic form.
Res<puro::tiempo::Fecha> fecha_de_texto(std::string_view texto);

// A date written "%Y-%m-%d" (the dia of the summary tables), or Valor with
// the date parser's message: "premature end of input", "input contains
// invalid characters", "input is out of range" (also for a date that does
// not exist, or outside years 1 to 9999) or "trailing input". White space
// is skipped before each number; the year takes up to four digits, or any
// number after a sign; month and day one or two.
Res<puro::tiempo::Fecha> leer_dia(std::string_view texto);

// The next date; FueraDeRango after 9999-12-31.
Res<puro::tiempo::Fecha> dia_siguiente(puro::tiempo::Fecha fecha);

// The UTC text of 00:00 Paraguay time on the date; outside years 1 to 9999,
// Interno with the quantity error's diagnostic form.
Res<std::string> medianoche_utc(puro::tiempo::Fecha fecha);

// "YYYY-MM" and "YYYY-MM-DD", zero-padded.
std::string texto_mes(puro::tiempo::Fecha fecha);
std::string texto_dia(puro::tiempo::Fecha fecha);

// Python's str() of a list of integers: "[3, -1, 20]", "[]".
std::string lista_de_enteros_como_texto(const std::vector<int64_t>& valores);

}  // namespace caja::precalculo
