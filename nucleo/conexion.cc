#include "nucleo/conexion.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "nucleo/funciones_sql.h"
#include "nucleo/memoria_fotos.h"
#include "nucleo/reloj.h"
#include "nucleo/sello_archivo.h"
#include "plataforma/hilos.h"
#include "plataforma/memoria.h"
#include "puro/utf8.h"

namespace nucleo {

struct Reserva;

struct EstadoConexion {
  sqlite3* db = nullptr;
  // Most recently returned first; at most kCapacidadCache entries.
  std::vector<std::pair<std::string, sqlite3_stmt*>> cache;
  // While lent: the pool it goes back to, and that pool's generation when
  // it was lent (or when its opening began). None for a connection of no
  // pool, and while idle in one.
  std::shared_ptr<Reserva> reserva;
  std::uint64_t generacion = 0;
  // Prepared once, apart from the cache so that they never take a
  // session's place there: the pool's AlReusar::comprobar, and the
  // statements of Conexion::Transaccion.
  std::vector<sqlite3_stmt*> comprobaciones;
  sqlite3_stmt* transaccion[3] = {nullptr, nullptr, nullptr};
  // The pool whose write turn this connection holds, from its "BEGIN
  // IMMEDIATE" until the transaction or the session ends.
  std::shared_ptr<Reserva> turno;
  // Reads the busy timeout, which a session may change, at each "BEGIN
  // IMMEDIATE".
  sqlite3_stmt* espera = nullptr;

  std::size_t propias() const {
    std::size_t n = comprobaciones.size();
    for (sqlite3_stmt* s : transaccion) n += s != nullptr;
    return n + (espera != nullptr);
  }

  ~EstadoConexion();
  void cerrar_handle() {
    for (auto& [sql, s] : cache) sqlite3_finalize(s);
    cache.clear();
    for (sqlite3_stmt* s : comprobaciones) sqlite3_finalize(s);
    for (sqlite3_stmt* s : transaccion) sqlite3_finalize(s);
    sqlite3_finalize(espera);
    // close_v2 never leaves the handle half open, even if a statement was
    // leaked; its result says nothing the caller could act on.
    sqlite3_close_v2(db);
  }
};

namespace {

using puro::falla;
using puro::Nada;
using puro::Resultado;

// What SQLite skips between statements: blanks, both comment forms and ";".
// A tail holding anything else is a second statement.
bool solo_separadores(const char* p, const char* fin) {
  while (p < fin) {
    char c = *p;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ';') {
      ++p;
    } else if (c == '-' && p + 1 < fin && p[1] == '-') {
      while (p < fin && *p != '\n') ++p;
    } else if (c == '/' && p + 1 < fin && p[1] == '*') {
      p += 2;
      while (p < fin && !(*p == '*' && p + 1 < fin && p[1] == '/')) ++p;
      p = p < fin ? p + 2 : fin;
    } else {
      return false;
    }
  }
  return true;
}

Resultado<sqlite3_stmt*, ErrorSqlite> preparar_una(sqlite3* db, std::string_view sql, unsigned banderas) {
  if (db == nullptr) return falla(error_de_uso("la conexión está cerrada"));
  // A negative length would make SQLite read past the text looking for a NUL.
  if (sql.size() > static_cast<size_t>(INT_MAX)) return falla(error_de_uso("el texto SQL es demasiado largo"));
  sqlite3_stmt* s = nullptr;
  const char* cola = nullptr;
  int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), banderas, &s, &cola);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(s);
    return falla(leer_error_sqlite(db, rc));
  }
  if (s == nullptr) return falla(error_de_uso("el texto SQL no tiene ninguna sentencia"));
  if (cola != nullptr && !solo_separadores(cola, sql.data() + sql.size())) {
    sqlite3_finalize(s);
    return falla(error_de_uso("el texto SQL tiene más de una sentencia"));
  }
  return s;
}

constexpr int kBanderasApertura =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(kBanderasApertura == 0x8046);

Resultado<Nada, ErrorSqlite> ruta_para_sqlite(const std::filesystem::path& ruta) {
  const std::string& nativa = ruta.native();
  if (nativa.find('\0') != std::string::npos || !puro::utf8::es_valido(nativa))
    return falla(error_de_uso("la ruta de la base no se puede pasar a SQLite: " + ruta.string()));
  return Nada{};
}

}  // namespace

// --- The pools ---------------------------------------------------------------

// The idle connections of one key, and what tells a connection lent from it
// whether it may come back.
// The writers of one pool get the write lock in the order they asked for it.
// SQLite's own wait polls, and less often the longer a writer has waited: under
// steady contention the oldest writer could lose every turn to newer ones
// until its busy timeout ran out, and fail with "database is locked".
class TurnoDeEscritura {
 public:
  // Waits until the writers ahead are done, or until `hasta`: true when the
  // turn is the caller's, false when time ran out first (its place is given up).
  bool tomar(std::chrono::steady_clock::time_point hasta) {
    std::unique_lock l(m_);
    const std::uint64_t mio = siguiente_++;
    if (cambio_.wait_until(l, hasta, [&] { return atendido_ == mio; })) return true;
    abandonados_.insert(mio);
    return false;
  }
  void dejar() {
    {
      std::lock_guard l(m_);
      ++atendido_;
      while (abandonados_.erase(atendido_) != 0) ++atendido_;
    }
    cambio_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cambio_;
  std::uint64_t siguiente_ = 0, atendido_ = 0;
  std::set<std::uint64_t> abandonados_;
};

// The pool's own connection for sello_del_archivo: opened on the first
// stamp asked for, closed with the pool's idle connections (at a rest, an
// emptying) and opened again on the next. It runs only PRAGMA
// data_version, which ends its read at once: it never holds a snapshot, a
// lock or a transaction between two stamps.
struct Vigia {
  std::mutex m;
  sqlite3* db = nullptr;
  sqlite3_stmt* version = nullptr;
  std::uint64_t id = 0;
  std::uint64_t generacion = 0;  // the pool's when it was opened
};

struct Reserva {
  Reserva();
  ~Reserva();
  std::string ruta, vfs, adjunta;
  const std::uint64_t id;
  Vigia vigia;
  TurnoDeEscritura turno;
  // Raised by every emptying: a connection lent under an older one is closed
  // when it comes back.
  std::uint64_t generacion = 0;
  std::size_t prestadas = 0;
  // The most recently returned last.
  std::vector<std::unique_ptr<EstadoConexion>> ociosas;
  std::chrono::steady_clock::time_point ultimo_uso;

  bool es(const ClaveReserva& c) const { return c.ruta == ruta && c.vfs == vfs && c.adjunta == adjunta; }
};

namespace {

// The name under which a pooled handle keeps a pointer to its state.
constexpr char kEstadoDeReserva[] = "nucleo.reserva";

// Ids of pools and of their watching connections: never given twice.
std::atomic<std::uint64_t> g_ids{0};

// Whether the file a schema was opened on was deleted, or another one put
// at its name, since.
bool se_movio(sqlite3* db, const char* esquema) {
  int movido = 0;
  return sqlite3_file_control(db, esquema, SQLITE_FCNTL_HAS_MOVED, &movido) == SQLITE_OK && movido != 0;
}

// Calls f(schema) for "main" and each attached database that has a file.
template <class F>
void por_cada_archivo(sqlite3* db, F&& f) {
  for (int i = 0;; ++i) {
    const char* esquema = sqlite3_db_name(db, i);
    if (esquema == nullptr) return;
    const char* archivo = i == 1 ? nullptr : sqlite3_db_filename(db, esquema);  // 1 is "temp"
    if (archivo != nullptr && *archivo != '\0') f(esquema);
  }
}

// A handle whose file is no longer at its name keeps its write-ahead log
// and index as they are when it closes: closing deletes them by name, and
// the names may now be another file's.
void antes_de_cerrar(sqlite3* db) {
  if (db == nullptr) return;
  por_cada_archivo(db, [&](const char* esquema) {
    int si = 1;
    if (se_movio(db, esquema)) sqlite3_file_control(db, esquema, SQLITE_FCNTL_PERSIST_WAL, &si);
  });
}

// REQUIRES: v.m is held, or v is its pool's last owner's.
void cerrar_vigia(Vigia& v) {
  sqlite3_finalize(v.version);
  v.version = nullptr;
  antes_de_cerrar(v.db);
  sqlite3_close_v2(v.db);
  v.db = nullptr;
}

void cerrar_vigias(const std::vector<std::shared_ptr<Reserva>>& reservas) {
  for (const auto& r : reservas) {
    std::lock_guard l(r->vigia.m);
    cerrar_vigia(r->vigia);
  }
}

}  // namespace

Reserva::Reserva() : id(++g_ids) {}
Reserva::~Reserva() { cerrar_vigia(vigia); }

namespace {
void dejar_turno(EstadoConexion& e) {
  if (std::shared_ptr<Reserva> r = std::move(e.turno)) r->turno.dejar();
}
}  // namespace

EstadoConexion::~EstadoConexion() {
  dejar_turno(*this);
  cerrar_handle();
}

namespace {

using Monotono = std::chrono::steady_clock;

struct Reservas {
  std::mutex m;
  std::vector<std::shared_ptr<Reserva>> todas;
  // The closer of idle pools: started with the first idle connection.
  std::condition_variable despertar;
  bool segador = false;
  bool segador_sin_plazo = false;  // it waits for a first idle connection
  std::chrono::milliseconds reposo = kReposoConexiones;
};

void cerrar_al_salir() { vaciar_todas_las_conexiones(); }

// Never destroyed: connections come back from detached threads while the
// process ends. What is idle when it ends normally is closed, so that each
// file folds its log in as it did when no connection outlived its session.
Reservas& reservas() {
  static Reservas* r = [] {
    auto* nuevas = new Reservas;
    std::atexit(cerrar_al_salir);
    return nuevas;
  }();
  return *r;
}

bool algun_archivo_se_movio(sqlite3* db) {
  bool movido = false;
  por_cada_archivo(db, [&](const char* esquema) { movido = movido || se_movio(db, esquema); });
  return movido;
}

// Closes a connection of a pool (see antes_de_cerrar).
void cerrar_de_reserva(std::unique_ptr<EstadoConexion> e) {
  if (e) antes_de_cerrar(e->db);
  e.reset();
}

void cerrar_todas(std::vector<std::unique_ptr<EstadoConexion>> conexiones) {
  for (auto& e : conexiones) cerrar_de_reserva(std::move(e));
}

// Whether a returning connection is as a new one would be between sessions.
bool sirve_otra_vez(const EstadoConexion& e, const Reserva& r) {
  sqlite3* db = e.db;
  if (db == nullptr || sqlite3_get_autocommit(db) == 0) return false;
  if (conexion_sospechosa(db) || deja_sospechosa(sqlite3_extended_errcode(db))) return false;
  std::size_t sentencias = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s)) {
    if (sqlite3_stmt_busy(s)) return false;
    ++sentencias;
  }
  // A statement outside the cache belongs to someone who would finalise it
  // later, on a connection by then another thread's.
  if (sentencias != e.cache.size() + e.propias()) return false;
  std::size_t esquemas = 0;
  for (const char* n; (n = sqlite3_db_name(db, static_cast<int>(esquemas))) != nullptr; ++esquemas)
    if (sqlite3_db_readonly(db, n) == 1) return false;  // a refused or foreign file: one session each
  return esquemas == (r.adjunta.empty() ? 2u : 3u);
}

// What a session may have set that the next must not meet. (The pragmas are
// seen to at the next lending.)
void quitar_ganchos(sqlite3* db) {
  sqlite3_trace_v2(db, 0, nullptr, nullptr);
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  sqlite3_set_authorizer(db, nullptr, nullptr);
  sqlite3_commit_hook(db, nullptr, nullptr);
  sqlite3_rollback_hook(db, nullptr, nullptr);
  sqlite3_update_hook(db, nullptr, nullptr);
}

// Whether a path names the same file as an identity taken before.
std::optional<std::pair<dev_t, ino_t>> identidad(const std::string& ruta) {
  struct stat st {};
  if (ruta.empty() || ::stat(ruta.c_str(), &st) != 0) return std::nullopt;
  return std::pair{st.st_dev, st.st_ino};
}

// Takes the idle connections of `r` and raises its generation.
// REQUIRES: the registry's lock is held.
void vaciar_bajo_cerrojo(Reserva& r, std::vector<std::unique_ptr<EstadoConexion>>& a_cerrar) {
  ++r.generacion;
  for (auto& e : r.ociosas) a_cerrar.push_back(std::move(e));
  r.ociosas.clear();
}

// The closer of idle pools: one thread for the process, waiting for the
// earliest pool to pass its rest; it closes that pool's idle connections and
// forgets pools that hold nothing.
void segar() {
  Reservas& rs = reservas();
  std::unique_lock l(rs.m);
  for (;;) {
    const auto ahora = Monotono::now();
    std::vector<std::unique_ptr<EstadoConexion>> a_cerrar;
    std::vector<std::shared_ptr<Reserva>> en_reposo;
    std::optional<Monotono::time_point> proxima;
    for (auto it = rs.todas.begin(); it != rs.todas.end();) {
      Reserva& r = **it;
      if (!r.ociosas.empty()) {
        const auto vence = r.ultimo_uso + rs.reposo;
        if (vence <= ahora) {
          for (auto& e : r.ociosas) a_cerrar.push_back(std::move(e));
          r.ociosas.clear();
          en_reposo.push_back(*it);
        } else if (!proxima || vence < *proxima) {
          proxima = vence;
        }
      }
      if (r.ociosas.empty() && r.prestadas == 0)
        it = rs.todas.erase(it);
      else
        ++it;
    }
    if (!a_cerrar.empty()) {
      l.unlock();
      cerrar_vigias(en_reposo);
      en_reposo.clear();
      cerrar_todas(std::move(a_cerrar));
      // A file at rest is the server gone quiet: what the answers of the
      // evening and these connections' caches left free in the heaps goes
      // back to the system.
      plataforma::memoria::devolver_en_reposo();
      l.lock();
      continue;
    }
    rs.segador_sin_plazo = !proxima;
    if (proxima)
      rs.despertar.wait_until(l, *proxima);
    else
      rs.despertar.wait(l);
  }
}

// A session that opened a transaction only to read (one snapshot for many
// queries) has nothing in it to keep or lose: ending it lets the connection
// serve the next session instead of being closed as one left in doubt. A
// transaction that wrote, or a statement still running, stays as it is for
// sirve_otra_vez to refuse.
void terminar_lectura(sqlite3* db) {
  if (db == nullptr || sqlite3_get_autocommit(db) != 0) return;
  if (sqlite3_txn_state(db, nullptr) == SQLITE_TXN_WRITE) return;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s))
    if (sqlite3_stmt_busy(s)) return;
  quitar_ganchos(db);  // the session's hooks and authorizer are not the next one's to meet
  (void)sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Gives a connection back to its pool, or closes it.
void soltar(std::unique_ptr<EstadoConexion> e) {
  if (!e) return;
  dejar_turno(*e);
  if (!e->reserva) return;  // of no pool: destruction closes it
  terminar_lectura(e->db);
  std::shared_ptr<Reserva> r = std::move(e->reserva);
  const bool sirve = sirve_otra_vez(*e, *r);
  if (sirve) quitar_ganchos(e->db);
  Reservas& rs = reservas();
  {
    std::lock_guard l(rs.m);
    --r->prestadas;
    if (sirve && e->generacion == r->generacion && r->ociosas.size() < kOciosasPorBase) {
      if (!rs.segador) {
        rs.segador = !plataforma::hilos::lanzar_desprendido(segar, "conexiones").has_value();
        rs.segador_sin_plazo = false;
      }
      // Without the closer nothing would ever close an idle connection.
      if (rs.segador) {
        r->ultimo_uso = Monotono::now();
        r->ociosas.push_back(std::move(e));
        if (rs.segador_sin_plazo) {
          rs.segador_sin_plazo = false;
          rs.despertar.notify_one();
        }
        return;
      }
    }
  }
  cerrar_de_reserva(std::move(e));
}

}  // namespace

Sentencia& Sentencia::operator=(Sentencia&& o) noexcept {
  if (this != &o) {
    sqlite3_finalize(s_);
    s_ = std::exchange(o.s_, nullptr);
  }
  return *this;
}

Sentencia::~Sentencia() { sqlite3_finalize(s_); }

SentenciaCacheada::SentenciaCacheada(SentenciaCacheada&& o) noexcept
    : estado_(std::exchange(o.estado_, nullptr)), sql_(std::move(o.sql_)), s_(std::exchange(o.s_, nullptr)) {}

SentenciaCacheada::~SentenciaCacheada() {
  if (s_ == nullptr) return;
  if (estado_ == nullptr || estado_->db == nullptr) {
    sqlite3_finalize(s_);
    return;
  }
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
  auto& cache = estado_->cache;
  // The same text lent twice at once comes back twice: keep the newer.
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->first == sql_) {
      sqlite3_finalize(it->second);
      cache.erase(it);
      break;
    }
  }
  cache.insert(cache.begin(), {std::move(sql_), s_});
  if (cache.size() > Conexion::kCapacidadCache) {
    sqlite3_finalize(cache.back().second);
    cache.pop_back();
  }
}

Conexion::Conexion() = default;
Conexion::Conexion(sqlite3* db) : estado_(std::make_unique<EstadoConexion>()) { estado_->db = db; }
Conexion::Conexion(std::unique_ptr<EstadoConexion> estado) : estado_(std::move(estado)) {}
Conexion::Conexion(Conexion&&) noexcept = default;
Conexion& Conexion::operator=(Conexion&& o) noexcept {
  if (this != &o) {
    soltar(std::move(estado_));
    estado_ = std::move(o.estado_);
  }
  return *this;
}
Conexion::~Conexion() { soltar(std::move(estado_)); }

sqlite3* Conexion::db() const { return estado_ ? estado_->db : nullptr; }

Resultado<Sentencia, ErrorSqlite> Conexion::preparar(std::string_view sql) const {
  sqlite3_stmt* s = PROBAR(preparar_una(db(), sql, 0));
  return Sentencia(s);
}

Resultado<SentenciaCacheada, ErrorSqlite> Conexion::preparar_cacheada(std::string_view sql) const {
  if (estado_) {
    auto& cache = estado_->cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->first == sql) {
        sqlite3_stmt* s = it->second;
        std::string clave = std::move(it->first);
        cache.erase(it);
        return SentenciaCacheada(estado_.get(), std::move(clave), s);
      }
    }
  }
  sqlite3_stmt* s = PROBAR(preparar_una(db(), sql, SQLITE_PREPARE_PERSISTENT));
  return SentenciaCacheada(estado_.get(), std::string(sql), s);
}

Resultado<Nada, ErrorSqlite> Conexion::ejecutar_lote(std::string_view sql) const {
  sqlite3* d = db();
  if (d == nullptr) return falla(error_de_uso("la conexión está cerrada"));
  std::string texto(sql);  // sqlite3_exec wants a terminated text
  int rc = sqlite3_exec(d, texto.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return falla(leer_error_sqlite(d, rc));
  return Nada{};
}

std::size_t Conexion::en_cache() const { return estado_ ? estado_->cache.size() : 0; }

Resultado<Nada, ErrorSqlite> Conexion::ejecutar(Transaccion t) {
  static constexpr std::string_view kTextos[] = {"BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
  sqlite3* d = db();
  if (d == nullptr) return falla(error_de_uso("la conexión está cerrada"));
  const auto i = static_cast<std::size_t>(t);
  sqlite3_stmt*& s = estado_->transaccion[i];
  if (s == nullptr) s = PROBAR(preparar_una(d, kTextos[i], SQLITE_PREPARE_PERSISTENT));
  EstadoConexion& e = *estado_;
  const bool con_turno = t == Transaccion::BeginImmediate && e.reserva && !e.turno;
  int espera_ms = 0;
  if (con_turno) {
    if (e.espera == nullptr) e.espera = PROBAR(preparar_una(d, "PRAGMA busy_timeout", SQLITE_PREPARE_PERSISTENT));
    if (sqlite3_step(e.espera) == SQLITE_ROW) espera_ms = sqlite3_column_int(e.espera, 0);
    sqlite3_reset(e.espera);
    // The whole wait, for the turn and then for SQLite's lock, stays within
    // the connection's busy timeout, as the wait for SQLite's lock alone did.
    const auto inicio = std::chrono::steady_clock::now();
    if (e.reserva->turno.tomar(inicio + std::chrono::milliseconds(espera_ms))) e.turno = e.reserva;
    const auto esperado =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
    sqlite3_busy_timeout(d, static_cast<int>(std::max<long long>(0, espera_ms - esperado)));
  }
  const int rc = sqlite3_step(s);
  Resultado<Nada, ErrorSqlite> r;
  // Read before the reset, which would report the failure again.
  if (rc != SQLITE_DONE) r = falla(leer_error_sqlite(d, rc));
  sqlite3_reset(s);
  if (con_turno) sqlite3_busy_timeout(d, espera_ms);
  // The turn lasts as long as the write transaction.
  if (e.turno && sqlite3_get_autocommit(d) != 0) dejar_turno(e);
  return r;
}

void Conexion::cerrar() { soltar(std::move(estado_)); }

void Conexion::descartar() {
  if (!estado_) return;
  dejar_turno(*estado_);
  if (std::shared_ptr<Reserva> r = std::move(estado_->reserva)) {
    std::lock_guard l(reservas().m);
    --r->prestadas;
  }
  cerrar_de_reserva(std::move(estado_));
}

namespace {

// Whether a reused connection is set as a new one is, or was set so now.
bool como_nueva(EstadoConexion& e, const AlReusar& al_reusar) {
  if (e.comprobaciones.empty()) {
    for (const Ajuste& a : al_reusar.comprobar) {
      auto s = preparar_una(e.db, a.consulta, SQLITE_PREPARE_PERSISTENT);
      if (!s) return false;
      e.comprobaciones.push_back(*s);
    }
  }
  bool asi = e.comprobaciones.size() == al_reusar.comprobar.size();
  for (std::size_t i = 0; asi && i < e.comprobaciones.size(); ++i) {
    sqlite3_stmt* s = e.comprobaciones[i];
    asi = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int64(s, 0) == al_reusar.comprobar[i].valor;
    sqlite3_reset(s);
  }
  if (asi) return true;
  const std::string lote(al_reusar.restablecer);
  return sqlite3_exec(e.db, lote.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

Resultado<Conexion, ErrorSqlite> conexion_de_reserva(const ClaveReserva& clave, const AlReusar& al_reusar,
                                                     const std::function<Resultado<Conexion, ErrorSqlite>()>& abrir_nueva) {
  Reservas& rs = reservas();
  std::shared_ptr<Reserva> r;
  std::unique_ptr<EstadoConexion> ociosa;
  std::uint64_t generacion = 0;
  {
    std::lock_guard l(rs.m);
    for (const auto& x : rs.todas)
      if (x->es(clave)) r = x;
    if (!r) {
      r = std::make_shared<Reserva>();
      r->ruta = clave.ruta;
      r->vfs = clave.vfs;
      r->adjunta = clave.adjunta;
      rs.todas.push_back(r);
    }
    r->ultimo_uso = Monotono::now();
    if (!r->ociosas.empty()) {
      ociosa = std::move(r->ociosas.back());
      r->ociosas.pop_back();
    }
    ++r->prestadas;
    generacion = r->generacion;
  }
  if (ociosa && algun_archivo_se_movio(ociosa->db)) {
    // The file was deleted or replaced under the pool: nothing opened on the
    // old one may serve again, lent or idle, nor anything read from it.
    std::vector<std::unique_ptr<EstadoConexion>> a_cerrar;
    a_cerrar.push_back(std::move(ociosa));
    {
      std::lock_guard l(rs.m);
      vaciar_bajo_cerrojo(*r, a_cerrar);
      generacion = r->generacion;
    }
    cerrar_todas(std::move(a_cerrar));
    memoria_fotos::olvidar([&](const std::string& p) { return p == r->ruta || p == r->adjunta; });
  }
  if (ociosa) {
    if (como_nueva(*ociosa, al_reusar)) {
      ociosa->reserva = std::move(r);
      ociosa->generacion = generacion;
      return Conexion(std::move(ociosa));
    }
    cerrar_de_reserva(std::move(ociosa));
  }
  auto nueva = abrir_nueva();
  if (!nueva || !nueva->estado_) {
    std::lock_guard l(rs.m);
    --r->prestadas;
    if (!nueva) return falla(std::move(nueva).error());
    return falla(error_de_uso("la conexión está cerrada"));
  }
  nueva->estado_->reserva = std::move(r);
  nueva->estado_->generacion = generacion;
  // The handle leads back to its state (stable for the handle's life) for
  // sello_del_archivo.
  sqlite3_set_clientdata(nueva->estado_->db, kEstadoDeReserva, nueva->estado_.get(), nullptr);
  return std::move(nueva).valor();
}

std::optional<SelloArchivo> sello_del_archivo(const Conexion& c) {
  sqlite3* db = c.db();
  if (db == nullptr) return std::nullopt;
  const auto* e = static_cast<const EstadoConexion*>(sqlite3_get_clientdata(db, kEstadoDeReserva));
  if (e == nullptr || e->db != db || !e->reserva || sqlite3_get_autocommit(db) == 0) return std::nullopt;
  const char* archivo = sqlite3_db_filename(e->db, "main");
  if (archivo == nullptr || *archivo == '\0' || se_movio(e->db, "main")) return std::nullopt;
  Reserva& r = *e->reserva;
  {
    // A connection lent before an emptying may be on the file that went.
    std::lock_guard l(reservas().m);
    if (r.generacion != e->generacion) return std::nullopt;
  }
  Vigia& v = r.vigia;
  std::lock_guard l(v.m);
  if (v.db != nullptr && (v.generacion != e->generacion || se_movio(v.db, "main"))) cerrar_vigia(v);
  if (v.db == nullptr) {
    // On the file `c` has open, by the name SQLite resolved for it, with no
    // creation: a file that is gone gives no stamp.
    const int rc = sqlite3_open_v2(archivo, &v.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   r.vfs.empty() ? nullptr : r.vfs.c_str());
    if (rc != SQLITE_OK || sqlite3_busy_timeout(v.db, 5000) != SQLITE_OK ||
        sqlite3_prepare_v3(v.db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &v.version, nullptr) !=
            SQLITE_OK) {
      cerrar_vigia(v);
      return std::nullopt;
    }
    v.id = ++g_ids;
    v.generacion = e->generacion;
  }
  const bool leida = sqlite3_step(v.version) == SQLITE_ROW;
  const std::int64_t version = leida ? sqlite3_column_int64(v.version, 0) : 0;
  sqlite3_reset(v.version);
  if (!leida) return std::nullopt;
  return SelloArchivo{r.id, v.id, version};
}

Resultado<Conexion, ErrorSqlite> abrir_configurada(const std::filesystem::path& ruta) {
  PROBAR(ruta_para_sqlite(ruta));
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(ruta.c_str(), &db, kBanderasApertura, nombre_vfs_reloj());
  // From here on the handle is owned, so every early return closes it.
  Conexion c(db);
  if (rc != SQLITE_OK) return falla(leer_error_sqlite(db, rc));
  PROBAR(c.ejecutar_lote(kPragmasDeSesion));
  PROBAR(registrar_funciones_sql(db));
  return c;
}

std::string_view vfs_de_sesion() {
  const char* nombre = nombre_vfs_reloj();
  return nombre ? nombre : "";
}

Resultado<ConexionBd, ErrorNegocio> abrir_conexion(const std::filesystem::path& ruta) {
  PROBAR(ruta_para_sqlite(ruta));
  auto c = conexion_de_reserva({ruta.native(), vfs_de_sesion(), {}}, kAlReusarSesion,
                               [&] { return abrir_configurada(ruta); });
  if (!c) return falla(ErrorNegocio(std::move(c).error()));
  return ConexionBd{ruta, std::move(c).valor(), false};
}

Resultado<Conexion*, ErrorNegocio> iniciar_escritura(ConexionBd& sesion) {
  if (!sesion.en_escritura) {
    PROBAR(sesion.conexion.ejecutar(Conexion::Transaccion::BeginImmediate));
    sesion.en_escritura = true;
  }
  return &sesion.conexion;
}

Resultado<Nada, ErrorNegocio> cerrar_conexion(ConexionBd sesion, bool exito) {
  if (sesion.en_escritura) {
    sesion.en_escritura = false;
    auto fin = sesion.conexion.ejecutar(exito ? Conexion::Transaccion::Commit : Conexion::Transaccion::Rollback);
    if (!fin) {
      // Whatever state the failure left, no later session should meet it.
      sesion.conexion.descartar();
      return falla(ErrorNegocio(std::move(fin).error()));
    }
  }
  sesion.conexion.cerrar();
  return Nada{};
}

void vaciar_conexiones(const std::filesystem::path& ruta) {
  const auto buscada = identidad(ruta.native());
  const auto nombra = [&](const std::string& p) {
    if (p.empty()) return false;
    if (p == ruta.native()) return true;
    return buscada && identidad(p) == buscada;
  };
  Reservas& rs = reservas();
  std::vector<std::unique_ptr<EstadoConexion>> a_cerrar;
  std::vector<std::shared_ptr<Reserva>> vaciadas;
  {
    std::lock_guard l(rs.m);
    for (const auto& r : rs.todas)
      if (nombra(r->ruta) || nombra(r->adjunta)) {
        vaciar_bajo_cerrojo(*r, a_cerrar);
        vaciadas.push_back(r);
      }
  }
  cerrar_vigias(vaciadas);
  cerrar_todas(std::move(a_cerrar));
  memoria_fotos::olvidar(nombra);
}

void vaciar_todas_las_conexiones() {
  Reservas& rs = reservas();
  std::vector<std::unique_ptr<EstadoConexion>> a_cerrar;
  std::vector<std::shared_ptr<Reserva>> vaciadas;
  {
    std::lock_guard l(rs.m);
    for (const auto& r : rs.todas) vaciar_bajo_cerrojo(*r, a_cerrar);
    vaciadas = rs.todas;
  }
  cerrar_vigias(vaciadas);
  cerrar_todas(std::move(a_cerrar));
  memoria_fotos::olvidar([](const std::string&) { return true; });
}

void fijar_reposo_conexiones(std::chrono::milliseconds reposo) {
  Reservas& rs = reservas();
  std::lock_guard l(rs.m);
  rs.reposo = reposo;
  rs.despertar.notify_one();
}

std::size_t conexiones_ociosas(const std::filesystem::path& ruta) {
  const auto buscada = identidad(ruta.native());
  Reservas& rs = reservas();
  std::lock_guard l(rs.m);
  std::size_t n = 0;
  for (const auto& r : rs.todas)
    if (r->ruta == ruta.native() || r->adjunta == ruta.native() ||
        (buscada && (identidad(r->ruta) == buscada || identidad(r->adjunta) == buscada)))
      n += r->ociosas.size();
  return n;
}

}  // namespace nucleo
