/*
 * Checks that the summary triggers are in place and empties the summary tables. The check looks
 * the trigger names up in sqlite_master once per schema version and remembers the answer on the
 * connection. Both wipes share one routine that opens the write transaction but does not end it:
 * the restore wipe closes its own connection, while the other leaves the transaction to its
 * caller.
 */
#include "caja/precalculo/triggers.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "caja/py/sentencias.h"

namespace caja::precalculo {
namespace {

// Each day's and month's details go before the row they belong to.
constexpr std::array<std::string_view, 10> kBorrados = {
    "DELETE FROM resumen_dia_plato", "DELETE FROM resumen_dia_nombre", "DELETE FROM resumen_dia_turno",
    "DELETE FROM resumen_dia_mov",   "DELETE FROM resumen_dia",        "DELETE FROM resumen_mes_plato",
    "DELETE FROM resumen_mes_nombre", "DELETE FROM resumen_mes_turno", "DELETE FROM resumen_mes_mov",
    "DELETE FROM resumen_mes"};

// A failed delete returns at once, with the earlier deletes still pending in the open transaction,
// so the caller must roll back.
Res<puro::Nada> borrar_todo(nucleo::ConexionBd& conexion) {
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(conexion));
  for (std::string_view sql : kBorrados) PROBAR(py::ejecutar_escritura(*c, sql, {}));
  return puro::Nada{};
}

}  // namespace

namespace {

// The answer of triggers_completos kept on the connection with the schema
// version it was read at: every report asks it, for every period, and only
// a change of the schema can change it.
struct TriggersVistos {
  int64_t esquema = 0;
  bool completos = false;
};
constexpr char kTriggersVistos[] = "caja.triggers_de_resumen";

// SQLite changes this number whenever a trigger is created or dropped, by this connection or
// another.
Res<int64_t> version_del_esquema(nucleo::ConexionBd& conexion) {
  const nucleo::ValorSql v = PROBAR(py::consultar_escalar(conexion.conexion, "PRAGMA schema_version", {}));
  const int64_t* n = v.si_entero();
  if (!n) return puro::falla(nucleo::ErrorNegocio::Interno("PRAGMA schema_version no devolvió un entero"));
  return *n;
}

Res<bool> leer_triggers_completos(nucleo::ConexionBd& conexion);

}  // namespace

Res<bool> triggers_completos(nucleo::ConexionBd& conexion) {
  sqlite3* db = conexion.conexion.db();
  // With no SQLite handle there is nowhere to keep the answer, so it is read each time.
  if (db == nullptr) return leer_triggers_completos(conexion);
  // Read before the triggers: if the schema changes in between, the answer is filed under the old
  // number and the next call reads again.
  const int64_t esquema = PROBAR(version_del_esquema(conexion));
  auto* visto = static_cast<TriggersVistos*>(sqlite3_get_clientdata(db, kTriggersVistos));
  if (visto && visto->esquema == esquema) return visto->completos;
  const bool completos = PROBAR(leer_triggers_completos(conexion));
  if (!visto) {
    visto = new TriggersVistos;
    sqlite3_set_clientdata(db, kTriggersVistos, visto, [](void* p) { delete static_cast<TriggersVistos*>(p); });
  }
  *visto = {esquema, completos};
  return completos;
}

namespace {

Res<bool> leer_triggers_completos(nucleo::ConexionBd& conexion) {
  // In LIKE an underscore matches any one character, so the exact comparison below decides.
  const auto filas = PROBAR(py::consultar_todas_las_filas(
      conexion.conexion, "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'trg_resumen_%'", {}));
  std::set<std::string, std::less<>> hay;
  for (const auto& f : filas)
    if (const std::string* t = celda_en(f, 0).si_texto()) hay.insert(*t);
  for (std::string_view tabla : {"ventas", "detalle_ventas", "movimientos_inventario"})
    for (std::string_view op : {"ins", "upd", "del"})
      if (!hay.contains("trg_resumen_" + std::string(tabla) + "_" + std::string(op))) return false;
  return true;
}

}  // namespace

Res<puro::Nada> borrar_por_triggers_faltantes(nucleo::ConexionBd& conexion) {
  // One row from either table is enough, since LIMIT applies to the whole union.
  const auto hay = PROBAR(py::consultar_una_fila(
      conexion.conexion, "SELECT 1 FROM resumen_dia UNION ALL SELECT 1 FROM resumen_mes LIMIT 1", {}));
  if (!hay) return puro::Nada{};
  // The notice below joins the transaction begun here, so wipe and notice are kept or undone
  // together.
  PROBAR(borrar_todo(conexion));
  const std::array<nucleo::ValorSql, 2> aviso = {
      nucleo::ValorSql::texto("todo"),
      nucleo::ValorSql::texto(
          "faltan triggers trg_resumen_*: el resumen se borró y los informes van en vivo hasta que vuelvan")};
  PROBAR(py::ejecutar_escritura(conexion.conexion, "INSERT INTO resumen_avisos (periodo, detalle) VALUES (?, ?)",
                                aviso));
  return puro::Nada{};
}

Res<puro::Nada> borrar_resumenes(const std::filesystem::path& ruta) {
  auto conexion = PROBAR(nucleo::abrir_conexion(ruta));
  // The error of the delete is what the caller gets; the result of closing is dropped.
  if (auto r = borrar_todo(conexion); !r) {
    (void)nucleo::cerrar_conexion(std::move(conexion), false);
    return r;
  }
  return nucleo::cerrar_conexion(std::move(conexion), true);
}

}  // namespace caja::precalculo
