#include "nucleo/solo_lectura.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_sqlite.h"

namespace nucleo {
namespace {

// SQLite's own default layer, which every file operation ends in.
sqlite3_vfs* g_sistema = nullptr;
sqlite3_vfs g_guardia;
sqlite3_vfs g_solo_lectura;

// The layers' own data says which files they protect.
const bool kLosDeLaLista = false;
const bool kTodos = true;

bool protege_todos(const sqlite3_vfs* vfs) { return vfs->pAppData == &kTodos; }

struct Identidad {
  dev_t dispositivo;
  ino_t nodo;
  bool vigente;  // lifted while a restore replaces the file's content
};

// Never destroyed: connections may open on detached threads while the
// process ends.
struct Protegidas {
  std::mutex m;
  std::vector<Identidad> archivos;
};

Protegidas& protegidas() {
  static Protegidas* p = new Protegidas;
  return *p;
}

std::atomic<bool> hay_protegidas{false};

// The entry of the file `st` describes, protected now or once; null if none.
// Called with the list's mutex held.
Identidad* entrada_de(const struct stat& st) {
  for (Identidad& i : protegidas().archivos)
    if (i.dispositivo == st.st_dev && i.nodo == st.st_ino) return &i;
  return nullptr;
}

bool esta_protegido(const char* ruta) {
  if (!hay_protegidas.load(std::memory_order_acquire)) return false;
  struct stat st {};
  if (::stat(ruta, &st) != 0) return false;
  std::lock_guard l(protegidas().m);
  const Identidad* i = entrada_de(st);
  return i != nullptr && i->vigente;
}

// Whether some file is protected now: the layer's quick way past the list.
// Called with the list's mutex held.
void recontar() {
  bool alguna = false;
  for (const Identidad& i : protegidas().archivos) alguna = alguna || i.vigente;
  hay_protegidas.store(alguna, std::memory_order_release);
}

// The database a file of SQLite belongs to: the name without the ending of
// its write-ahead log or its rollback journal.
std::string base_de(std::string_view nombre) {
  for (std::string_view fin : {"-wal", "-journal"}) {
    if (nombre.ends_with(fin)) {
      nombre.remove_suffix(fin.size());
      break;
    }
  }
  return std::string(nombre);
}

// --- A protected database file -------------------------------------------
//
// The machine's file, opened read-only, behind methods that write nothing:
// locks above SHARED are refused (so closing never folds the log into the
// database), and the shared memory of the log's index is reported as
// "readable but not initialised", which makes SQLite build that index from
// the -wal file in private memory instead of opening the -shm file.

struct Envoltura {
  sqlite3_file base;
  sqlite3_file* interno;  // the machine's file, right after this object
  // A file opened while not protected: its identity, looked up when a lock
  // that writes or folds is asked for (none when it could not be read).
  bool con_identidad;
  dev_t dispositivo;
  ino_t nodo;
  // A protected file opened as such because it is on the list, not by the
  // layer that protects every file.
  bool de_la_lista;
};

sqlite3_file* interno(sqlite3_file* f) { return reinterpret_cast<Envoltura*>(f)->interno; }

int p_cerrar(sqlite3_file* f) {
  sqlite3_file* i = interno(f);
  return i->pMethods ? i->pMethods->xClose(i) : SQLITE_OK;
}
int p_leer(sqlite3_file* f, void* b, int n, sqlite3_int64 d) {
  sqlite3_file* i = interno(f);
  return i->pMethods->xRead(i, b, n, d);
}
int p_escribir(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int p_truncar(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int p_sincronizar(sqlite3_file*, int) { return SQLITE_OK; }
int p_tamano(sqlite3_file* f, sqlite3_int64* t) {
  sqlite3_file* i = interno(f);
  return i->pMethods->xFileSize(i, t);
}
int p_bloquear(sqlite3_file* f, int nivel) {
  if (nivel > SQLITE_LOCK_SHARED) return SQLITE_BUSY;
  sqlite3_file* i = interno(f);
  return i->pMethods->xLock(i, nivel);
}
int p_desbloquear(sqlite3_file* f, int nivel) {
  sqlite3_file* i = interno(f);
  return i->pMethods->xUnlock(i, nivel);
}
int p_reservado(sqlite3_file* f, int* r) {
  sqlite3_file* i = interno(f);
  return i->pMethods->xCheckReservedLock(i, r);
}
int p_control(sqlite3_file* f, int op, void* arg) {
  sqlite3_file* i = interno(f);
  return i->pMethods->xFileControl(i, op, arg);
}
int p_sector(sqlite3_file* f) {
  sqlite3_file* i = interno(f);
  return i->pMethods->xSectorSize(i);
}
int p_caracteristicas(sqlite3_file* f) {
  sqlite3_file* i = interno(f);
  return i->pMethods->xDeviceCharacteristics(i);
}
int p_shm_map(sqlite3_file*, int, int, int, void volatile** pp) {
  *pp = nullptr;
  return SQLITE_READONLY_CANTINIT;
}
int p_shm_lock(sqlite3_file*, int, int, int) { return SQLITE_OK; }
void p_shm_barrera(sqlite3_file*) {}
int p_shm_unmap(sqlite3_file*, int) { return SQLITE_OK; }
int p_traer(sqlite3_file* f, sqlite3_int64 d, int n, void** pp) {
  sqlite3_file* i = interno(f);
  if (i->pMethods->iVersion < 3 || i->pMethods->xFetch == nullptr) {
    *pp = nullptr;
    return SQLITE_OK;
  }
  return i->pMethods->xFetch(i, d, n, pp);
}
int p_soltar(sqlite3_file* f, sqlite3_int64 d, void* p) {
  sqlite3_file* i = interno(f);
  if (i->pMethods->iVersion < 3 || i->pMethods->xUnfetch == nullptr) return SQLITE_OK;
  return i->pMethods->xUnfetch(i, d, p);
}

const sqlite3_io_methods kProtegido = {
    3,           p_cerrar,      p_leer,       p_escribir, p_truncar,      p_sincronizar, p_tamano,
    p_bloquear,  p_desbloquear, p_reservado,  p_control,  p_sector,       p_caracteristicas,
    p_shm_map,   p_shm_lock,    p_shm_barrera, p_shm_unmap, p_traer,      p_soltar,
};

// --- A database file opened before it was protected --------------------------
//
// Connections opened before a file is protected (the pooled ones of a file
// found damaged while serving, one lent out at that moment, the pool's
// watcher) keep their read-write handle until they close. Their file goes
// through these methods, which pass everything on until the file is
// protected; from then on they refuse what would write its log or fold the
// log into it: a lock of the file above SHARED (so the last of them to close
// leaves the -wal and -shm as they are), the writer's lock of the log's index
// (a write fails as on a read-only file), and the checkpointer's (no
// checkpoint runs, asked for or after a commit). A damaged log, whose index
// still points at frames that no longer hold what was written, is never
// copied into the file that way. Locks already held are let go as usual.

bool protegida_ahora(sqlite3_file* f) {
  const auto* e = reinterpret_cast<const Envoltura*>(f);
  if (!e->con_identidad || !hay_protegidas.load(std::memory_order_acquire)) return false;
  struct stat st {};
  st.st_dev = e->dispositivo;
  st.st_ino = e->nodo;
  std::lock_guard l(protegidas().m);
  const Identidad* i = entrada_de(st);
  return i != nullptr && i->vigente;
}

// The log's index locks: the writer's and the checkpointer's (SQLite's own
// numbering of the slots of the -shm file).
constexpr int kCerrojoEscritor = 0;
constexpr int kCerrojoPlegado = 1;

int w_escribir(sqlite3_file* f, const void* b, int n, sqlite3_int64 d) {
  sqlite3_file* i = interno(f);
  return i->pMethods->xWrite(i, b, n, d);
}
int w_truncar(sqlite3_file* f, sqlite3_int64 t) {
  sqlite3_file* i = interno(f);
  return i->pMethods->xTruncate(i, t);
}
int w_sincronizar(sqlite3_file* f, int banderas) {
  sqlite3_file* i = interno(f);
  return i->pMethods->xSync(i, banderas);
}
int w_bloquear(sqlite3_file* f, int nivel) {
  if (nivel > SQLITE_LOCK_SHARED && protegida_ahora(f)) return SQLITE_BUSY;
  sqlite3_file* i = interno(f);
  return i->pMethods->xLock(i, nivel);
}
int w_shm_map(sqlite3_file* f, int region, int tamano, int extender, void volatile** pp) {
  sqlite3_file* i = interno(f);
  return i->pMethods->xShmMap(i, region, tamano, extender, pp);
}
int w_shm_lock(sqlite3_file* f, int desde, int n, int banderas) {
  if (banderas == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) && n == 1 &&
      (desde == kCerrojoEscritor || desde == kCerrojoPlegado) && protegida_ahora(f))
    return desde == kCerrojoEscritor ? SQLITE_READONLY : SQLITE_BUSY;
  sqlite3_file* i = interno(f);
  return i->pMethods->xShmLock(i, desde, n, banderas);
}
void w_shm_barrera(sqlite3_file* f) {
  sqlite3_file* i = interno(f);
  i->pMethods->xShmBarrier(i);
}
int w_shm_unmap(sqlite3_file* f, int borrar) {
  sqlite3_file* i = interno(f);
  return i->pMethods->xShmUnmap(i, borrar);
}

const sqlite3_io_methods kVigilado = {
    3,          p_cerrar,      p_leer,      w_escribir, w_truncar,  w_sincronizar, p_tamano,
    w_bloquear, p_desbloquear, p_reservado, p_control,  p_sector,   p_caracteristicas,
    w_shm_map,  w_shm_lock,    w_shm_barrera, w_shm_unmap, p_traer, p_soltar,
};

// --- The missing log of a protected database ------------------------------
//
// A database in write-ahead mode whose -wal file is not there reads as one
// with an empty log; the file is not made.

int v_cerrar(sqlite3_file*) { return SQLITE_OK; }
int v_leer(sqlite3_file*, void* b, int n, sqlite3_int64) {
  std::memset(b, 0, static_cast<size_t>(n));
  return SQLITE_IOERR_SHORT_READ;
}
int v_escribir(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int v_truncar(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int v_sincronizar(sqlite3_file*, int) { return SQLITE_OK; }
int v_tamano(sqlite3_file*, sqlite3_int64* t) {
  *t = 0;
  return SQLITE_OK;
}
int v_bloquear(sqlite3_file*, int) { return SQLITE_OK; }
int v_reservado(sqlite3_file*, int* r) {
  *r = 0;
  return SQLITE_OK;
}
int v_control(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int v_sector(sqlite3_file*) { return 4096; }
int v_caracteristicas(sqlite3_file*) { return 0; }

const sqlite3_io_methods kLogVacio = {
    1,          v_cerrar,   v_leer,      v_escribir, v_truncar, v_sincronizar,    v_tamano,
    v_bloquear, v_bloquear, v_reservado, v_control,  v_sector,  v_caracteristicas,
    nullptr,    nullptr,    nullptr,     nullptr,    nullptr,   nullptr,
};

// --- The log of a protected database -------------------------------------

// Whether the -wal just opened at `f` is one a reader with a private index
// never begins on (registro_sin_indice_propio).
bool sin_indice_propio(sqlite3_file* f) {
  sqlite3_int64 tamano = 0;
  unsigned char cabecera[32];
  if (f->pMethods->xFileSize(f, &tamano) != SQLITE_OK || tamano < 32) return false;
  if (f->pMethods->xRead(f, cabecera, sizeof cabecera, 0) != SQLITE_OK) return false;
  return registro_sin_indice_propio(cabecera, static_cast<std::uint64_t>(tamano));
}

// --- The layer --------------------------------------------------------------

constexpr int kDeLaBase = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL;

int abrir(sqlite3_vfs* vfs, sqlite3_filename nombre, sqlite3_file* f, int banderas, int* salida) {
  const bool proteger =
      nombre != nullptr && (banderas & kDeLaBase) != 0 && (protege_todos(vfs) || esta_protegido(base_de(nombre).c_str()));
  if (!proteger && nombre != nullptr && (banderas & SQLITE_OPEN_MAIN_DB)) {
    auto* e = reinterpret_cast<Envoltura*>(f);
    e->base.pMethods = nullptr;
    e->interno = reinterpret_cast<sqlite3_file*>(e + 1);
    const int rc = g_sistema->xOpen(g_sistema, nombre, e->interno, banderas, salida);
    if (rc != SQLITE_OK) return rc;
    if (e->interno->pMethods == nullptr || e->interno->pMethods->iVersion < 3) {
      // A machine's layer without the log's shared memory: nothing to watch.
      if (e->interno->pMethods) e->interno->pMethods->xClose(e->interno);
      return g_sistema->xOpen(g_sistema, nombre, f, banderas, salida);
    }
    struct stat st {};
    e->con_identidad = ::stat(nombre, &st) == 0;
    e->dispositivo = st.st_dev;
    e->nodo = st.st_ino;
    e->base.pMethods = &kVigilado;
    return SQLITE_OK;
  }
  if (!proteger) return g_sistema->xOpen(g_sistema, nombre, f, banderas, salida);

  const int lectura = (banderas & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE |
                                    SQLITE_OPEN_DELETEONCLOSE)) |
                      SQLITE_OPEN_READONLY;
  if (banderas & SQLITE_OPEN_MAIN_DB) {
    auto* e = reinterpret_cast<Envoltura*>(f);
    e->base.pMethods = nullptr;
    e->interno = reinterpret_cast<sqlite3_file*>(e + 1);
    e->con_identidad = false;
    e->de_la_lista = !protege_todos(vfs);
    const int rc = g_sistema->xOpen(g_sistema, nombre, e->interno, lectura, salida);
    if (rc != SQLITE_OK) return rc;
    e->base.pMethods = &kProtegido;
    // A file this process found refused or damaged: a connection opened now
    // reads it through an index of its own, built from the log's bytes
    // alone, not what was served, and writes nothing. Noted as damage met,
    // so that the request it serves answers as the verdict on it does.
    if (e->de_la_lista) anotar_dano_visto();
    return SQLITE_OK;
  }
  // The log and the journal are only read; nothing writes through them.
  const int rc = g_sistema->xOpen(g_sistema, nombre, f, lectura, salida);
  if (rc == SQLITE_OK && (banderas & SQLITE_OPEN_WAL) && sin_indice_propio(f)) {
    f->pMethods->xClose(f);
    f->pMethods = nullptr;
    return SQLITE_PROTOCOL;
  }
  if (rc == SQLITE_OK || !(banderas & SQLITE_OPEN_WAL)) return rc;
  int existe = 1;
  if (g_sistema->xAccess(g_sistema, nombre, SQLITE_ACCESS_EXISTS, &existe) != SQLITE_OK || existe) return rc;
  f->pMethods = &kLogVacio;
  if (salida) *salida = lectura;
  return SQLITE_OK;
}

int borrar(sqlite3_vfs* vfs, const char* nombre, int sincronizar) {
  if (protege_todos(vfs) || (nombre != nullptr && esta_protegido(base_de(nombre).c_str())))
    return SQLITE_IOERR_DELETE;
  return g_sistema->xDelete(g_sistema, nombre, sincronizar);
}

void armar(sqlite3_vfs& vfs, const char* nombre, const bool* protege) {
  vfs = *g_sistema;
  vfs.pNext = nullptr;
  vfs.zName = nombre;
  vfs.pAppData = const_cast<bool*>(protege);
  vfs.szOsFile = static_cast<int>(sizeof(Envoltura)) + g_sistema->szOsFile;
  vfs.xOpen = abrir;
  vfs.xDelete = borrar;
}

bool instalar() {
  static const bool instalado = [] {
    g_sistema = sqlite3_vfs_find(nullptr);
    if (g_sistema == nullptr) return false;
    armar(g_guardia, "velmora_guardia", &kLosDeLaLista);
    armar(g_solo_lectura, "velmora_solo_lectura", &kTodos);
    return sqlite3_vfs_register(&g_solo_lectura, 0) == SQLITE_OK && sqlite3_vfs_register(&g_guardia, 1) == SQLITE_OK;
  }();
  return instalado;
}

}  // namespace

namespace {

std::atomic<std::uint64_t> protecciones{0};

// Puts the file at `ruta` on the list; whether it is protected now.
bool anotar_protegida(const std::filesystem::path& ruta) {
  struct stat st {};
  {
    // Protected once before: its descriptor is still held.
    std::lock_guard l(protegidas().m);
    if (Identidad* i = ::stat(ruta.c_str(), &st) == 0 ? entrada_de(st) : nullptr) {
      i->vigente = true;
      recontar();
      protecciones.fetch_add(1, std::memory_order_acq_rel);
      return true;
    }
  }
  // Held open for the life of the process, so that its inode number cannot
  // pass to another file. Never closed: closing any descriptor of a file
  // drops the locks that SQLite holds on it.
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  std::lock_guard l(protegidas().m);
  if (Identidad* i = entrada_de(st)) i->vigente = true;  // another call got here first
  else protegidas().archivos.push_back({st.st_dev, st.st_ino, true});
  recontar();
  protecciones.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

}  // namespace

void proteger_base(const std::filesystem::path& ruta, const std::function<void()>& antes_de_cerrarlas) {
  instalar();
  if (esta_protegido(ruta.c_str())) return;
  if (anotar_protegida(ruta) && antes_de_cerrarlas) antes_de_cerrarlas();
  // Pooled connections were opened read-write; none may serve again. They
  // close once the file is protected, so that none of them folds the log
  // into it.
  vaciar_conexiones(ruta);
}

bool levantar_proteccion(const std::filesystem::path& ruta) {
  struct stat st {};
  if (::stat(ruta.c_str(), &st) != 0) return false;
  std::lock_guard l(protegidas().m);
  Identidad* i = entrada_de(st);
  if (i == nullptr || !i->vigente) return false;
  i->vigente = false;
  recontar();
  return true;
}

bool base_protegida(const std::filesystem::path& ruta) { return esta_protegido(ruta.c_str()); }

std::uint64_t protecciones_hechas() { return protecciones.load(std::memory_order_acquire); }

bool escritura_protegida(sqlite3* db) {
  sqlite3_file* f = nullptr;
  if (db == nullptr || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || f == nullptr)
    return false;
  if (f->pMethods == &kProtegido) return reinterpret_cast<const Envoltura*>(f)->de_la_lista;
  return f->pMethods == &kVigilado && protegida_ahora(f);
}

std::uint32_t grande_de(const unsigned char* b) {
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

bool pagina_de_registro_valida(std::uint32_t pagina) {
  return pagina >= 512 && pagina <= 65536 && (pagina & (pagina - 1)) == 0;
}

bool registro_sin_indice_propio(const unsigned char* cabecera, std::uint64_t tamano) {
  // An index of salt zero matches a log whose salt is zero.
  if (std::all_of(cabecera + 16, cabecera + 24, [](unsigned char b) { return b == 0; })) return false;
  const std::uint32_t marca = grande_de(cabecera), pagina = grande_de(cabecera + 8);
  const bool tomada = tamano > 32 && (marca & ~1u) == kMarcaDelRegistro && pagina_de_registro_valida(pagina);
  return !tomada;
}

const char* nombre_vfs_solo_lectura() { return instalar() ? g_solo_lectura.zName : nullptr; }

sqlite3_vfs* vfs_guardia() { return instalar() ? &g_guardia : nullptr; }

}  // namespace nucleo
