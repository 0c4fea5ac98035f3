#include "acceso/kelpdb.h"

#include <sqlite3.h>

#include <cstdio>

#include "acceso/sqlite_directo.h"

namespace acceso::kelpdb {

using nucleo::Conexion;
using nucleo::ErrorSqlite;

std::filesystem::path ruta_kelpdb(const std::filesystem::path& ruta_base) {
  const std::filesystem::path carpeta = ruta_base.parent_path();
  return (carpeta.empty() ? std::filesystem::path(".") : carpeta) / "kelp.db";
}

namespace {

std::string texto_fecha(puro::tiempo::Fecha f) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", f.anio, f.mes, f.dia);
  return b;
}

puro::Resultado<puro::Nada, ErrorSqlite> preparar_contenido(const Conexion& c, puro::tiempo::Fecha corte) {
  PROBAR(c.ejecutar_lote(
      "CREATE TABLE IF NOT EXISTS kelp_esquema (version INTEGER NOT NULL); "
      "CREATE TABLE IF NOT EXISTS kelp_corte (fecha TEXT NOT NULL);"));
  if (PROBAR(consultar_entero(c, "SELECT COUNT(*) FROM kelp_esquema")) > 0)
    PROBAR(ejecutar_con(c, "UPDATE kelp_esquema SET version = ?1 WHERE version = 3", int64_t{kVersionKelp}));
  else
    PROBAR(ejecutar_con(c, "INSERT INTO kelp_esquema (version) VALUES (?1)", int64_t{kVersionKelp}));
  if (PROBAR(consultar_entero(c, "SELECT COUNT(*) FROM kelp_corte")) == 0)
    PROBAR(ejecutar_con(c, "INSERT INTO kelp_corte (fecha) VALUES (?1)", texto_fecha(corte)));
  return c.ejecutar_lote("COMMIT");
}

}  // namespace

puro::Resultado<Conexion, ErrorSqlite> abrir_kelpdb(const std::filesystem::path& ruta_base,
                                                    puro::tiempo::Fecha corte) {
  Conexion c = PROBAR(abrir_sqlite(ruta_kelpdb(ruta_base).string(),
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                       SQLITE_OPEN_NOMUTEX));
  sqlite3_busy_timeout(c.db(), 5000);
  PROBAR(c.ejecutar_lote("PRAGMA journal_mode = WAL;"));
  PROBAR(c.ejecutar_lote("BEGIN IMMEDIATE"));
  auto hecho = preparar_contenido(c, corte);
  if (!hecho) {
    (void)c.ejecutar_lote("ROLLBACK");
    return puro::falla(std::move(hecho).error());
  }
  return c;
}

puro::Resultado<Conexion, std::string> asegurar_kelpdb(const std::filesystem::path& ruta_base) {
  auto hoy = puro::tiempo::hoy_paraguay(puro::tiempo::reloj_sistema());
  if (!hoy) return puro::falla(puro::forma_diagnostica(hoy.error()));
  auto c = abrir_kelpdb(ruta_base, *hoy);
  if (!c) return puro::falla(std::move(c).error().texto);
  return std::move(c).valor();
}

}  // namespace acceso::kelpdb
