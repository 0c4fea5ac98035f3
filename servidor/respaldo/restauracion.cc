#include "servidor/respaldo/restauracion.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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

// Why SQLite cannot read the whole database file at `ruta` (the first line
// of its check); none for a sound one, or when there is no file.
std::optional<std::string> por_que_ilegible(const fs::path& ruta) {
  if (!existe(ruta)) return std::nullopt;
  auto revision = acceso::paquete::comprobar_integridad(ruta);
  if (revision.sana()) return std::nullopt;
  return std::move(revision.texto);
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

// The live pos.db and kelp.db with their side files, byte for byte, for
// data SQLite cannot read whole: no package can hold them, and this is the
// only way back to them. Its name says so, and, being a folder, it is never
// offered back as a copy to restore.
puro::Resultado<fs::path, MotivoDeFalla> copia_tal_cual(const fs::path& ruta_base, const fs::path& carpeta,
                                                        std::string_view prefijo, const std::string& motivo) {
  std::vector<fs::path> vivos;
  for (const fs::path& base : {ruta_base, acceso::kelpdb::ruta_kelpdb(ruta_base)})
    for (std::string_view lado : {"", "-wal", "-shm", "-journal"}) vivos.push_back(base.string() + std::string(lado));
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
// that SQLite cannot copy or verify, the files as they are (copia_tal_cual).
puro::Resultado<fs::path, MotivoDeFalla> copia_pre_destructiva(const fs::path& ruta_base, const Lugar& lugar,
                                                               std::string_view prefijo) {
  {
    // Fold the log into the file first, so the package needs no -wal; a
    // failure here only makes the package read the log itself.
    auto viva = acceso::abrir_sqlite(ruta_base.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    if (viva) {
      sqlite3_busy_timeout(viva->db(), 5000);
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
    // The copy's own trouble (a full disk, a busy file) is its answer; only
    // data that SQLite cannot read whole are kept as they are instead.
    for (const fs::path& viva : {ruta_base, acceso::kelpdb::ruta_kelpdb(ruta_base)})
      if (auto ilegible = por_que_ilegible(viva))
        return copia_tal_cual(ruta_base, carpeta, prefijo, viva.filename().string() + ": " + *ilegible);
    return falla(std::move(*motivo));
  }
  // The way back must outlast a power cut as much as the restore does.
  if (auto e = al_escribir(kPaso, carpeta, archivos().sincronizar_carpeta(carpeta.string())))
    return falla(std::move(*e));
  return ruta;
}

std::string marca_en_json(const std::string& sha_pos, const std::string& sha_kelp, const fs::path& salvaguarda) {
  std::string j = "{\n  \"formato\": 1,\n  \"kelp.db\": ";
  nucleo::escribir_texto_json(j, sha_kelp);
  j += ",\n  \"pos.db\": ";
  nucleo::escribir_texto_json(j, sha_pos);
  j += ",\n  \"salvaguarda\": ";
  if (salvaguarda.has_filename()) nucleo::escribir_texto_json(j, salvaguarda.filename().string());
  else j += "null";
  return j + "\n}";
}

// The temporary mark, written and flushed.
Paso escribir_marca_pendiente(const Lugar& lugar, const std::string& sha_pos, const std::string& sha_kelp,
                              const fs::path& salvaguarda) {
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
  const fs::path pos_preparado = lugar.preparacion / "pos.db";
  const fs::path kelp_preparado = lugar.preparacion / "kelp.db";
  PROBAR(preparar_copia(origen.ruta_pos, pos_preparado));
  PROBAR(preparar_copia(kelp, kelp_preparado));
  (void)archivos().borrar_arbol(vacia.string());

  // The staged files are what will be installed: they are checked again.
  const std::int64_t version = PROBAR(validar_base_subida(pos_preparado));
  if (version != origen.version) return falla(std::string("la copia de los materiales no es la base elegida"));
  PROBAR(validar_kelpdb_del_respaldo(kelp_preparado));
  PROBAR(comprobar_tamano_de_pagina(OrigenRestauracion{pos_preparado, kelp_preparado, version}, ruta_base));

  salvaguarda = PROBAR(copia_pre_destructiva(ruta_base, lugar, prefijo));
  const std::string sha_pos = PROBAR(sha256_de_archivo(pos_preparado));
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

// reemplazar_base; a full disk met writing the destination told as the
// system tells it.
puro::ResultadoNada<MotivoDeFalla> reemplazar_en_linea(const fs::path& origen, const fs::path& destino) {
  const auto fallida = [&](sqlite3* db, int codigo, std::string texto) {
    if (nucleo::es_disco_lleno(db, codigo))
      return MotivoDeFalla(std::move(texto), disco_lleno(PasoDeEscritura::Reemplazo, destino));
    return MotivoDeFalla(std::move(texto));
  };
  auto fuente = acceso::abrir_sqlite(origen.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!fuente) return falla(MotivoDeFalla(std::move(fuente).error().texto));
  auto viva = acceso::abrir_sqlite(destino.string(),
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!viva) return falla(fallida(nullptr, viva.error().codigo, viva.error().texto));
  sqlite3_busy_timeout(viva->db(), 5000);
  sqlite3_backup* b = sqlite3_backup_init(viva->db(), "main", fuente->db(), "main");
  if (b == nullptr) {
    const auto e = nucleo::leer_error_sqlite(viva->db(), sqlite3_errcode(viva->db()));
    return falla(fallida(viva->db(), e.codigo, e.texto));
  }
  int esperas = 0;
  for (;;) {
    // All the pages in one step: the destination changes in one
    // transaction, never page by page.
    const int rc = sqlite3_backup_step(b, -1);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_OK) continue;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      if (esperas < 300) {
        ++esperas;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      sqlite3_backup_finish(b);
      return falla(MotivoDeFalla(destino.string() + " siguió ocupada 30 s"));
    }
    sqlite3_backup_finish(b);
    return falla(fallida(viva->db(), rc, std::string(sqlite3_errstr(rc))));
  }
  sqlite3_backup_finish(b);
  if (auto wal = viva->ejecutar_lote("PRAGMA journal_mode = WAL;"); !wal)
    return falla(fallida(viva->db(), wal.error().codigo, wal.error().texto));
  return {};
}

}  // namespace

puro::ResultadoNada<std::string> reemplazar_base(const fs::path& origen, const fs::path& destino) {
  if (auto r = reemplazar_en_linea(origen, destino); !r) return falla(std::move(r).error().texto);
  return {};
}

namespace {

// A live database that SQLite cannot read, replaced as a file: the online
// backup needs a readable header to write into. The materials stay (copied,
// never moved) so that a cut at any step is done again from the mark; the
// live side files go before the rename, since a stale -wal would be
// replayed into the new file; the new file is flushed before it takes the
// name, and the name with its folder before the write-ahead log is set.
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

// Into a live file SQLite reads, the online backup; into one it cannot,
// the file itself.
puro::ResultadoNada<MotivoDeFalla> reemplazar(const fs::path& origen, const fs::path& destino) {
  auto r = reemplazar_en_linea(origen, destino);
  if (r || !por_que_ilegible(destino)) return r;
  return reemplazar_archivo(origen, destino);
}

// terminar_restauracion. From the replacements on, every failure is a
// write after the digests matched: its step, so that the caller can say a
// new start finishes the restore.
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
  for (std::string_view nombre : {"pos.db", "kelp.db"}) {
    auto sha = sha256_de_archivo(lugar.materiales / nombre);
    if (!sha)
      return falla("falta " + std::string(nombre) + " entre los materiales del restaurar pendiente (" + sha.error() +
                   ")");
    std::string esperado;
    if (const puro::DictPy* d = marca->como_dict())
      if (const puro::ValorPy* v = puro::buscar_en_dict(*d, nombre))
        if (const std::string* t = v->como_str()) esperado = *t;
    if (*sha != esperado)
      return falla(std::string(nombre) + " de los materiales del restaurar pendiente no es el que se eligió");
  }

  // No pooled connection may read the files as they were, nor lend one
  // opened before they change.
  nucleo::vaciar_conexiones(ruta_base);
  nucleo::vaciar_conexiones(ruta_kelp);
  nucleo::vaciar_conexiones(ruta_acceso);
  // Past the digests every failure leaves materials that a new start
  // installs: told by what was being written, and why.
  const auto despues_de_revisar = [&](MotivoDeFalla m, const fs::path& ruta, std::string antes) {
    if (!m.escritura) m.escritura = EscrituraFallida{kPaso, ruta, m.texto};
    m.texto = std::move(antes) + m.texto;
    return m;
  };
  const auto reemplazo = [&](const fs::path& destino, std::string_view nombre) -> Paso {
    auto r = reemplazar(lugar.materiales / nombre, destino);
    if (r) return {};
    return falla(
        despues_de_revisar(std::move(r).error(), destino, "Falló el reemplazo de " + std::string(nombre) + ": "));
  };
  PROBAR(reemplazo(ruta_base, "pos.db"));
  PROBAR(reemplazo(ruta_kelp, "kelp.db"));

  std::vector<std::string> avisos;
  {
    const auto al_conciliar = [&](const nucleo::ErrorSqlite& e) {
      return despues_de_revisar(al_copiar(kPaso, ruta_acceso, e.texto, e.codigo), ruta_acceso,
                                "no se pudo poner host/acceso.db de acuerdo con la base: ");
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
    return falla(ErrorRestauracion{TipoErrorRestauracion::Falla, std::move(m.texto), std::move(m.escritura)});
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
    return falla(ErrorRestauracion{TipoErrorRestauracion::AMedias, std::move(m.texto), std::move(m.escritura)});
  }
  datos.datos_fuera_de_uso() = false;
  return ResultadoRestauracion{salvaguarda, std::move(fin).valor()};
}

}  // namespace servidor::respaldo
