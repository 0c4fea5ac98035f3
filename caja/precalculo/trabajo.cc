/*
 * Builds the missing day and month summaries of one database and then checks them, in a run that
 * can be queued or called directly. encolar hands ejecutar_precalculo to a background job; under a
 * process-wide lock it runs completar_resumen, the sample check and the sales audit in that order,
 * and an error in one skips those after it. completar_resumen takes its start from
 * punto_de_partida, stores days, then lists and rolls up months. Beside this, a counter tells
 * waiters when queued runs have ended, and a stop flag is read between units of work.
 */
#include "caja/precalculo/trabajo.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <system_error>

#include "caja/fondo.h"
#include "caja/precalculo/cobertura.h"
#include "caja/precalculo/dia.h"
#include "caja/precalculo/triggers.h"
#include "caja/precalculo/verificacion.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "caja/reloj.h"
#include "nucleo/api.h"
#include "nucleo/registros.h"

namespace caja::precalculo {
namespace {

using nucleo::ValorSql;
using puro::Nada;
using puro::tiempo::Fecha;

// The sub-second part of the clock's time since 1970, which picks the
// second day the run checks.
uint32_t nanos_del_reloj() {
  const puro::tiempo::FechaHora ahora = reloj::reloj_caja().ahora();
  return ahora.fecha < Fecha{1970, 1, 1} ? 0 : static_cast<uint32_t>(ahora.nanos);
}

// The runs started by encolar and not ended yet. Never destroyed: a run
// may still end while the process does.
struct Encoladas {
  std::mutex m;
  std::condition_variable cambio;
  int64_t n = 0;

  // Takes +1 or -1 from a Ficha. The count changes under the mutex, so a waiter between its test
  // and its sleep cannot miss the wake-up; zero is the only value anyone waits for.
  void sumar(int64_t k) {
    std::lock_guard l(m);
    n += k;
    if (n == 0) cambio.notify_all();
  }
};

Encoladas& encoladas() {
  static Encoladas* e = new Encoladas;
  return *e;
}

// Constant-initialised and trivially destroyed: a run may read it while
// the process ends.
std::atomic<bool> parada_pedida{false};

// The acquire load pairs with the release store in pedir_que_paren. It is asked between days,
// months and checks, so the one in progress is finished first.
bool hay_que_parar() { return parada_pedida.load(std::memory_order_acquire); }

}  // namespace

void encolar(const std::filesystem::path& ruta, const std::optional<std::string>& carpeta_de_trabajos) {
  // Counted until the job lets its body go: after the run and its marker,
  // also when the job skips the run or its thread never starts.
  struct Ficha {
    Ficha() { encoladas().sumar(1); }
    ~Ficha() { encoladas().sumar(-1); }
  };
  // The job owns copies of the path and of the Ficha pointer, so the caller's `ruta` may go away.
  // The Ficha exists before the job is launched, so a wait right after encolar already counts this
  // run.
  fondo::lanzar_trabajo(carpeta_de_trabajos, "precalculo.encolar",
                        [ruta, ficha = std::make_shared<Ficha>()] { ejecutar_precalculo(ruta); });
}

void esperar_corridas() {
  Encoladas& e = encoladas();
  std::unique_lock l(e.m);
  e.cambio.wait(l, [&] { return e.n == 0; });
}

bool esperar_corridas_hasta(std::chrono::steady_clock::time_point limite) {
  Encoladas& e = encoladas();
  std::unique_lock l(e.m);
  // The result is the condition itself, tested once more at the limit: with no runs left it is
  // true even if `limite` has already passed.
  return e.cambio.wait_until(l, limite, [&] { return e.n == 0; });
}

bool hay_corridas() {
  Encoladas& e = encoladas();
  std::lock_guard l(e.m);
  return e.n != 0;
}

void pedir_que_paren(bool parar) { parada_pedida.store(parar, std::memory_order_release); }

// One lock for the whole process, whatever the path: runs on two different databases also exclude
// each other.
std::mutex& cerrojo_del_trabajo() {
  // Never destroyed: a detached run may still hold it while the process ends.
  static std::mutex* m = new std::mutex;
  return *m;
}

void ejecutar_precalculo(const std::filesystem::path& ruta) {
  std::error_code ec;
  // The error_code overload does not throw, and a failed lookup counts as not found.
  if (!std::filesystem::exists(ruta, ec) || ec) return;
  // A run that loses here is dropped, not queued; the days it would have stored wait for the next
  // run.
  std::unique_lock turno(cerrojo_del_trabajo(), std::try_to_lock);
  if (!turno.owns_lock() || hay_que_parar()) return;
  // Read once, so a run that crosses midnight keeps the same last day throughout.
  const auto hoy = reloj::hoy_local();
  // A build that was asked to stop returns success, so the flag is read again here; without that
  // the run would go on to the checks. Missing triggers are a success too, and the checks still
  // run then.
  if (!hoy || !completar_resumen(ruta, *hoy) || hay_que_parar()) return;
  if (!verificar_muestra(ruta, nanos_del_reloj()) || hay_que_parar()) return;
  (void)nucleo::api::revisar_muestra_ventas(ruta);
}

Res<Nada> completar_resumen(const std::filesystem::path& ruta, Fecha hoy) {
  const PuntoDePartida partida = PROBAR(punto_de_partida(ruta, hoy));
  if (!partida.primero) return Nada{};
  // Half-open range: from 2024-03-15 with `hoy` 2024-07-15 the last day built is 2024-07-14, 122
  // days in all.
  for (Fecha d = *partida.primero; d < hoy; d = PROBAR(dia_siguiente(d))) {
    // Distrusted days are in the set as well, so they are skipped and not rebuilt.
    if (partida.existentes.contains(texto_dia(d))) continue;
    if (hay_que_parar()) return Nada{};
    PROBAR(resumir_dia(ruta, d));
  }
  // Listed after the day loop, so a month whose last missing day was just stored is rolled up in
  // this same run.
  for (const std::string& m : PROBAR(meses_por_consolidar(ruta, texto_mes(hoy)))) {
    if (hay_que_parar()) return Nada{};
    PROBAR(consolidar_mes(ruta, m, dias_del_mes(m)));
  }
  return Nada{};
}

Res<PuntoDePartida> punto_de_partida(const std::filesystem::path& ruta, Fecha hoy) {
  return nucleo::en_sesion(ruta, [&](nucleo::ConexionBd& conexion) -> Res<PuntoDePartida> {
    PuntoDePartida p;
    if (!PROBAR(triggers_completos(conexion))) {
      PROBAR(borrar_por_triggers_faltantes(conexion));
      // Both fields stay empty, so completar_resumen builds neither days nor months.
      return p;
    }
    const auto primero = PROBAR(primer_dia_con_datos(conexion));
    if (!primero || !(*primero < hoy)) return p;
    for (const auto& f : PROBAR(py::consultar_todas_las_filas(conexion.conexion, "SELECT dia FROM resumen_dia", {})))
      p.existentes.insert(py::celda_a_str(celda_en(f, 0)));
    p.primero = primero;
    return p;
  });
}

Res<std::optional<Fecha>> primer_dia_con_datos(nucleo::ConexionBd& conexion) {
  // Each inner MIN gives one row, NULL for an empty table, and the outer MIN skips NULLs; the
  // result is NULL only when neither table has a date.
  const ValorSql v = PROBAR(py::consultar_escalar(
      conexion.conexion,
      "SELECT MIN(f) FROM (SELECT MIN(fecha_venta) AS f FROM ventas UNION ALL SELECT MIN(fecha) FROM "
      "movimientos_inventario)",
      {}));
  const std::string* t = v.si_texto();
  if (!t || t->empty()) return std::optional<Fecha>{};
  return std::optional<Fecha>(PROBAR(fecha_de_texto(*t)));
}

Res<std::vector<std::string>> meses_por_consolidar(const std::filesystem::path& ruta, std::string_view mes_actual) {
  return nucleo::en_sesion(ruta, [&](nucleo::ConexionBd& conexion) -> Res<std::vector<std::string>> {
    // "YYYY-MM" texts sort in calendar order, so `<` keeps earlier months. One trusted day is
    // enough to be listed: a month whose data begin midway comes up on each run and is turned down
    // by consolidar_mes.
    const std::array<ValorSql, 1> p = {ValorSql::texto(std::string(mes_actual))};
    std::vector<std::string> meses;
    for (const auto& f : PROBAR(py::consultar_todas_las_filas(
             conexion.conexion,
             "SELECT substr(dia, 1, 7) AS m FROM resumen_dia WHERE desconfiado = 0 GROUP BY m HAVING m < ? AND m NOT "
             "IN (SELECT mes FROM resumen_mes)",
             p)))
      meses.push_back(py::celda_a_str(celda_en(f, 0)));
    return meses;
  });
}

Res<Nada> consolidar_mes(const std::filesystem::path& ruta, std::string_view mes, const std::vector<Fecha>& dias) {
  if (dias.empty()) return Nada{};
  return nucleo::en_sesion(ruta, [&](nucleo::ConexionBd& conexion) -> Res<Nada> {
    // Taken before the checks below, so no other writer can change the days between the count and
    // the inserts.
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(conexion));
    // The month's days as a range of the key that every day table begins
    // with: index seeks, where a LIKE pattern would scan each table whole.
    const ValorSql desde = ValorSql::texto(texto_dia(dias.front()));
    const ValorSql hasta = ValorSql::texto(texto_dia(PROBAR(dia_siguiente(dias.back()))));
    const std::array<ValorSql, 2> rango = {desde, hasta};
    const ValorSql confiados = PROBAR(py::consultar_escalar(
        *c, "SELECT COUNT(*) FROM resumen_dia WHERE dia >= ? AND dia < ? AND desconfiado = 0", rango));
    const int64_t* n = confiados.si_entero();
    // For April, 29 trusted rows of 30 end here without writing, whether the other day is
    // distrusted or absent. That is a success, not an error.
    if ((n ? *n : 0) != static_cast<int64_t>(dias.size())) return Nada{};
    const ValorSql clave = ValorSql::texto(std::string(mes));
    const std::array<ValorSql, 1> solo_mes = {clave};
    if (PROBAR(py::consultar_una_fila(*c, "SELECT 1 FROM resumen_mes WHERE mes = ?", solo_mes))) return Nada{};
    const std::string ini = PROBAR(medianoche_utc(dias.front()));
    const std::string fin = PROBAR(limites_utc_del_dia(dias.back())).second;
    const std::array<ValorSql, 5> cabeza = {clave, ValorSql::texto(ini), ValorSql::texto(fin), desde, hasta};
    // The first three placeholders fill the key and the UTC limits, the last two the range. The
    // days need no trust filter here: the count above has shown that each is trusted.
    PROBAR(py::ejecutar_escritura(
        *c,
        "INSERT INTO resumen_mes (mes, ini_utc, fin_utc, dias, cobros, total_cent, comision_cent, propina_cent, "
        "lineas, cmv_cent, movimientos) SELECT ?, ?, ?, COUNT(*), SUM(cobros), SUM(total_cent), SUM(comision_cent), "
        "SUM(propina_cent), SUM(lineas), SUM(cmv_cent), SUM(movimientos) FROM resumen_dia WHERE dia >= ? AND dia < ?",
        cabeza));
    const std::array<ValorSql, 3> detalle = {clave, desde, hasta};
    // These statements take month, start and end in the same order, so one array serves them all.
    // For names the latest sale wins and the id only breaks ties: id 3 on the 30th beats id 7 on
    // the 1st.
    for (std::string_view sql : {
             "INSERT INTO resumen_mes_plato (mes, id_producto, vendido_por, id_turno, lineas, base, ing, cos_cent) "
             "SELECT ?, id_producto, vendido_por, id_turno, SUM(lineas), SUM(base), SUM(ing), SUM(cos_cent) FROM "
             "resumen_dia_plato WHERE dia >= ? AND dia < ? GROUP BY id_producto, vendido_por, id_turno",
             "INSERT INTO resumen_mes_nombre (mes, id_producto, ult_fecha, ult_id, ult_desc) SELECT ?, id_producto, "
             "ult_fecha, ult_id, ult_desc FROM (SELECT id_producto, ult_fecha, ult_id, ult_desc, ROW_NUMBER() OVER "
             "(PARTITION BY id_producto ORDER BY ult_fecha DESC, ult_id DESC) AS rn FROM resumen_dia_nombre WHERE dia "
             ">= ? AND dia < ?) WHERE rn = 1",
             "INSERT INTO resumen_mes_turno (mes, id_turno, cobros, total_cent) SELECT ?, id_turno, SUM(cobros), "
             "SUM(total_cent) FROM resumen_dia_turno WHERE dia >= ? AND dia < ? GROUP BY id_turno",
             "INSERT INTO resumen_mes_mov (mes, id_ingrediente, tipo, n, base) SELECT ?, id_ingrediente, tipo, "
             "SUM(n), SUM(base) FROM resumen_dia_mov WHERE dia >= ? AND dia < ? GROUP BY id_ingrediente, tipo"})
      PROBAR(py::ejecutar_escritura(*c, sql, detalle));
    return Nada{};
  });
}

}  // namespace caja::precalculo
