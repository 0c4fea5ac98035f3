/*
 * Limits failed logins and failed recovery attempts, with its counts kept in SQLite so that they
 * outlast the process. An attempt is written down as a failure when it is reserved; a later call
 * with that reservation takes it back, and with no such call the failure stands. Each operation
 * holds the Freno's lock, opens its session through conectar and uses that one clock reading
 * throughout. When the database fails, reservations are refused, while the calls that take
 * failures back give up silently.
 */
#include "acceso/freno.h"

#include <sqlite3.h>

#include <limits>
#include <system_error>

#include "acceso/instalacion.h"
#include "acceso/sentencias.h"
#include "acceso/sqlite_directo.h"
#include "nucleo/conexion.h"
#include "plataforma/errores_so.h"
#include "puro/pytexto.h"

namespace acceso::freno {

using nucleo::Conexion;
using nucleo::ErrorSqlite;
using nucleo::ValorSql;
using sentencias::ejecutar;
using puro::falla;

namespace {

// Also stands for a block without end, when a recovery row cannot be read.
constexpr std::int64_t kMaximo = std::numeric_limits<std::int64_t>::max();

// Run on each new connection, hence IF NOT EXISTS. fallos_login has no unique key, so two failures
// in the same millisecond count as two. The index serves the search by key and time, and the two
// primary keys are what the ON CONFLICT clauses lean on.
constexpr const char* kTablas =
    "CREATE TABLE IF NOT EXISTS reloj_servido (id INTEGER PRIMARY KEY CHECK (id = 1), ms INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS fallos_login (clave TEXT NOT NULL, t_ms INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS ix_fallos_login ON fallos_login (clave, t_ms);"
    "CREATE TABLE IF NOT EXISTS recuperacion_intentos ("
    " id_usuario INTEGER PRIMARY KEY, seguidos INTEGER NOT NULL, hasta_ms INTEGER NOT NULL);";

template <class T>
using ResSqlite = puro::Resultado<T, ErrorSqlite>;

// Pooled: the tables are made sure of once per connection, and every login
// does not pay for a new one.
ResSqlite<Conexion> abrir(const std::filesystem::path& ruta) {
  const std::string nombre = ruta.string();
  static constexpr nucleo::Ajuste kAjustes[] = {{"PRAGMA busy_timeout", 5000}};
  static constexpr nucleo::AlReusar kAlReusar{kAjustes, "PRAGMA busy_timeout = 5000;"};
  return nucleo::conexion_de_reserva({nombre, {}, {}}, kAlReusar, [&]() -> ResSqlite<Conexion> {
    // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use one at
    // the same time.
    Conexion c = PROBAR(
        abrir_sqlite(nombre, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX));
    // Set ahead of the batch, which may have to wait for another writer to create the tables.
    sqlite3_busy_timeout(c.db(), 5000);
    PROBAR(c.ejecutar_lote(kTablas));
    return c;
  });
}

// An open connection and the single clock reading of one operation: the window's edge, the waits
// told and the rows written all agree on it.
struct Sesion {
  Conexion c;
  std::int64_t ahora;
};

// The first step of every operation: the tables, one reading of the served
// clock, and that reading stored unless a higher one is.
ResSqlite<Sesion> conectar(const Freno& f) {
  Conexion c = PROBAR(abrir(f.ruta()));
  const std::int64_t ahora = f.reloj()();
  // A lower reading never replaces the stored one. abrir_freno gives the stored value to the clock
  // it creates, so the time of failures already written can still be compared after a restart.
  PROBAR(ejecutar_con(c,
                      "INSERT INTO reloj_servido (id, ms) VALUES (1, ?1) "
                      "ON CONFLICT(id) DO UPDATE SET ms = MAX(ms, excluded.ms)",
                      ahora));
  return Sesion{std::move(c), ahora};
}

void borrar_fila(Conexion& c, std::int64_t fila) {
  (void)ejecutar(c, "DELETE FROM fallos_login WHERE rowid = ?1", {ValorSql::entero(fila)});
}

// Python's floor division of a 128-bit value, held to the signed 64-bit range.
std::int64_t dividir_abajo(__int128 a, std::int64_t b) {
  // C++ division rounds towards zero, so an inexact quotient of operands with different signs goes
  // one lower: -61000 / 60000 gives -1 with a remainder, and the result is -2.
  __int128 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  if (q > kMaximo) return kMaximo;
  if (q < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(q);
}

// The wait lasts until the oldest counted failure leaves the window. Whole seconds plus one, so
// the time told is not too short: 2500 ms left say 3 s, and 2000 ms also say 3 s. The sum is made
// in 128 bits so that it cannot overflow.
std::string mensaje_espera(std::int64_t mas_antiguo, std::int64_t ahora) {
  const std::int64_t s =
      dividir_abajo(static_cast<__int128>(mas_antiguo) + kVentanaLoginMs - ahora, 1000);
  return "Demasiados intentos fallidos. Esperá " + std::to_string(reloj::sumar_acotado(s, 1)) +
         "s y probá de nuevo.";
}

// The whole minutes until `hasta_ms`, rounded up, at least 1.
Bloqueo minutos_hasta(std::int64_t hasta_ms, std::int64_t ahora) {
  const __int128 resta = static_cast<__int128>(hasta_ms) - ahora;
  // Negating before and after a floor division gives a ceiling: 61,000 ms left become -2 and then
  // 2 minutes, and 60,000 exactly 1.
  const std::int64_t m = -dividir_abajo(-resta, 60'000);
  return Bloqueo{m < 1 ? 1 : m};
}

// A key of fallos_login with the number of failures at which it is refused.
struct Clave {
  std::string texto;
  std::int64_t limite;
};

// One key for the name from this origin, and a second for the address when the origin is an IP, so
// trying many names from one address adds up as well. The name's key comes first, so its wait is
// the one told when both are full.
std::vector<Clave> claves_del_intento(std::string_view nombre, const OrigenPedido& origen) {
  std::vector<Clave> r{{clave_login(nombre, origen), kLimiteLogin}};
  if (const auto* ip = std::get_if<OrigenIp>(&origen)) r.push_back({"ip:" + ip->ip, kLimiteDireccion});
  return r;
}

// How many failures a key holds after `desde`, and the oldest of them.
struct Cuenta {
  std::int64_t filas = 0;
  std::int64_t mas_antigua = 0;
};

// Rows at exactly `desde` do not count, matching the DELETE in freno_reservar, which removes those
// up to and including it.
ResSqlite<Cuenta> contar(Conexion& c, const std::string& clave, std::int64_t desde) {
  auto s = PROBAR(c.preparar_cacheada("SELECT t_ms FROM fallos_login WHERE clave = ?1 AND t_ms > ?2 ORDER BY t_ms"));
  const ValorSql parametros[] = {ValorSql::texto(clave), ValorSql::entero(desde)};
  PROBAR(nucleo::vincular_parametros(s.get(), parametros));
  Cuenta cuenta;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    // The rows come in order of time, so the first is the oldest; with no rows the field stays 0
    // and says nothing.
    if (cuenta.filas == 0) cuenta.mas_antigua = sqlite3_column_int64(s.get(), 0);
    ++cuenta.filas;
  }
  // Any other end means that the count may be incomplete, and a count too low would let an attempt
  // through.
  if (rc != SQLITE_DONE) return falla(nucleo::leer_error_sqlite(c.db(), rc));
  return cuenta;
}

// A user's recovery row: none when there is none, an error when it cannot
// be read (also when a cell is not an integer).
struct FilaRecuperacion {
  std::int64_t seguidos;
  std::int64_t hasta_ms;
};

ResSqlite<std::optional<FilaRecuperacion>> leer_recuperacion(Conexion& c, std::int64_t id_usuario) {
  auto s = PROBAR(c.preparar_cacheada("SELECT seguidos, hasta_ms FROM recuperacion_intentos WHERE id_usuario = ?1"));
  if (const int rc = sqlite3_bind_int64(s.get(), 1, id_usuario); rc != SQLITE_OK)
    return falla(nucleo::leer_error_sqlite(c.db(), rc));
  const int rc = sqlite3_step(s.get());
  if (rc == SQLITE_DONE) return std::optional<FilaRecuperacion>();
  if (rc != SQLITE_ROW) return falla(nucleo::leer_error_sqlite(c.db(), rc));
  // A column declared INTEGER can still hold text in SQLite, and sqlite3_column_int64 would read a
  // word as 0, which here would mean no failures and no block.
  if (sqlite3_column_type(s.get(), 0) != SQLITE_INTEGER || sqlite3_column_type(s.get(), 1) != SQLITE_INTEGER)
    return falla(ErrorSqlite{SQLITE_MISMATCH, "recuperacion_intentos: valor que no es entero"});
  return std::optional<FilaRecuperacion>(
      FilaRecuperacion{sqlite3_column_int64(s.get(), 0), sqlite3_column_int64(s.get(), 1)});
}

ResSqlite<puro::Nada> escribir_recuperacion(Conexion& c, std::int64_t id_usuario, std::int64_t seguidos,
                                            std::int64_t hasta_ms) {
  PROBAR(ejecutar(c,
                 "INSERT INTO recuperacion_intentos (id_usuario, seguidos, hasta_ms) VALUES (?1, ?2, ?3) "
                 "ON CONFLICT(id_usuario) DO UPDATE SET seguidos = excluded.seguidos, hasta_ms = excluded.hasta_ms",
                 {ValorSql::entero(id_usuario), ValorSql::entero(seguidos), ValorSql::entero(hasta_ms)}));
  return puro::Nada{};
}

}  // namespace

puro::Resultado<std::unique_ptr<Freno>, std::string> abrir_freno(const std::filesystem::path& carpeta,
                                                                 std::shared_ptr<const reloj::Monotono> fuente) {
  std::error_code ec;
  // An empty path has no folder to create.
  if (!carpeta.empty()) {
    std::filesystem::create_directories(carpeta, ec);
    // A path that exists but is not a folder is reported as such. If is_directory itself fails,
    // its own error stays in `ec`, which is why `ec` is tested again after it.
    if (!ec && !std::filesystem::is_directory(carpeta, ec) && !ec)
      ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) return falla(plataforma::errores_so::texto_de_errno(ec.value()));
  }
  const std::filesystem::path ruta = instalacion::ruta_acceso_db(carpeta);
  auto c = abrir(ruta);
  if (!c) return falla(std::move(c).error().texto);
  // The highest reading that earlier operations stored, from which the new clock is made.
  auto base = consultar_entero(*c, "SELECT ms FROM reloj_servido WHERE id = 1");
  if (!base) return falla(std::move(base).error().texto);
  return std::make_unique<Freno>(ruta, reloj::nuevo_reloj_servido(*base, std::move(fuente)));
}

// Opens nothing and cannot fail on the database: the clock is made from 0, and each operation
// tries the file for itself through conectar.
std::unique_ptr<Freno> freno_sin_base(const std::filesystem::path& carpeta,
                                      std::shared_ptr<const reloj::Monotono> fuente) {
  return std::make_unique<Freno>(instalacion::ruta_acceso_db(carpeta), reloj::nuevo_reloj_servido(0, std::move(fuente)));
}

// For the name "ana" the key ends in ":3:ana". The name goes in as given, so "Ana" is counted
// apart. freno_limpiar builds the key anew to find the rows, so both must use this same form.
std::string clave_login(std::string_view nombre, const OrigenPedido& origen) {
  return "login:" + texto_de_origen(origen) + ":" + std::to_string(puro::pytexto::contar_caracteres(nombre)) + ":" +
         std::string(nombre);
}

puro::Resultado<ReservaFallos, std::string> freno_reservar(Freno& f, std::string_view nombre,
                                                          const OrigenPedido& origen) {
  std::lock_guard lock(f.candado());
  auto sesion = conectar(f);
  if (!sesion) return falla("freno: " + sesion.error().texto);
  Conexion& c = sesion->c;
  // The bounded sum keeps a very low clock reading from overflowing.
  const std::int64_t desde = reloj::sumar_acotado(sesion->ahora, -kVentanaLoginMs);
  // Rows of every key that left the window; they no longer count anyway.
  (void)ejecutar(c, "DELETE FROM fallos_login WHERE t_ms <= ?1", {ValorSql::entero(desde)});

  const std::vector<Clave> claves = claves_del_intento(nombre, origen);
  // All the keys are checked before any row is inserted, so a refused attempt adds no failure and
  // does not lengthen its own wait.
  for (const Clave& clave : claves) {
    auto cuenta = contar(c, clave.texto, desde);
    if (!cuenta) return falla("freno: " + cuenta.error().texto);
    // With a limit of 5, five rows inside the window refuse the sixth attempt.
    if (cuenta->filas >= clave.limite) return falla(mensaje_espera(cuenta->mas_antigua, sesion->ahora));
  }
  ReservaFallos reserva;
  for (const Clave& clave : claves) {
    auto r = ejecutar(c, "INSERT INTO fallos_login (clave, t_ms) VALUES (?1, ?2)",
                      {ValorSql::texto(clave.texto), ValorSql::entero(sesion->ahora)});
    if (!r) return falla("freno: " + r.error().texto);
    // Read right after its INSERT, since the next one on this connection replaces the value.
    reserva.filas.push_back(sqlite3_last_insert_rowid(c.db()));
  }
  return reserva;
}

// After a success the name's failures from this origin go, older ones included. The reserved rows
// are then deleted by rowid: the name's is already gone, which does no harm, and the address's own
// is removed.
void freno_limpiar(Freno& f, std::string_view nombre, const OrigenPedido& origen, const ReservaFallos& reserva) {
  std::lock_guard lock(f.candado());
  auto sesion = conectar(f);
  if (!sesion) return;
  const std::string clave = clave_login(nombre, origen);
  (void)ejecutar(sesion->c, "DELETE FROM fallos_login WHERE clave = ?1", {ValorSql::texto(clave)});
  // The address key keeps its older rows: a success does not wipe the
  // failures of other names from the same address.
  for (std::int64_t fila : reserva.filas) borrar_fila(sesion->c, fila);
}

// For an attempt that should not count either way: its own rows go and earlier failures stay.
void freno_liberar(Freno& f, const ReservaFallos& reserva) {
  std::lock_guard lock(f.candado());
  auto sesion = conectar(f);
  if (!sesion) return;
  for (std::int64_t fila : reserva.filas) borrar_fila(sesion->c, fila);
}

std::optional<Bloqueo> freno_recuperacion_bloqueo(Freno& f, std::int64_t id_usuario) {
  std::lock_guard lock(f.candado());
  auto sesion = conectar(f);
  if (!sesion) return Bloqueo{kMinutosSinBase};
  auto fila = leer_recuperacion(sesion->c, id_usuario);
  // Three cases: an unreadable row blocks, a missing row does not, and otherwise the stored time
  // decides. A block ends at exactly `hasta`, not after it.
  const std::int64_t hasta = !fila ? kMaximo : (*fila ? (*fila)->hasta_ms : 0);
  if (hasta <= sesion->ahora) return std::nullopt;
  return minutos_hasta(hasta, sesion->ahora);
}

puro::Resultado<ReservaRecuperacion, Bloqueo> freno_recuperacion_reservar(Freno& f, std::int64_t id_usuario) {
  std::lock_guard lock(f.candado());
  const Bloqueo sin_base{kMinutosSinBase};
  auto sesion = conectar(f);
  if (!sesion) return falla(sin_base);
  auto fila = leer_recuperacion(sesion->c, id_usuario);
  if (!fila) return falla(sin_base);
  // A user without a row starts as if with no failures and no block.
  const FilaRecuperacion antes = fila->value_or(FilaRecuperacion{0, 0});
  if (antes.hasta_ms > sesion->ahora) return falla(minutos_hasta(antes.hasta_ms, sesion->ahora));

  const std::int64_t n = reloj::sumar_acotado(antes.seguidos, 1);
  // The attempt is counted before its outcome is known, so the one that reaches the limit sets the
  // block at once. The count then returns to 0, and after the block the user has the full number
  // of attempts again. Below the limit the old time, already past, is kept.
  const bool bloquea = n >= kFallosHastaBloqueo;
  const auto escrito =
      bloquea ? escribir_recuperacion(sesion->c, id_usuario, 0,
                                      reloj::sumar_acotado(sesion->ahora, kBloqueoRecuperacionMs))
              : escribir_recuperacion(sesion->c, id_usuario, n, antes.hasta_ms);
  if (!escrito) return falla(sin_base);
  // Carries the values from before the attempt, which acierto and deshacer need to write back.
  return ReservaRecuperacion{id_usuario, antes.seguidos, antes.hasta_ms, bloquea};
}

// Clears the run of failures and puts back the earlier `hasta_ms`, which also lifts a block that
// this very reservation had set.
void freno_recuperacion_acierto(Freno& f, const ReservaRecuperacion& reserva) {
  std::lock_guard lock(f.candado());
  auto sesion = conectar(f);
  if (!sesion) return;
  (void)escribir_recuperacion(sesion->c, reserva.id_usuario, 0, reserva.hasta_ms);
}

// Puts back both values, so the attempt leaves no trace in the count: with 2 failures before, the
// reservation writes 3 and this returns it to 2.
void freno_recuperacion_deshacer(Freno& f, const ReservaRecuperacion& reserva) {
  std::lock_guard lock(f.candado());
  auto sesion = conectar(f);
  if (!sesion) return;
  (void)escribir_recuperacion(sesion->c, reserva.id_usuario, reserva.seguidos, reserva.hasta_ms);
}

}  // namespace acceso::freno
