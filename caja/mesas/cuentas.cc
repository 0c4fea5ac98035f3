/*
 * Hands out account numbers to diners by looking for the lowest one that no open session uses. The
 * public functions choose which diners need a number and pass them one by one to numerar, which
 * takes the write lock, finds the open cash shift, reads the numbers in use and writes the result.
 * Errors go straight back through PROBAR, leaving earlier writes of the same call in the caller's
 * transaction, so the caller must not commit after a failure.
 */
#include "caja/mesas/cuentas.h"

#include <set>
#include <vector>

#include "caja/py/filas.h"
#include "caja/py/sentencias.h"

namespace caja::mesas {

using nucleo::ConexionBd;
using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorSql;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

namespace {

// Whether the diner got a number.
Res<bool> numerar(ConexionBd& s, int64_t id_comensal) {
  // The lock has to come before both reads: a number found free without it could be taken by
  // another connection before the UPDATE.
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
  const auto turno = PROBAR(turno_efectivo_abierto(*c));
  if (!turno) return false;
  const auto en_uso = PROBAR(py::consultar_todas_las_filas(
      *c,
      "SELECT c.numero_cuenta AS numero_en_uso FROM comensales c JOIN sesiones_mesa s ON s.id = c.id_sesion "
      "WHERE s.estado = 'abierta' AND c.numero_cuenta IS NOT NULL",
      {}));
  // A set drops repeated numbers and makes each lookup in the search below cheap.
  std::set<int64_t> usados;
  for (const FilaPy& f : en_uso)
    if (auto n = py::fila_entero_opcional(f, "numero_en_uso")) usados.insert(*n);
  // Fills gaps first: with 1, 2 and 4 in use the search stops at 3; with none in use it gives 1.
  int64_t numero = 1;
  while (usados.count(numero)) ++numero;
  const ValorSql p[] = {ValorSql::entero(numero), ValorSql::entero(*turno), ValorSql::entero(id_comensal)};
  PROBAR(py::ejecutar_escritura(*c, "UPDATE comensales SET numero_cuenta = ?, id_turno_numero = ? WHERE id = ?", p));
  return true;
}

// The query must return a column named id; the order of its rows is kept, and the callers number
// diners in that order.
Res<std::vector<int64_t>> ids(const nucleo::Conexion& c, std::string_view sql, std::span<const ValorSql> p) {
  const auto filas = PROBAR(py::consultar_todas_las_filas(c, sql, p));
  std::vector<int64_t> r;
  r.reserve(filas.size());
  for (const FilaPy& f : filas) r.push_back(py::fila_entero(f, "id"));
  return r;
}

}  // namespace

Res<std::optional<int64_t>> turno_efectivo_abierto(const nucleo::Conexion& conexion) {
  const ValorSql id = PROBAR(py::consultar_escalar(
      conexion,
      "SELECT t.id FROM turnos_caja t JOIN cuentas_financieras c ON c.id = t.id_cuenta "
      "WHERE t.estado = 'abierto' AND c.tipo = 'efectivo' ORDER BY t.id LIMIT 1",
      {}));
  // Anything but an integer, such as the NULL of an empty result, means that no cash shift is
  // open.
  if (const int64_t* n = id.si_entero()) return std::optional<int64_t>(*n);
  return std::optional<int64_t>();
}

Res<puro::Nada> dar_numero_de_cuenta(ConexionBd& sesion, int64_t id_comensal) {
  // Whether a number was given is dropped on purpose: lacking an open shift is not an error, while
  // a database failure still is.
  PROBAR(numerar(sesion, id_comensal));
  return puro::Nada{};
}

Res<int64_t> numerar_cuentas_sin_numero(ConexionBd& sesion) {
  const auto sin_numero = PROBAR(ids(sesion.conexion,
                                     "SELECT c.id FROM comensales c JOIN sesiones_mesa s ON s.id = c.id_sesion "
                                     "WHERE s.estado = 'abierta' AND c.numero_cuenta IS NULL ORDER BY c.id",
                                     {}));
  int64_t numerados = 0;
  // Each call reads the numbers in use again, so a number given in one round counts as taken in
  // the next.
  for (int64_t id : sin_numero) numerados += PROBAR(numerar(sesion, id)) ? 1 : 0;
  return numerados;
}

Res<int64_t> renumerar_cuentas_reabiertas(ConexionBd& sesion, int64_t id_sesion) {
  const ValorSql p[] = {ValorSql::entero(id_sesion)};
  // A NULL number needs its own test because NULL = NULL is not true in SQL. Diners of the same
  // session are left out of the comparison, so only a clash with another open session counts.
  const auto a_renumerar = PROBAR(ids(
      sesion.conexion,
      "SELECT c.id FROM comensales c WHERE c.id_sesion = ? AND (c.numero_cuenta IS NULL OR EXISTS (SELECT 1 FROM "
      "comensales o JOIN sesiones_mesa so ON so.id = o.id_sesion WHERE so.estado = 'abierta' AND o.id_sesion != "
      "c.id_sesion AND o.numero_cuenta = c.numero_cuenta)) ORDER BY c.id",
      p));
  int64_t renumerados = 0;
  for (int64_t id : a_renumerar) {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
    const ValorSql q[] = {ValorSql::entero(id)};
    // Clearing comes first because numerar writes nothing without an open shift, and the diner
    // would otherwise keep the number that clashes.
    PROBAR(py::ejecutar_escritura(*c, "UPDATE comensales SET numero_cuenta = NULL, id_turno_numero = NULL WHERE id = ?", q));
    renumerados += PROBAR(numerar(sesion, id)) ? 1 : 0;
  }
  return renumerados;
}

}  // namespace caja::mesas
