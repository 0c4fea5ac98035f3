#include "servidor/respaldo/restauracion.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "acceso/azar.h"
#include "acceso/cripto.h"
#include "acceso/instalacion.h"
#include "acceso/kelpdb.h"
#include "acceso/paquete.h"
#include "acceso/respaldo.h"
#include "acceso/sqlite_directo.h"
#include "caja/configuracion/carpetas.h"
#include "caja/configuracion/copias.h"
#include "nucleo/cerrojos.h"
#include "nucleo/conexion.h"
#include "nucleo/disco_lleno.h"
#include "nucleo/entrada.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/solo_lectura.h"
#include "plataforma/archivos.h"
#include "transversal/log.h"

namespace servidor::respaldo {
namespace {

namespace fs = std::filesystem;
using plataforma::archivos::ErrorSo;
using puro::falla;

constexpr std::string_view kMateriales = "restaurar-pendiente";
constexpr std::string_view kMarca = "restaurar-pendiente.json";

plataforma::archivos::Archivos& archivos() { return plataforma::archivos::actual(); }

// The files of a restore in the data folder of `ruta_base`.
struct Lugar {
  fs::path datos, materiales, preparacion, marca, marca_temporal;
  explicit Lugar(const fs::path& ruta_base) {
    datos = ruta_base.has_parent_path() ? ruta_base.parent_path() : fs::path(".");
    materiales = datos / kMateriales;
    preparacion = datos / (std::string(kMateriales) + ".nuevo");
    marca = datos / kMarca;
    marca_temporal = datos / (std::string(kMarca) + ".tmp");
  }
};

bool existe(const fs::path& ruta) { return !plataforma::archivos::error_de(archivos().estado(ruta.string())); }

std::optional<std::string> texto_de(const std::optional<ErrorSo>& e) {
  if (!e) return std::nullopt;
  return e->descripcion;
}

using Paso = puro::ResultadoNada<MotivoDeFalla>;

// A failure of the file layer writing `ruta` at `paso`: its own text, and
// the write that failed.
std::optional<MotivoDeFalla> al_escribir(PasoDeEscritura paso, const fs::path& ruta, const std::optional<ErrorSo>& e) {
  if (!e) return std::nullopt;
  return MotivoDeFalla(e->descripcion, escritura_fallida(paso, ruta, *e));
}

// A failure of SQLite writing `ruta` at `paso`; a write that failed only
// when the disk is full, since SQLite's other failures may be its source's.
MotivoDeFalla al_copiar(PasoDeEscritura paso, const fs::path& ruta, std::string texto, int codigo) {
  if ((codigo & 0xff) == SQLITE_FULL) return MotivoDeFalla(std::move(texto), disco_lleno(paso, ruta));
  return MotivoDeFalla(std::move(texto));
}

// The folder with its parents, written at `paso`; its failure as the
// program words file failures.
std::optional<MotivoDeFalla> crear_carpetas(PasoDeEscritura paso, const fs::path& carpeta) {
  auto r = caja::configuracion::crear_carpetas(carpeta.string(), plataforma::carpetas::kRutasPosix);
  if (r) return std::nullopt;
  std::string texto = std::move(r).error().texto;
  return MotivoDeFalla(texto, EscrituraFallida{paso, carpeta, texto});
}

// The staged copy of one database, flushed to disk.
Paso preparar_copia(const fs::path& fuente, const fs::path& destino) {
  if (auto copiada = acceso::paquete::copiar_base_en_linea(fuente, destino); !copiada)
    return falla(al_copiar(PasoDeEscritura::Preparacion, destino, copiada.error().texto, copiada.error().codigo));
  if (auto e = al_escribir(PasoDeEscritura::Preparacion, destino, archivos().sincronizar(destino.string())))
    return falla(std::move(*e));
  return {};
}

// The whole check of the live database at `ruta`; a missing file, which
// there is nothing of to read, passes.
acceso::paquete::Integridad revision_de(const fs::path& ruta) {
  if (!existe(ruta)) return {acceso::paquete::Integridad::Estado::Sana, "ok"};
  return acceso::paquete::comprobar_integridad(ruta);
}

// SQLite's answer to a lock another connection holds.
bool es_tomada(int codigo) { return (codigo & 0xff) == SQLITE_BUSY || (codigo & 0xff) == SQLITE_LOCKED; }

// A live file whose check another program's lock kept from running. A
// check stopped by anything else (a folder that refuses the file, the
// disk) is no hold that letting go would end, and is told as what it is.
std::optional<ArchivoTomado> tomado_por_otro(const fs::path& ruta, const acceso::paquete::Integridad& revision) {
  if (!es_tomada(revision.codigo)) return std::nullopt;
  return tomado_segun(ruta, revision);
}

// How long a live file another program holds is waited for: SQLite's own
// wait on the first try, as every open of the program waits, then 300 tries
// 100 ms apart (a fold of the log, whose tries SQLite's wait would each
// start anew, only the tries).
std::atomic<bool> espera_corta{false};
int espera_de_sqlite_ms() { return espera_corta.load() ? 20 : 5000; }
int reintentos() { return espera_corta.load() ? 2 : 300; }

// The text under `clave` in the mark; empty when missing or not text.
std::string texto_de_marca(const puro::ValorPy& marca, std::string_view clave) {
  if (const puro::DictPy* d = marca.como_dict())
    if (const puro::ValorPy* v = puro::buscar_en_dict(*d, clave))
      if (const std::string* t = v->como_str()) return *t;
  return {};
}

// Whether the mark is of a mend of kelp.db alone (marca_en_json's "solo").
bool marca_solo_de_kelp(const puro::ValorPy& marca) { return texto_de_marca(marca, "solo") == "kelp.db"; }

// Another program's hold on the live database at `ruta`, met reading its
// first page as every read-only open of the program does: before a copy
// of it that would wait much longer. None when it reads, or fails to for
// another reason.
std::optional<ArchivoTomado> tomado_al_leer(const fs::path& ruta) {
  if (!existe(ruta)) return std::nullopt;
  auto c = acceso::abrir_sqlite(ruta.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!c) return es_tomada(c.error().codigo) ? std::optional(ArchivoTomado{ruta, c.error().texto}) : std::nullopt;
  sqlite3_busy_timeout(c->db(), espera_de_sqlite_ms());
  auto leida = c->ejecutar_lote("SELECT count(*) FROM sqlite_master");
  if (leida || !es_tomada(leida.error().codigo)) return std::nullopt;
  return ArchivoTomado{ruta, leida.error().texto};
}

// The side files of each database, beside it.
std::vector<fs::path> con_sus_archivos(std::initializer_list<fs::path> bases) {
  std::vector<fs::path> todos;
  for (const fs::path& base : bases)
    for (std::string_view lado : {"", "-wal", "-shm", "-journal"}) todos.push_back(base.string() + std::string(lado));
  return todos;
}

}  // namespace

puro::Resultado<fs::path, std::string> guardar_tal_cual(const fs::path& carpeta, std::string_view nombre,
                                                        std::string_view fin, const std::vector<fs::path>& originales) {
  // Told as every file failure of the copies is: "[WinError 112] No hay
  // espacio suficiente en el disco: '…'".
  const auto texto = [](const ErrorSo& e, const fs::path& ruta) {
    return caja::configuracion::texto_de_error_so(e, ruta.string()).texto;
  };
  if (auto e = crear_carpetas(PasoDeEscritura::Salvaguarda, carpeta)) return falla(std::move(e->texto));
  fs::path destino;
  for (int n = 1;; ++n) {
    destino = carpeta / (std::string(nombre) + (n == 1 ? "" : "-" + std::to_string(n)) + std::string(fin));
    auto e = archivos().crear_carpeta(destino.string());
    if (!e) break;
    if (!e->ya_existe) return falla(texto(*e, destino));
  }
  const auto copiar = [&]() -> std::optional<std::string> {
    for (const fs::path& original : originales) {
      if (!existe(original)) continue;
      const fs::path copia = destino / original.filename();
      auto e = archivos().copiar(original.string(), copia.string());
      if (!e) e = archivos().sincronizar(copia.string());
      if (e) return texto(*e, copia);
    }
    if (auto e = archivos().sincronizar_carpeta(destino.string())) return texto(*e, destino);
    if (auto e = archivos().sincronizar_carpeta(carpeta.string())) return texto(*e, carpeta);
    return std::nullopt;
  };
  if (auto e = copiar()) {
    (void)archivos().borrar_arbol(destino.string());
    return falla(*e);
  }
  return destino;
}

namespace {

// The live files, byte for byte, for data the check found damaged: no
// package can hold them, and this is the only way back to them. Its name
// says so, and, being a folder, it is never offered back as a copy to
// restore. `motivo`: what the check found, for the log.
puro::Resultado<fs::path, MotivoDeFalla> copia_tal_cual(const std::vector<fs::path>& vivos, const fs::path& carpeta,
                                                        std::string_view prefijo, const std::string& motivo) {
  auto destino = guardar_tal_cual(carpeta, prefijo, "_base_ilegible", vivos);
  // Every failure of guardar_tal_cual is one of its writes, worded already.
  if (!destino)
    return falla(MotivoDeFalla(
        "la base en uso no se puede leer (" + motivo + ") y tampoco se pudo guardar tal cual: " + destino.error(),
        EscrituraFallida{PasoDeEscritura::Salvaguarda, carpeta, destino.error()}));
  transversal::log_advertencia("respaldo", "La base en uso no se puede leer (" + motivo +
                                               "): antes de reemplazarla se guardó tal cual, sin revisar, en " +
                                               destino->string());
  return *destino;
}

// The safety copy: a verified package of the live data in backups/ under
// the first free name of the prefix, flushed with its folder; for live data
// that SQLite cannot copy or verify and the check finds damaged, the files
// as they are (copia_tal_cual). Of the damaged kelp.db alone of a mend that
// replaces nothing else, those files only.
puro::Resultado<fs::path, MotivoDeFalla> copia_pre_destructiva(const fs::path& ruta_base, const Lugar& lugar,
                                                               std::string_view prefijo, bool solo_kelp) {
  const fs::path kelp = acceso::kelpdb::ruta_kelpdb(ruta_base);
  if (solo_kelp) return copia_tal_cual(con_sus_archivos({kelp}), lugar.datos / "backups", prefijo, "kelp.db dañado");
  for (const fs::path& viva : {ruta_base, kelp})
    if (auto tomado = tomado_al_leer(viva))
      return falla(MotivoDeFalla(viva.filename().string() + ": " + tomado->sqlite, std::move(*tomado)));
  {
    // Fold the log into the file first, so the package needs no -wal; a
    // failure here only makes the package read the log itself.
    auto viva = acceso::abrir_sqlite(ruta_base.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    if (viva) {
      sqlite3_busy_timeout(viva->db(), espera_de_sqlite_ms());
      (void)viva->ejecutar_lote("PRAGMA wal_checkpoint(TRUNCATE)");
    }
  }
  constexpr PasoDeEscritura kPaso = PasoDeEscritura::Salvaguarda;
  const fs::path carpeta = lugar.datos / "backups";
  if (auto e = crear_carpetas(kPaso, carpeta)) return falla(std::move(*e));
  fs::path ruta;
  for (int n = 1;; ++n) {
    ruta = carpeta / (std::string(prefijo) + (n == 1 ? "" : "-" + std::to_string(n)) + ".tar");
    auto e = archivos().crear_nuevo(ruta.string());
    if (!e) break;
    if (!e->ya_existe) return falla(std::move(*al_escribir(kPaso, ruta, e)));
  }
  std::optional<MotivoDeFalla> motivo;
  if (auto armado = acceso::paquete::armar_paquete(ruta_base, ruta); !armado) {
    const acceso::paquete::ErrorArmadoPaquete& e = armado.error();
    // Its own failures of I/O are writing the package (or its temporary
    // copies, on the same system's disk as a rule).
    motivo = e.tipo == acceso::paquete::ErrorArmadoPaquete::Tipo::Io
                 ? *al_escribir(kPaso, ruta, e.io)
                 : al_copiar(kPaso, ruta, acceso::paquete::mostrar_error_paquete(e), e.codigo_sqlite);
  } else if (auto verificado = acceso::paquete::verificar_paquete(ruta)) {
    motivo = MotivoDeFalla(std::move(verificado->motivo));
    if (const auto& e = verificado->escritura) motivo->escritura = escritura_fallida(kPaso, e->ruta, e->error);
  }
  if (motivo) {
    (void)archivos().borrar(ruta.string());
    // The copy's own trouble (a full disk) is its answer; only data the
    // check finds damaged are kept as they are instead. A file the check
    // cannot read either is another program's to let go: nothing of the
    // restore goes on.
    for (const fs::path& viva : {ruta_base, kelp}) {
      auto revision = revision_de(viva);
      const std::string que = viva.filename().string() + ": " + revision.texto;
      if (revision.danada()) return copia_tal_cual(con_sus_archivos({ruta_base, kelp}), carpeta, prefijo, que);
      if (auto tomado = tomado_por_otro(viva, revision)) return falla(MotivoDeFalla(que, std::move(*tomado)));
    }
    return falla(std::move(*motivo));
  }
  // The way back must outlast a power cut as much as the restore does.
  if (auto e = al_escribir(kPaso, carpeta, archivos().sincronizar_carpeta(carpeta.string())))
    return falla(std::move(*e));
  return ruta;
}

// Without `sha_pos`, the mark of a mend of kelp.db alone: no "pos.db",
// and "solo" says so. A program that does not know "solo" finds no pos.db
// among the materials and refuses to finish, touching nothing.
std::string marca_en_json(const std::optional<std::string>& sha_pos, const std::string& sha_kelp,
                          const fs::path& salvaguarda) {
  std::string j = "{\n  \"formato\": 1,\n  \"kelp.db\": ";
  nucleo::escribir_texto_json(j, sha_kelp);
  if (sha_pos) {
    j += ",\n  \"pos.db\": ";
    nucleo::escribir_texto_json(j, *sha_pos);
  }
  j += ",\n  \"salvaguarda\": ";
  if (salvaguarda.has_filename()) nucleo::escribir_texto_json(j, salvaguarda.filename().string());
  else j += "null";
  if (!sha_pos) j += ",\n  \"solo\": \"kelp.db\"";
  return j + "\n}";
}

// The temporary mark, written and flushed.
Paso escribir_marca_pendiente(const Lugar& lugar, const std::optional<std::string>& sha_pos,
                              const std::string& sha_kelp, const fs::path& salvaguarda) {
  const std::string ruta = lugar.marca_temporal.string();
  auto e = archivos().escribir(ruta, marca_en_json(sha_pos, sha_kelp, salvaguarda));
  if (!e) e = archivos().sincronizar(ruta);
  if (e) {
    (void)archivos().borrar(ruta);
    return falla(std::move(*al_escribir(PasoDeEscritura::Marca, lugar.marca_temporal, e)));
  }
  return {};
}

// Steps 3 to 15 of the restore: everything before the commit and the
// commit itself. On failure the caller deletes the staging folder.
Paso preparar_y_confirmar(const fs::path& ruta_base, const Lugar& lugar, const OrigenRestauracion& origen,
                          std::string_view prefijo, fs::path& salvaguarda) {
  (void)archivos().borrar_arbol(lugar.preparacion.string());
  if (auto e = crear_carpetas(PasoDeEscritura::Preparacion, lugar.preparacion)) return falla(std::move(*e));

  const fs::path kelp_vivo = acceso::kelpdb::ruta_kelpdb(ruta_base);
  fs::path kelp = origen.ruta_kelp.value_or(kelp_vivo);
  const fs::path vacia = lugar.preparacion / "vacia";
  if (!origen.ruta_kelp && !existe(kelp_vivo)) {
    if (auto e = al_escribir(PasoDeEscritura::Preparacion, vacia, archivos().crear_carpeta(vacia.string())))
      return falla(std::move(*e));
    auto nueva = acceso::kelpdb::asegurar_kelpdb(vacia / "pos.db");
    if (!nueva) return falla(std::move(nueva).error());
    nueva->cerrar();
    kelp = vacia / "kelp.db";
  }
  // Of a mend of kelp.db alone the live pos.db is no material: it stays
  // as it is, and whatever another program commits to it stays too.
  const fs::path pos_preparado = lugar.preparacion / "pos.db";
  const fs::path kelp_preparado = lugar.preparacion / "kelp.db";
  if (!origen.solo_kelp) PROBAR(preparar_copia(origen.ruta_pos, pos_preparado));
  PROBAR(preparar_copia(kelp, kelp_preparado));
  (void)archivos().borrar_arbol(vacia.string());

  // The staged files are what will be installed: they are checked again.
  if (!origen.solo_kelp) {
    const std::int64_t version = PROBAR(validar_base_subida(pos_preparado));
    if (version != origen.version) return falla(std::string("la copia de los materiales no es la base elegida"));
  }
  PROBAR(validar_kelpdb_del_respaldo(kelp_preparado));
  PROBAR(comprobar_tamano_de_pagina(
      OrigenRestauracion{origen.solo_kelp ? ruta_base : pos_preparado, kelp_preparado, origen.version}, ruta_base));

  salvaguarda = PROBAR(copia_pre_destructiva(ruta_base, lugar, prefijo, origen.solo_kelp));
  std::optional<std::string> sha_pos;
  if (!origen.solo_kelp) sha_pos = PROBAR(sha256_de_archivo(pos_preparado));
  const std::string sha_kelp = PROBAR(sha256_de_archivo(kelp_preparado));
  PROBAR(escribir_marca_pendiente(lugar, sha_pos, sha_kelp, salvaguarda));

  constexpr PasoDeEscritura kMarca = PasoDeEscritura::Marca;
  if (existe(lugar.materiales))
    if (auto e = al_escribir(kMarca, lugar.materiales, archivos().borrar_arbol(lugar.materiales.string())))
      return falla(std::move(*e));
  // The materials' entries reach the disk before their folder's new name,
  // and that before the mark that names them.
  if (auto e = al_escribir(kMarca, lugar.preparacion, archivos().sincronizar_carpeta(lugar.preparacion.string())))
    return falla(std::move(*e));
  if (auto e = al_escribir(kMarca, lugar.materiales,
                           archivos().renombrar_carpeta(lugar.preparacion.string(), lugar.materiales.string())))
    return falla(std::move(*e));
  if (auto e = al_escribir(kMarca, lugar.datos, archivos().sincronizar_carpeta(lugar.datos.string())))
    return falla(std::move(*e));
  if (auto e = archivos().renombrar(lugar.marca_temporal.string(), lugar.marca.string())) {
    (void)archivos().borrar(lugar.marca_temporal.string());
    return falla(std::move(*al_escribir(kMarca, lugar.marca, e)));
  }
  return {};
}

}  // namespace

fs::path carpeta_de_materiales(const fs::path& ruta_base) { return Lugar(ruta_base).materiales; }

bool hay_restauracion_pendiente(const fs::path& ruta_base) { return existe(Lugar(ruta_base).marca); }

bool pendiente_solo_de_kelp(const fs::path& ruta_base) {
  auto leida = archivos().leer(Lugar(ruta_base).marca.string());
  if (plataforma::archivos::error_de(leida)) return false;
  const auto marca = nucleo::leer_json(std::get<std::string>(leida));
  return marca && marca_solo_de_kelp(*marca);
}

void esperar_poco_a_los_tomados_para_pruebas(bool poco) { espera_corta.store(poco); }

puro::Resultado<std::string, std::string> sha256_de_archivo(const fs::path& ruta) {
  auto abierto = archivos().abrir(ruta.string(), plataforma::archivos::Apertura::Lectura);
  if (const ErrorSo* e = plataforma::archivos::error_de(abierto)) return falla(e->descripcion);
  const auto& fd = std::get<plataforma::archivos::Descriptor>(abierto);
  acceso::cripto::Sha256Continuo sha;
  std::vector<unsigned char> bloque(262144);
  for (;;) {
    const ssize_t n = plataforma::archivos::leer_hasta(fd.get(), bloque.data(), bloque.size());
    if (n < 0) return falla(ErrorSo::de_errno(errno).descripcion);
    sha.agregar(std::span<const unsigned char>(bloque.data(), static_cast<std::size_t>(n)));
    if (static_cast<std::size_t>(n) < bloque.size()) break;
  }
  return acceso::azar::a_hex(sha.terminar());
}

namespace {

// A failure of SQLite writing the live `destino`: a full disk told as the
// system tells it.
MotivoDeFalla al_reemplazar(sqlite3* db, const fs::path& destino, const nucleo::ErrorSqlite& e) {
  if (nucleo::es_disco_lleno(db, e.codigo))
    return MotivoDeFalla(e.texto, disco_lleno(PasoDeEscritura::Reemplazo, destino));
  return MotivoDeFalla(e.texto);
}

struct FinDeCopia {
  void operator()(sqlite3_backup* b) const { sqlite3_backup_finish(b); }
};

// One live database written from its material through SQLite's online
// backup. `tomar` takes the live file's write lock with a step of no pages;
// it is held until `escribir` commits every page in one transaction, or
// until the object goes, which rolls back and leaves the file as it was. So
// the restore takes the lock of every file before it writes any.
class EnLinea {
 public:
  EnLinea(fs::path origen, fs::path destino) : origen_(std::move(origen)), destino_(std::move(destino)) {}

  // SQLite's error when the lock could not be taken: busy or locked once
  // the waits ran out, or what else stopped it.
  std::optional<nucleo::ErrorSqlite> tomar() {
    auto fuente = acceso::abrir_sqlite(origen_.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    if (!fuente) return std::move(fuente).error();
    fuente_.emplace(std::move(fuente).valor());
    auto viva = acceso::abrir_sqlite(destino_.string(),
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    if (!viva) return std::move(viva).error();
    viva_.emplace(std::move(viva).valor());
    // The log folded in before anything is written: a reader another
    // program keeps open in it then stops the restore here, with nothing
    // written, rather than after the copy's pages went in.
    if (auto e = asentar()) return e;
    sqlite3_busy_timeout(viva_->db(), espera_de_sqlite_ms());
    copia_.reset(sqlite3_backup_init(viva_->db(), "main", fuente_->db(), "main"));
    if (!copia_) return nucleo::leer_error_sqlite(viva_->db(), sqlite3_errcode(viva_->db()));
    return paso(0);
  }

  // All the pages in one step, the destination changed in one transaction
  // and never page by page; then the write-ahead log, as the program keeps
  // its files.
  puro::ResultadoNada<MotivoDeFalla> escribir() {
    if (auto e = paso(-1)) {
      if (es_tomada(e->codigo)) return falla(MotivoDeFalla(e->texto, ArchivoTomado{destino_, e->texto}));
      return falla(al_reemplazar(viva_->db(), destino_, *e));
    }
    copia_.reset();
    if (auto wal = viva_->ejecutar_lote("PRAGMA journal_mode = WAL;"); !wal)
      return falla(al_reemplazar(viva_->db(), destino_, wal.error()));
    // The copy's pages into the file itself before the mark can go: left in
    // the -wal, a cut would hand the next start a log whose reading is
    // another database's (the copy's marks and counters), which the start
    // sets aside, and the replaced data would open again. A reader another
    // program opened since the log was folded, kept open past the waits,
    // holds the file: the copy is in it already, and the mark stays for a
    // new start to do it all again.
    if (auto e = asentar()) {
      if (!es_tomada(e->codigo)) return falla(al_reemplazar(viva_->db(), destino_, *e));
      return falla(MotivoDeFalla(e->texto, ArchivoTomado{destino_, e->texto, /*escrito=*/true}));
    }
    return {};
  }

 private:
  // The live file's log folded into it and emptied, tried again while
  // another connection is in the way. SQLite's own wait is off meanwhile:
  // it would start anew on each try, and the whole wait is this loop's. A
  // read first: until the connection has read the file, SQLite does not
  // know it is in WAL mode and folds nothing.
  std::optional<nucleo::ErrorSqlite> asentar() {
    sqlite3_busy_timeout(viva_->db(), 0);
    for (int esperas = 0;; ++esperas) {
      int rc = sqlite3_exec(viva_->db(), "PRAGMA schema_version", nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK)
        rc = sqlite3_wal_checkpoint_v2(viva_->db(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      if (rc == SQLITE_OK) return std::nullopt;
      if (!es_tomada(rc) || esperas >= reintentos()) return nucleo::leer_error_sqlite(viva_->db(), rc);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // A step of `paginas` (-1: all that are left), tried again while busy.
  std::optional<nucleo::ErrorSqlite> paso(int paginas) {
    for (int esperas = 0;; ++esperas) {
      const int rc = sqlite3_backup_step(copia_.get(), paginas);
      if (rc == SQLITE_OK || rc == SQLITE_DONE) return std::nullopt;
      if (!es_tomada(rc) || esperas >= reintentos()) return nucleo::ErrorSqlite{rc, sqlite3_errstr(rc)};
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  fs::path origen_, destino_;
  // Closed after the backup is finished, in the reverse order of these.
  std::optional<nucleo::Conexion> fuente_, viva_;
  std::unique_ptr<sqlite3_backup, FinDeCopia> copia_;
};

}  // namespace

puro::ResultadoNada<std::string> reemplazar_base(const fs::path& origen, const fs::path& destino) {
  EnLinea en_linea(origen, destino);
  if (auto e = en_linea.tomar()) {
    if (es_tomada(e->codigo)) return falla(destino.string() + " siguió ocupada 30 s");
    return falla(std::move(e->texto));
  }
  if (auto r = en_linea.escribir(); !r) return falla(std::move(r).error().texto);
  return {};
}

namespace {

// A live database the check finds damaged, replaced as a file: the online
// backup needs a readable header to write into. The materials stay (copied,
// never moved) so that a cut at any step is done again from the mark; the
// live side files go before the rename, since a stale -wal would be
// replayed into the new file; the new file is flushed before it takes the
// name, and the name with its folder before the write-ahead log is set. On
// this platform a rename does not wait for another program's locks: only a
// file found damaged, which nothing can use as it is, is ever renamed over.
puro::ResultadoNada<MotivoDeFalla> reemplazar_archivo(const fs::path& origen, const fs::path& destino) {
  constexpr PasoDeEscritura kPaso = PasoDeEscritura::Reemplazo;
  const std::string temporal = destino.string() + ".restaurando";
  auto copiada = archivos().copiar(origen.string(), temporal);
  if (!copiada) copiada = archivos().sincronizar(temporal);
  if (copiada) {
    // Half a copy would only take the room that the next try needs.
    (void)archivos().borrar(temporal);
    return falla(std::move(*al_escribir(kPaso, temporal, copiada)));
  }
  for (std::string_view lado : {"-wal", "-shm", "-journal"}) {
    const std::string viejo = destino.string() + std::string(lado);
    if (auto e = archivos().borrar(viejo); e && existe(viejo)) return falla(std::move(*al_escribir(kPaso, viejo, e)));
  }
  if (auto e = al_escribir(kPaso, destino, archivos().renombrar(temporal, destino.string())))
    return falla(std::move(*e));
  const fs::path carpeta = destino.has_parent_path() ? destino.parent_path() : fs::path(".");
  if (auto e = al_escribir(kPaso, carpeta, archivos().sincronizar_carpeta(carpeta.string())))
    return falla(std::move(*e));
  auto nueva = acceso::abrir_sqlite(destino.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!nueva) return falla(al_copiar(kPaso, destino, nueva.error().texto, nueva.error().codigo));
  sqlite3_busy_timeout(nueva->db(), 5000);
  if (auto wal = nueva->ejecutar_lote("PRAGMA journal_mode = WAL;"); !wal)
    return falla(al_copiar(kPaso, destino, wal.error().texto, wal.error().codigo));
  return {};
}

// A live file to bring to its material, and its name for the texts.
struct Reemplazo {
  std::string_view nombre;
  fs::path material, vivo;
};

// Past the digests every failure leaves materials that a new start
// installs: told by what was being written, and why, unless it is another
// program's hold, told as that.
MotivoDeFalla tras_los_digestos(MotivoDeFalla m, const fs::path& ruta, std::string antes) {
  if (!m.escritura && !m.tomado) m.escritura = EscrituraFallida{PasoDeEscritura::Reemplazo, ruta, m.texto};
  m.texto = std::move(antes) + m.texto;
  return m;
}

// Every live file brought to its material. The write lock of each is taken
// first; one SQLite would not lock is replaced as a file when the check
// finds it damaged, and otherwise (another program holds it, the check
// could not read it, or SQLite refused for another reason) ends the finish
// before any file is written. Then the damaged ones go, then the rest.
Paso reemplazar_todos(const std::vector<Reemplazo>& reemplazos) {
  const auto fallido = [](const Reemplazo& r, MotivoDeFalla m) {
    return tras_los_digestos(std::move(m), r.vivo, "Falló el reemplazo de " + std::string(r.nombre) + ": ");
  };
  // Beside each file, its lock taken; none for a damaged one.
  std::vector<std::unique_ptr<EnLinea>> en_linea;
  for (const Reemplazo& r : reemplazos) {
    auto e = std::make_unique<EnLinea>(r.material, r.vivo);
    auto impedido = e->tomar();
    if (!impedido) {
      en_linea.push_back(std::move(e));
      continue;
    }
    e.reset();  // let go before the check reads the file
    if (es_tomada(impedido->codigo))
      return falla(fallido(r, MotivoDeFalla(impedido->texto, ArchivoTomado{r.vivo, impedido->texto})));
    auto revision = revision_de(r.vivo);
    if (revision.danada()) {
      en_linea.push_back(nullptr);
      continue;
    }
    if (auto tomado = tomado_por_otro(r.vivo, revision))
      return falla(fallido(r, MotivoDeFalla(std::move(revision.texto), std::move(*tomado))));
    return falla(fallido(r, al_copiar(PasoDeEscritura::Reemplazo, r.vivo, impedido->texto, impedido->codigo)));
  }
  for (std::size_t i = 0; i < reemplazos.size(); ++i)
    if (!en_linea[i])
      if (auto hecho = reemplazar_archivo(reemplazos[i].material, reemplazos[i].vivo); !hecho)
        return falla(fallido(reemplazos[i], std::move(hecho).error()));
  for (std::size_t i = 0; i < reemplazos.size(); ++i)
    if (en_linea[i])
      if (auto hecho = en_linea[i]->escribir(); !hecho) return falla(fallido(reemplazos[i], std::move(hecho).error()));
  return {};
}

// terminar_restauracion. From the replacements on, every failure is a
// write after the digests matched: its step, so that the caller can say a
// new start finishes the restore; or the file another program holds.
puro::Resultado<std::vector<std::string>, MotivoDeFalla> terminar(const fs::path& ruta_base,
                                                                  const fs::path& ruta_acceso,
                                                                  const std::function<void()>& trabajo_posterior) {
  constexpr PasoDeEscritura kPaso = PasoDeEscritura::Reemplazo;
  const Lugar lugar(ruta_base);
  auto leida = archivos().leer(lugar.marca.string());
  if (const ErrorSo* e = plataforma::archivos::error_de(leida)) {
    if (e->codigo_windows == 2 || e->codigo_windows == 3) return falla(std::string("falta la marca del restaurar pendiente"));
    return falla("la marca del restaurar pendiente no se puede leer (" + e->descripcion + ")");
  }
  const auto marca = nucleo::leer_json(std::get<std::string>(leida));
  if (!marca) return falla(std::string("la marca del restaurar pendiente no se puede leer (no es un JSON válido)"));

  const fs::path ruta_kelp = acceso::kelpdb::ruta_kelpdb(ruta_base);
  // A mend of kelp.db alone leaves pos.db and the users in it as they are.
  const bool solo_kelp = marca_solo_de_kelp(*marca);
  std::vector<Reemplazo> reemplazos;
  if (!solo_kelp) reemplazos.push_back({"pos.db", lugar.materiales / "pos.db", ruta_base});
  reemplazos.push_back({"kelp.db", lugar.materiales / "kelp.db", ruta_kelp});
  for (const Reemplazo& r : reemplazos) {
    auto sha = sha256_de_archivo(r.material);
    if (!sha)
      return falla("falta " + std::string(r.nombre) + " entre los materiales del restaurar pendiente (" + sha.error() +
                   ")");
    if (*sha != texto_de_marca(*marca, r.nombre))
      return falla(std::string(r.nombre) + " de los materiales del restaurar pendiente no es el que se eligió");
  }

  // No pooled connection may read the files as they were, nor lend one
  // opened before they change.
  nucleo::vaciar_conexiones(ruta_base);
  nucleo::vaciar_conexiones(ruta_kelp);
  nucleo::vaciar_conexiones(ruta_acceso);
  PROBAR(reemplazar_todos(reemplazos));
  std::vector<std::string> avisos;
  if (!solo_kelp) {
    // acceso.db held by another program is no refused write.
    const auto al_conciliar = [&](const nucleo::ErrorSqlite& e) {
      return tras_los_digestos(es_tomada(e.codigo)
                                   ? MotivoDeFalla(e.texto, ArchivoTomado{ruta_acceso, e.texto, /*escrito=*/true})
                                   : al_copiar(kPaso, ruta_acceso, e.texto, e.codigo),
                               ruta_acceso, "no se pudo poner host/acceso.db de acuerdo con la base: ");
    };
    auto sesion = acceso::instalacion::abrir_base_con_acceso(ruta_base, ruta_acceso);
    if (!sesion) return falla(al_conciliar(sesion.error()));
    auto conciliados = acceso::respaldo::conciliar_tras_restaurar(sesion->conexion);
    const bool bien = conciliados.ok();
    (void)nucleo::cerrar_conexion(std::move(*sesion), bien);
    if (!bien) return falla(al_conciliar(conciliados.error()));
    avisos = std::move(conciliados).valor();
  }
  if (trabajo_posterior) trabajo_posterior();

  if (auto e = al_escribir(kPaso, lugar.marca, archivos().borrar(lugar.marca.string()))) return falla(std::move(*e));
  // Materials gone while a lost deletion of the mark came back would be a
  // restore that can never finish: the deletion reaches the disk first.
  if (!archivos().sincronizar_carpeta(lugar.datos.string()))
    (void)archivos().borrar_arbol(lugar.materiales.string());
  return avisos;
}

}  // namespace

puro::Resultado<std::vector<std::string>, std::string> terminar_restauracion(
    const fs::path& ruta_base, const fs::path& ruta_acceso, const std::function<void()>& trabajo_posterior) {
  auto r = terminar(ruta_base, ruta_acceso, trabajo_posterior);
  if (!r) return falla(std::move(r).error().texto);
  return std::move(r).valor();
}

puro::Resultado<std::optional<std::vector<std::string>>, MotivoDeFalla> terminar_restauracion_pendiente(
    const fs::path& ruta_base, const fs::path& ruta_acceso) {
  const Lugar lugar(ruta_base);
  (void)archivos().borrar_arbol(lugar.preparacion.string());
  (void)archivos().borrar(lugar.marca_temporal.string());
  if (!existe(lugar.marca)) {
    if (existe(lugar.materiales)) (void)archivos().borrar_arbol(lugar.materiales.string());
    return std::optional<std::vector<std::string>>();
  }
  auto r = terminar(ruta_base, ruta_acceso, {});
  if (!r) {
    MotivoDeFalla m = std::move(r).error();
    m.texto =
        "Se estaba restaurando una copia y no se pudo terminar. Tus datos de antes y la copia elegida están "
        "guardados; el POS no atiende hasta resolverlo: " +
        m.texto;
    return falla(std::move(m));
  }
  return std::optional(std::move(r).valor());
}

puro::Resultado<ResultadoRestauracion, ErrorRestauracion> restaurar_con_marca(
    const fs::path& ruta_base, const fs::path& ruta_acceso, const OrigenRestauracion& origen,
    std::string_view prefijo, bool permitir_marca_previa, const std::function<void()>& trabajo_posterior,
    const std::function<void(const MotivoDeFalla&)>& avisar_inconclusa) {
  // Counted first, so the shutdown and the backup status see the restore
  // while it still waits for the lock.
  caja::configuracion::CopiaEnCurso en_curso;
  if (!en_curso.admitida())
    return falla(ErrorRestauracion{TipoErrorRestauracion::Falla, std::string(caja::configuracion::kCerrandoSinCopia) +
                                                                     " No se restauró nada: tu base quedó exactamente "
                                                                     "como estaba."});
  nucleo::CerrojoDeDatos::Escritura datos(nucleo::cerrojo_de_datos());
  std::lock_guard copias(nucleo::cerrojo_de_copias());

  const Lugar lugar(ruta_base);
  if (existe(lugar.marca) && !permitir_marca_previa)
    return falla(ErrorRestauracion{
        TipoErrorRestauracion::Falla,
        "hay otro restaurar pendiente sin terminar: cerrá Velmora y volvé a abrirlo, que el arranque lo termina"});

  fs::path salvaguarda;
  if (auto r = preparar_y_confirmar(ruta_base, lugar, origen, prefijo, salvaguarda); !r) {
    (void)archivos().borrar_arbol(lugar.preparacion.string());
    MotivoDeFalla m = std::move(r).error();
    return falla(ErrorRestauracion{TipoErrorRestauracion::Falla, std::move(m.texto), std::move(m.escritura),
                                   std::move(m.tomado)});
  }

  // Committed: from here on the restore is finished from the mark, now or
  // at the next start. The mark's new name reaches the disk before any live
  // file changes.
  puro::Resultado<std::vector<std::string>, MotivoDeFalla> fin = falla(std::string());
  // A database that start-up refused is kept from every write of this
  // process; this restore, holding the data lock exclusively, is the one
  // writer that may replace it. A finish that fails leaves it protected
  // again, as it was found.
  std::vector<fs::path> levantadas;
  if (auto e = texto_de(archivos().sincronizar_carpeta(lugar.datos.string()))) {
    // Whether the mark's new name reached the disk is not known.
    fin = falla(*e);
  } else {
    for (const fs::path& viva : {ruta_base, acceso::kelpdb::ruta_kelpdb(ruta_base)})
      if (nucleo::levantar_proteccion(viva)) levantadas.push_back(viva);
    fin = terminar(ruta_base, ruta_acceso, trabajo_posterior);
  }
  if (!fin) {
    for (const fs::path& viva : levantadas) nucleo::proteger_base(viva);
    datos.datos_fuera_de_uso() = true;
    MotivoDeFalla m = std::move(fin).error();
    if (avisar_inconclusa) avisar_inconclusa(m);
    return falla(ErrorRestauracion{TipoErrorRestauracion::AMedias, std::move(m.texto), std::move(m.escritura),
                                   std::move(m.tomado)});
  }
  datos.datos_fuera_de_uso() = false;
  return ResultadoRestauracion{salvaguarda, std::move(fin).valor()};
}

}  // namespace servidor::respaldo
