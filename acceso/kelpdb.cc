/*
 * Creates, reads and validates the SQLite file that stands beside the business database and holds
 * a layout version and a cut-off date. Writing goes through abrir_kelpdb, which does its set-up in
 * one transaction; asegurar_kelpdb only supplies today's date. fecha_de_corte and validar_kelpdb
 * open the file themselves, without creating it, and differ in strictness: the first accepts a
 * missing table or several dates, the second refuses both. Both judge a stored date with
 * leer_fecha_corte, whose strict form matches what texto_fecha writes.
 */
#include "acceso/kelpdb.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "acceso/sqlite_directo.h"
#include "puro/diagnostico.h"
#include "puro/tiempo_texto.h"

namespace acceso::kelpdb {

using nucleo::Conexion;
using nucleo::ErrorSqlite;

std::filesystem::path ruta_kelpdb(const std::filesystem::path& ruta_base) {
  // A bare \"pos.db\" has an empty parent, which becomes \".\", giving \"./kelp.db\".
  const std::filesystem::path carpeta = ruta_base.parent_path();
  return (carpeta.empty() ? std::filesystem::path(".") : carpeta) / "kelp.db";
}

namespace {

std::string texto_fecha(puro::tiempo::Fecha f) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", f.anio, f.mes, f.dia);
  return b;
}

// Expects the transaction that abrir_kelpdb has begun and ends it itself with COMMIT. On an early
// return the transaction is still open, and the caller has to roll it back.
puro::Resultado<puro::Nada, ErrorSqlite> preparar_contenido(const Conexion& c, puro::tiempo::Fecha corte) {
  PROBAR(c.ejecutar_lote(
      "CREATE TABLE IF NOT EXISTS kelp_esquema (version INTEGER NOT NULL); "
      "CREATE TABLE IF NOT EXISTS kelp_corte (fecha TEXT NOT NULL);"));
  // In a file that already has a version, 3 becomes 4, while 5 matches nothing and the opening
  // still succeeds; refusing other versions is left to validar_kelpdb.
  if (PROBAR(consultar_entero(c, "SELECT COUNT(*) FROM kelp_esquema")) > 0)
    PROBAR(ejecutar_con(c, "UPDATE kelp_esquema SET version = ?1 WHERE version = 3", int64_t{kVersionKelp}));
  else
    PROBAR(ejecutar_con(c, "INSERT INTO kelp_esquema (version) VALUES (?1)", int64_t{kVersionKelp}));
  // Counting rows, not reading a value, is what keeps the first date: opening later with another
  // `corte` finds 1 row and writes nothing.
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
  // This has to precede BEGIN, because SQLite does not change into WAL mode inside a transaction.
  PROBAR(c.ejecutar_lote("PRAGMA journal_mode = WAL;"));
  // IMMEDIATE takes the write lock before the rows are counted. Of two openers at the same moment,
  // the second waits, then counts what the first committed and inserts no second version or date.
  PROBAR(c.ejecutar_lote("BEGIN IMMEDIATE"));
  auto hecho = preparar_contenido(c, corte);
  // A failed COMMIT ends up here too. The result of the rollback is ignored so that the caller
  // gets the error that came first.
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

namespace {

constexpr int kSoloLectura = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;

// The text cells of the first column of every row.
puro::Resultado<std::vector<std::string>, ErrorSqlite> textos(const Conexion& c, std::string_view sql) {
  nucleo::Sentencia s = PROBAR(c.preparar(sql));
  std::vector<std::string> r;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    r.emplace_back(t ? t : "", t ? static_cast<size_t>(sqlite3_column_bytes(s.get(), 0)) : 0);
  }
  if (rc != SQLITE_DONE) return puro::falla(nucleo::leer_error_sqlite(c.db(), rc));
  return r;
}

puro::Resultado<std::vector<std::string>, ErrorSqlite> nombres_de_tablas(const Conexion& c) {
  return textos(c, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
}

puro::Resultado<std::optional<std::string>, ErrorSqlite> corte_guardado(const Conexion& c) {
  // The table is looked up first because preparing the next SELECT without it would be an error,
  // whereas a file with no kelp_corte simply has no date.
  if (PROBAR(consultar_entero(c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'kelp_corte'")) == 0)
    return std::optional<std::string>();
  // Dates in the form YYYY-MM-DD sort as text in calendar order, so MIN gives the earliest: of
  // '2024-05-01' and '2023-12-31', the latter. Over an empty table it gives one row holding NULL,
  // so a step without a row is a failure.
  nucleo::Sentencia s = PROBAR(c.preparar("SELECT MIN(fecha) FROM kelp_corte"));
  const int rc = sqlite3_step(s.get());
  if (rc != SQLITE_ROW) return puro::falla(nucleo::leer_error_sqlite(c.db(), rc));
  if (sqlite3_column_type(s.get(), 0) == SQLITE_NULL) return std::optional<std::string>();
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
  return std::optional<std::string>(std::string(t, static_cast<size_t>(sqlite3_column_bytes(s.get(), 0))));
}

// What a validation step answers: nothing yet, or the refusal.
using Rechazo = std::optional<std::string>;

// The order of the checks decides which reason is given: unknown table, missing kelp_esquema,
// number of versions, version, number of dates, form of the date. A version-5 file without a date
// is thus reported as another version, not as one lacking its date.
Rechazo revisar_contenido(const Conexion& c) {
  auto nombres = nombres_de_tablas(c);
  if (!nombres) return nombres.error().texto;
  bool hay_esquema = false, hay_corte = false;
  for (const std::string& n : *nombres) {
    if (n == "kelp_esquema") {
      hay_esquema = true;
    } else if (n == "kelp_corte") {
      hay_corte = true;
    } else {
      // The names arrive sorted, so with several unknown tables the alphabetically first is named.
      // SQLite's own sqlite_sequence counts as unknown too.
      return "no es la de este programa: tiene una tabla que no conoce (" + n + ")";
    }
  }
  if (!hay_esquema) return std::string("no es la de este programa: le falta kelp_esquema");
  auto versiones = textos(c, "SELECT version FROM kelp_esquema");
  if (!versiones) return versiones.error().texto;
  std::vector<std::string> fechas;
  if (hay_corte) {
    auto f = textos(c, "SELECT fecha FROM kelp_corte");
    if (!f) return f.error().texto;
    fechas = std::move(f).valor();
  }
  if (versiones->size() != 1) return std::string("no es la de este programa: kelp_esquema no tiene una sola versión");
  if (versiones->front() != std::to_string(kVersionKelp))
    return "es de otra versión del programa (la " + versiones->front() + "; este programa usa la " +
           std::to_string(kVersionKelp) + ")";
  if (fechas.size() != 1) return std::string("no es la de este programa: kelp_corte no tiene una sola fecha");
  if (auto f = leer_fecha_corte(fechas.front()); !f) return "no es la de este programa: " + f.error();
  return std::nullopt;
}

}  // namespace

puro::Resultado<std::optional<puro::tiempo::Fecha>, std::string> fecha_de_corte(const std::filesystem::path& ruta_base) {
  using Fecha = std::optional<puro::tiempo::Fecha>;
  const std::filesystem::path ruta = ruta_kelpdb(ruta_base);
  std::error_code ec;
  if (!std::filesystem::exists(ruta, ec) || ec) return Fecha();
  // The lambda gives the connection a short life: it is closed before the answer is judged, and
  // its SQLite error stays apart from the text error returned outside.
  auto leido = [&]() -> puro::Resultado<std::optional<std::string>, ErrorSqlite> {
    Conexion c = PROBAR(abrir_sqlite(ruta.string(), kSoloLectura));
    sqlite3_busy_timeout(c.db(), 5000);
    return corte_guardado(c);
  }();
  if (!leido) return puro::falla("\tkelp.db: " + leido.error().texto);
  if (!*leido) return Fecha();
  return Fecha(PROBAR(leer_fecha_corte(**leido)));
}

std::optional<std::string> validar_kelpdb(const std::filesystem::path& ruta, bool copia) {
  auto abierta = copia ? abrir_copia_inmutable(ruta) : abrir_sqlite(ruta.string(), kSoloLectura);
  if (!abierta) return "no se pudo abrir: " + abierta.error().texto;
  const Conexion& c = *abierta;
  {
    nucleo::Sentencia s;
    if (auto p = c.preparar("PRAGMA integrity_check")) s = std::move(p).valor();
    else return "no es una base SQLite válida: " + p.error().texto;
    // One step is enough: integrity_check answers a single \"ok\" for a sound file, and otherwise
    // its first row already carries a problem to report.
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) return "no es una base SQLite válida: " + nucleo::leer_error_sqlite(c.db(), rc).texto;
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    const std::string resultado = t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(s.get(), 0))) : "";
    if (resultado != "ok")
      return "está CORRUPTA (integrity_check devolvió: " + puro::diagnostico::citar(resultado) + ")";
  }
  // The contents are read only after the integrity check has passed, so a damaged file is reported
  // as damaged and not by what its tables seem to hold.
  return revisar_contenido(c);
}

puro::Resultado<std::vector<std::string>, ErrorSqlite> tablas_anteriores(const Conexion& c) {
  static constexpr std::string_view kAnteriores[] = {"aparatos", "avisos", "recuperacion_codigo",
                                                     "recuperacion_codigo_pendiente", "recuperacion_preguntas"};
  std::vector<std::string> r;
  for (std::string& n : PROBAR(nombres_de_tablas(c)))
    if (std::find(std::begin(kAnteriores), std::end(kAnteriores), n) != std::end(kAnteriores)) r.push_back(std::move(n));
  return r;
}

std::string aviso_tablas_anteriores(const std::vector<std::string>& nombres) {
  std::string lista;
  for (const std::string& n : nombres) lista += (lista.empty() ? "" : ", ") + n;
  return "data/kelp.db todavía tiene tablas de una versión anterior (" + lista + ")";
}

puro::Resultado<puro::tiempo::Fecha, std::string> leer_fecha_corte(std::string_view texto) {
  // The pattern is compiled on the first call and kept for the life of the process; later calls
  // share it and only read it.
  static const puro::tiempo::PatronFecha* patron =
      new puro::tiempo::PatronFecha(*puro::tiempo::compilar_patron("%Y-%m-%d"));
  const std::vector<char32_t> puntos = puro::tiempo::puntos_de_texto(texto).puntos;
  const puro::tiempo::Coincidencia m = puro::tiempo::coincidir_patron(*patron, puntos, 0);
  // The match must reach the end of the text; otherwise \"2024-02-01x\" would pass on its first
  // ten characters. The three groups are year, month and day, in the order of the pattern.
  if (m.coincide && m.fin == puntos.size()) {
    auto campo = [&](std::size_t g) { return puro::tiempo::valor_de_grupo(puntos, m.grupos[g]); };
    auto fecha = puro::tiempo::fecha_py(campo(0), campo(1), campo(2));
    // Written back it must be the very same text: "2024-2-1" reads, but is
    // not how the date is stored.
    if (fecha && texto_fecha(*fecha) == texto) return *fecha;
  }
  return puro::falla("la fecha de corte no es una fecha (" + puro::diagnostico::citar(texto) + ")");
}

}  // namespace acceso::kelpdb
