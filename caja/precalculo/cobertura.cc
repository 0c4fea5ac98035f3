/*
 * Splits a UTC period into months and days that trusted summary rows can answer and stretches to
 * be read live, then runs queries over those keys. The bounds and the triggers are checked first,
 * and a period that does not qualify stays live as a whole. Otherwise the trusted keys are read
 * and one walk over the local days shares them out. The reads run in a transaction that
 * empezar_lectura opens and leaves open for the caller. While a UnaCoberturaPorPedido lives on the
 * thread, finished coverages are kept in it and reused.
 */
#include "caja/precalculo/cobertura.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <set>
#include <tuple>
#include <variant>

#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "caja/precalculo/triggers.h"
#include "caja/reloj.h"
#include "puro/pytexto.h"
#include "puro/tiempo_texto.h"

namespace caja::precalculo {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorSql;
using puro::tiempo::Fecha;

// The scan resumes after the marker in the source text, so a "{donde}" inside the inserted clause
// would not be expanded again.
std::string reemplazar_donde(std::string_view sql, const std::string& clausula) {
  std::string fuera;
  constexpr std::string_view kMarca = "{donde}";
  std::size_t desde = 0;
  for (std::size_t en; (en = sql.find(kMarca, desde)) != std::string_view::npos; desde = en + kMarca.size())
    fuera.append(sql.substr(desde, en - desde)).append(clausula);
  fuera.append(sql.substr(desde));
  return fuera;
}

ErrorNegocio interno(const puro::ErrorCantidad& e) { return ErrorNegocio::Interno(puro::forma_diagnostica(e)); }

// The texts of the first column of every row.
Res<std::set<std::string, std::less<>>> claves_usables(nucleo::ConexionBd& c, std::string_view sql,
                                                       std::string primera, std::string ultima) {
  const std::array<ValorSql, 2> p = {ValorSql::texto(std::move(primera)), ValorSql::texto(std::move(ultima))};
  std::set<std::string, std::less<>> claves;
  for (const auto& f : PROBAR(py::consultar_todas_las_filas(c.conexion, sql, p)))
    claves.insert(py::celda_a_str(celda_en(f, 0)));
  return claves;
}

}  // namespace

// Autocommit is 0 inside a transaction, so one already open is joined: SQLite refuses a BEGIN
// within another. A plain BEGIN is deferred, and the first read fixes the state that later reads
// see, which keeps the summaries and the live rows consistent with each other. Nothing here ends
// the transaction.
Res<puro::Nada> empezar_lectura(nucleo::ConexionBd& conexion) {
  if (sqlite3_get_autocommit(conexion.conexion.db()) == 0) return puro::Nada{};
  if (auto r = conexion.conexion.ejecutar_lote("BEGIN"); !r) return puro::falla(py::error_sql_a_negocio(std::move(r).error()));
  return puro::Nada{};
}

namespace {
// Points to the innermost living object of this thread, or is null when results are not being
// kept. cobertura_del_periodo also clears it for the length of a computation.
thread_local UnaCoberturaPorPedido* cobertura_del_pedido = nullptr;
}  // namespace

// The objects nest like a stack: each remembers the one before it and puts it back when destroyed.
// They must therefore end in reverse order, on the thread that made them.
UnaCoberturaPorPedido::UnaCoberturaPorPedido() : anterior_(cobertura_del_pedido) { cobertura_del_pedido = this; }
UnaCoberturaPorPedido::~UnaCoberturaPorPedido() { cobertura_del_pedido = anterior_; }

namespace {

// A period of whole local days, its usable summaries still to be read.
struct DiasDelPeriodo {
  // fin is exclusive, while dia_ultimo is the day before it, because the BETWEEN queries include
  // both ends.
  Fecha primero, fin;
  std::string dia_primero, dia_ultimo;  // "YYYY-MM-DD" of its first and last day
};

// The keys of trusted summary rows; a set read over more days than a
// period's answers the same for each of its days and months.
struct Usables {
  std::set<std::string, std::less<>> dias, meses;
};

// What can be told before reading the usable summaries: the coverage
// itself (empty, or all live), or the period's days.
Res<std::variant<CoberturaPeriodo, DiasDelPeriodo>> antes_de_los_usables(nucleo::ConexionBd& conexion,
                                                                        std::string_view desde,
                                                                        std::string_view hasta) {
  CoberturaPeriodo cobertura;
  // An empty or reversed period covers nothing and returns before any transaction is opened.
  if (desde >= hasta) return cobertura;
  PROBAR(empezar_lectura(conexion));
  CoberturaPeriodo en_vivo;
  en_vivo.tramos.push_back({std::string(desde), std::string(hasta)});

  const auto primero = fecha_de_texto(desde);
  const auto fin = fecha_de_texto(hasta);
  // A bound that cannot be read as a date is no error here: the period is read live with the texts
  // as given.
  if (!primero || !fin) return en_vivo;
  // Converting the day back to UTC must reproduce the bound exactly, which shows that it is a
  // local midnight. A bound at half past three in the afternoon gives back another text, and the
  // period stays live, since a summary row cannot answer part of a day.
  if (PROBAR(medianoche_utc(*primero)) != desde || PROBAR(medianoche_utc(*fin)) != hasta) return en_vivo;
  // When this check answers no, summary rows are not used at all, whatever their own desconfiado
  // mark says.
  if (!PROBAR(triggers_completos(conexion))) return en_vivo;
  if (!(*primero < *fin)) return cobertura;
  const auto ultimo = puro::tiempo::restar_dias(*fin, 1);
  if (!ultimo) return puro::falla(ErrorNegocio::FueraDeRango());
  return DiasDelPeriodo{*primero, *fin, texto_dia(*primero), texto_dia(*ultimo)};
}

// Zero-padded keys sort as text in calendar order, so BETWEEN works on them. The month range may
// take in months that are partly outside: 2024-03-15 to 2024-06-30 reads from 2024-03, and
// repartir_dias turns March down. Without con_meses the month set stays empty, so no month is
// chosen there.
Res<Usables> leer_usables(nucleo::ConexionBd& conexion, const std::string& dia_primero, const std::string& dia_ultimo,
                          bool con_meses) {
  Usables u;
  u.dias = PROBAR(claves_usables(conexion, "SELECT dia FROM resumen_dia WHERE dia BETWEEN ? AND ? AND desconfiado = 0",
                                 dia_primero, dia_ultimo));
  if (con_meses)
    u.meses =
        PROBAR(claves_usables(conexion, "SELECT mes FROM resumen_mes WHERE mes BETWEEN ? AND ? AND desconfiado = 0",
                              dia_primero.substr(0, 7), dia_ultimo.substr(0, 7)));
  return u;
}

// One walk over the days: a run of live days is closed by the first day
// that a summary covers, and by the end of the period.
Res<CoberturaPeriodo> repartir_dias(const DiasDelPeriodo& p, std::string_view hasta, const Usables& u,
                                    const std::string& mes_actual) {
  CoberturaPeriodo cobertura;
  std::optional<Fecha> corrida;
  std::set<std::string, std::less<>> tomados;
  for (Fecha d = p.primero; d < p.fin; d = PROBAR(dia_siguiente(d))) {
    const std::string mes = texto_mes(d);
    enum class Como { Vivo, Mes, Tomado, Dia } como = Como::Vivo;
    std::string dia;
    // The current month and later ones stay live even if summary rows exist for them.
    if (mes < mes_actual) {
      const Fecha uno = puro::tiempo::primer_dia_del_mes(d);
      const Fecha fin_de_mes{d.anio, d.mes, puro::tiempo::dias_del_mes(d.anio, d.mes)};
      // A month counts only when it lies wholly inside the period. From 1 March up to 1 May, 31
      // March is before fin, so March is taken on its first day and its other 30 days become
      // Tomado, which keeps them from being counted twice.
      if (!tomados.contains(mes) && u.meses.contains(mes) && p.primero <= uno && fin_de_mes < p.fin)
        como = Como::Mes;
      else if (tomados.contains(mes))
        como = Como::Tomado;
      else if (u.dias.contains(dia = texto_dia(d)))
        como = Como::Dia;
    }
    if (como == Como::Vivo) {
      // Only the first live day is noted; the following ones lengthen the run without further
      // work.
      if (!corrida) corrida = d;
      continue;
    }
    // The stretch ends at the midnight that begins day d, exclusive. Live days 3 and 4 followed by
    // a covered day 5 give one stretch from midnight of the 3rd to midnight of the 5th.
    if (corrida) {
      cobertura.tramos.push_back({PROBAR(medianoche_utc(*corrida)), PROBAR(medianoche_utc(d))});
      corrida.reset();
    }
    // A Tomado day matches neither branch, since its month is already in the list.
    if (como == Como::Mes) {
      tomados.insert(mes);
      cobertura.meses.push_back(mes);
    } else if (como == Como::Dia) {
      cobertura.dias.push_back(std::move(dia));
    }
  }
  // hasta can close the stretch as it stands, because it was checked to be the midnight of p.fin.
  if (corrida) cobertura.tramos.push_back({PROBAR(medianoche_utc(*corrida)), std::string(hasta)});
  return cobertura;
}

}  // namespace

Res<CoberturaPeriodo> cobertura_del_periodo(nucleo::ConexionBd& conexion, std::string_view desde,
                                            std::string_view hasta, bool con_meses) {
  if (UnaCoberturaPorPedido* pedido = cobertura_del_pedido) {
    auto clave = std::tuple(conexion.ruta.native(), std::string(desde), std::string(hasta), con_meses);
    if (const auto hecha = pedido->hechas_.find(clave); hecha != pedido->hechas_.end()) {
      // A kept answer must still leave a transaction open, as a fresh one does: this connection
      // may be another one on the same path, or its earlier transaction may have ended.
      if (desde < hasta) PROBAR(empezar_lectura(conexion));
      return hecha->second;
    }
    // With the pointer cleared, the inner call skips the lookup and computes. The pointer is put
    // back before the result is stored, and a failure is not stored, so a later call tries again.
    cobertura_del_pedido = nullptr;
    auto r = cobertura_del_periodo(conexion, desde, hasta, con_meses);
    cobertura_del_pedido = pedido;
    if (r) pedido->hechas_.emplace(std::move(clave), *r);
    return r;
  }
  auto antes = PROBAR(antes_de_los_usables(conexion, desde, hasta));
  if (auto* hecha = std::get_if<CoberturaPeriodo>(&antes)) return std::move(*hecha);
  const DiasDelPeriodo& dias = std::get<DiasDelPeriodo>(antes);
  const std::string mes_actual = texto_mes(PROBAR(reloj::hoy_local()));
  const Usables usables = PROBAR(leer_usables(conexion, dias.dia_primero, dias.dia_ultimo, con_meses));
  return repartir_dias(dias, hasta, usables, mes_actual);
}

// Gives what cobertura_del_periodo gives for each period, but reads the trusted keys once over a
// span that holds them all. For March and June it reads 1 March to 30 June; the keys of April and
// May are loaded, yet neither walk looks them up.
Res<std::vector<CoberturaPeriodo>> coberturas_de_periodos(nucleo::ConexionBd& conexion,
                                                          const std::vector<puro::tiempo::RangoUtc>& periodos,
                                                          bool con_meses) {
  UnaCoberturaPorPedido* pedido = cobertura_del_pedido;
  // After the first loop each position has a value in exactly one of the two vectors: hechas when
  // the answer is already known, por_leer when its days still need the keys.
  std::vector<std::optional<CoberturaPeriodo>> hechas(periodos.size());
  std::vector<std::optional<DiasDelPeriodo>> por_leer(periodos.size());
  std::optional<std::pair<std::string, std::string>> tramo;  // the first and the last day of all
  for (std::size_t k = 0; k < periodos.size(); ++k) {
    const auto& [desde, hasta] = periodos[k];
    if (pedido) {
      const auto hecha = pedido->hechas_.find(std::tuple(conexion.ruta.native(), desde, hasta, con_meses));
      if (hecha != pedido->hechas_.end()) {
        if (desde < hasta) PROBAR(empezar_lectura(conexion));
        hechas[k] = hecha->second;
        continue;
      }
    }
    auto antes = PROBAR(antes_de_los_usables(conexion, desde, hasta));
    if (auto* c = std::get_if<CoberturaPeriodo>(&antes)) {
      hechas[k] = std::move(*c);
      continue;
    }
    DiasDelPeriodo& d = std::get<DiasDelPeriodo>(antes);
    if (!tramo)
      tramo.emplace(d.dia_primero, d.dia_ultimo);
    else
      tramo.emplace(std::min(tramo->first, d.dia_primero), std::max(tramo->second, d.dia_ultimo));
    por_leer[k] = std::move(d);
  }
  // Without a period that needs keys, neither the clock nor the summary tables are read.
  if (tramo) {
    const std::string mes_actual = texto_mes(PROBAR(reloj::hoy_local()));
    const Usables usables = PROBAR(leer_usables(conexion, tramo->first, tramo->second, con_meses));
    for (std::size_t k = 0; k < periodos.size(); ++k)
      if (por_leer[k]) hechas[k] = PROBAR(repartir_dias(*por_leer[k], periodos[k].hasta, usables, mes_actual));
  }
  std::vector<CoberturaPeriodo> r;
  r.reserve(periodos.size());
  // Every slot of hechas is filled by now, so it can be dereferenced. The copy for the request is
  // made before the value is moved out, and emplace leaves an existing entry alone when a period
  // is repeated.
  for (std::size_t k = 0; k < periodos.size(); ++k) {
    if (pedido)
      pedido->hechas_.emplace(std::tuple(conexion.ruta.native(), periodos[k].desde, periodos[k].hasta, con_meses),
                              *hechas[k]);
    r.push_back(std::move(*hechas[k]));
  }
  return r;
}

namespace {

// Each statement of the month keys and then of the day keys, in batches
// of at most kClavesPorConsulta: its text and its parameters.
Res<puro::Nada> por_tandas(const std::vector<std::string>& meses, const std::vector<std::string>& dias,
                           std::string_view sql_mes, std::string_view sql_dia,
                           const std::function<Res<puro::Nada>(const std::string&, const std::vector<ValorSql>&)>& f) {
  const std::array<std::tuple<const std::vector<std::string>*, std::string_view, std::string_view>, 2> tandas = {
      {{&meses, sql_mes, "mes"}, {&dias, sql_dia, "dia"}}};
  for (const auto& [claves, sql, columna] : tandas) {
    for (std::size_t i = 0; i < claves->size(); i += kClavesPorConsulta) {
      // The last batch takes what remains: with a limit of 100, 250 keys would go as 100, 100 and
      // 50. An empty list runs no statement.
      const std::size_t n = std::min(kClavesPorConsulta, claves->size() - i);
      std::vector<ValorSql> parametros;
      parametros.reserve(n);
      for (std::size_t k = 0; k < n; ++k) parametros.push_back(ValorSql::texto((*claves)[i + k]));
      // The clause carries as many markers as the batch has keys, so full batches of one table
      // share the same text.
      PROBAR(f(reemplazar_donde(sql, std::string(columna) + " IN (" + py::marcadores_de_parametros(n) + ")"),
               parametros));
    }
  }
  return puro::Nada{};
}

}  // namespace

// Rows of different batches are appended, not combined. A statement that sums or groups gives
// partial results for each batch, and the caller has to add them up.
Res<std::vector<nucleo::FilaPy>> consultar_por_claves(nucleo::ConexionBd& conexion,
                                                     const std::vector<std::string>& meses,
                                                     const std::vector<std::string>& dias, std::string_view sql_mes,
                                                     std::string_view sql_dia) {
  std::vector<nucleo::FilaPy> filas;
  PROBAR(por_tandas(meses, dias, sql_mes, sql_dia,
                    [&](const std::string& texto, const std::vector<ValorSql>& parametros) -> Res<puro::Nada> {
                      for (auto& f : PROBAR(py::consultar_todas_las_filas(conexion.conexion, texto, parametros)))
                        filas.push_back(std::move(f));
                      return puro::Nada{};
                    }));
  return filas;
}

// Hands over rows one by one without collecting them. fila gets the statement standing on a row,
// and text or blob pointers taken from it do not outlive the next step. fin runs after every
// batch, so several times for a long list and not at all without keys. A failure from either ends
// the whole run.
Res<puro::Nada> recorrer_por_claves(nucleo::ConexionBd& conexion, const std::vector<std::string>& meses,
                                    const std::vector<std::string>& dias, std::string_view sql_mes,
                                    std::string_view sql_dia, const std::function<Res<puro::Nada>(sqlite3_stmt*)>& fila,
                                    const std::function<Res<puro::Nada>()>& fin) {
  return por_tandas(meses, dias, sql_mes, sql_dia,
                    [&](const std::string& texto, const std::vector<ValorSql>& parametros) -> Res<puro::Nada> {
                      nucleo::SentenciaCacheada s = PROBAR(conexion.conexion.preparar_cacheada(texto));
                      PROBAR(nucleo::vincular_parametros(s.get(), parametros));
                      for (;;) {
                        const int rc = sqlite3_step(s.get());
                        if (rc == SQLITE_DONE) break;
                        if (rc != SQLITE_ROW)
                          return puro::falla(nucleo::ErrorNegocio(nucleo::leer_error_sqlite(conexion.conexion.db(), rc)));
                        PROBAR(fila(s.get()));
                      }
                      return fin();
                    });
}

// Failures keep their origin: a text that cannot be converted gives an Interno error, while a day
// that cannot be parsed gives the Valor error of leer_dia.
Res<Fecha> fecha_de_texto(std::string_view texto) {
  auto local = puro::tiempo::texto_fecha_py(texto, "%Y-%m-%d");
  if (!local) return puro::falla(interno(local.error()));
  return leer_dia(*local);
}

// The lambdas share the cursor i and return null on success or the message of the failure. Blanks
// may precede a number but not a dash: " 2024- 7-5" reads as 5 July 2024, while "2024 -07-05"
// fails with kInvalido. Blanks after the day count as trailing input.
Res<Fecha> leer_dia(std::string_view t) {
  static constexpr const char* kCorto = "premature end of input";
  static constexpr const char* kInvalido = "input contains invalid characters";
  static constexpr const char* kRango = "input is out of range";
  std::size_t i = 0;
  const auto saltar_blancos = [&] {
    while (i < t.size()) {
      const auto c = puro::pytexto::decodificar(t, i);
      if (!c.valido || !puro::pytexto::es_white_space(c.punto)) return;
      i += c.largo;
    }
  };
  // At least one and at most `max` ASCII digits.
  const auto digitos = [&](std::size_t max, int64_t& n) -> const char* {
    if (i >= t.size()) return kCorto;
    n = 0;
    std::size_t k = 0;
    // Digits beyond max are left for the next step. The overflow checks matter for a signed year,
    // whose length has no limit.
    for (; k < max && i + k < t.size() && t[i + k] >= '0' && t[i + k] <= '9'; ++k)
      if (__builtin_mul_overflow(n, 10, &n) || __builtin_add_overflow(n, t[i + k] - '0', &n)) return kRango;
    if (k == 0) return kInvalido;
    i += k;
    return nullptr;
  };
  const auto guion = [&]() -> const char* {
    if (i >= t.size()) return kCorto;
    if (t[i] != '-') return kInvalido;
    ++i;
    return nullptr;
  };
  const auto error = [](const char* m) { return puro::falla(ErrorNegocio::Valor(m)); };

  int64_t anio = 0, mes = 0, dia = 0;
  saltar_blancos();
  bool negativo = false;
  // Without a sign, "20245-01-01" stops after 2024 and fails on the 5 where a dash is due;
  // "+20245-01-01" gets past this step.
  std::size_t max_anio = 4;  // a sign lifts the limit
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    negativo = t[i++] == '-';
    max_anio = SIZE_MAX;
  }
  if (const char* e = digitos(max_anio, anio)) return error(e);
  if (negativo) anio = -anio;
  // Checked before the dash is read, so a year out of range is reported ahead of faults further
  // on.
  if (anio < INT32_MIN || anio > INT32_MAX) return error(kRango);
  if (const char* e = guion()) return error(e);
  saltar_blancos();
  if (const char* e = digitos(2, mes)) return error(e);
  if (mes < 1 || mes > 12) return error(kRango);
  if (const char* e = guion()) return error(e);
  saltar_blancos();
  if (const char* e = digitos(2, dia)) return error(e);
  if (dia < 1 || dia > 31) return error(kRango);
  if (i < t.size()) return error("trailing input");
  // The test above knows nothing of month lengths: 30 February passes it, and fecha_py has to
  // decide whether the date exists.
  auto fecha = puro::tiempo::fecha_py(anio, mes, dia);
  if (!fecha) return error(kRango);
  return *fecha;
}

Res<Fecha> dia_siguiente(Fecha d) {
  auto r = puro::tiempo::sumar_dias(d, 1);
  if (!r) return puro::falla(ErrorNegocio::FueraDeRango());
  return *r;
}

Res<std::string> medianoche_utc(Fecha fecha) {
  auto r = puro::tiempo::fecha_local_a_utc_texto(fecha);
  if (!r) return puro::falla(interno(r.error()));
  return std::move(r).valor();
}

// The fixed width makes text order equal calendar order for years 0 to 9999, on which the month
// comparison in repartir_dias and the BETWEEN queries rely.
std::string texto_mes(Fecha f) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d", f.anio, f.mes);
  return b;
}

std::string texto_dia(Fecha f) {
  char b[40];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", f.anio, f.mes, f.dia);
  return b;
}

// The values 1, 2 and 3 give "[1, 2, 3]", and an empty vector gives "[]".
std::string lista_de_enteros_como_texto(const std::vector<int64_t>& valores) {
  std::string t = "[";
  for (std::size_t i = 0; i < valores.size(); ++i) {
    if (i) t += ", ";
    t += std::to_string(valores[i]);
  }
  return t + "]";
}

}  // namespace caja::precalculo
