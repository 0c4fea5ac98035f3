// The backup package: the one file in which pos.db and kelp.db travel
// together, a POSIX ustar archive of exactly two regular files. Writing it
// packs consistent online copies of the live databases (never the live
// files); reading it unpacks both with strict checks, and leaves neither
// behind when a check fails.
//
// Nothing here takes a lock: the callers serialise packages against
// restores and deletions. Every operation may run on any thread, at the
// same time as the others; each works in a temporary folder of its own.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "caja/configuracion/backups.h"
#include "nucleo/conexion.h"
#include "nucleo/error_sqlite.h"
#include "plataforma/archivos.h"
#include "plataforma/en_uso.h"
#include "puro/resultado.h"

namespace acceso::paquete {

using Ruta = std::filesystem::path;

struct ErrorArmadoPaquete {
  enum class Tipo { Mensaje, Io };
  Tipo tipo;
  std::string mensaje;                // Mensaje
  plataforma::archivos::ErrorSo io;  // Io
  int codigo_sqlite = 0;             // Mensaje of a copy SQLite could not make: its extended code
};

// Mensaje's text, or the I/O error's own description.
std::string mostrar_error_paquete(const ErrorArmadoPaquete& e);

// A write that the machine refused (a full disk, a folder that takes no
// writes): the file or folder being written and the system's error. The
// copy being read is not at fault.
struct FallaDeEscritura {
  Ruta ruta;
  plataforma::archivos::ErrorSo error;
  friend bool operator==(const FallaDeEscritura&, const FallaDeEscritura&) = default;
};

struct ErrorLecturaPaquete {
  enum class Tipo {
    Cortado,
    Alterado,
    NoEsArchivoComun,  // detalle: the entry's description, "pos.db (tipo 5)"
    NoEsDelRespaldo,   // detalle: the entry's name
    Repetido,          // detalle: the entry's name
    TamanoImposible,
    Falta,             // detalle: "pos.db" or "kelp.db"
    NoSeLeyo,          // detalle: the I/O error's text
  };
  Tipo tipo;
  std::string detalle;
  // NoSeLeyo of a write into the destination folder: where and why.
  std::optional<FallaDeEscritura> escritura = std::nullopt;
  friend bool operator==(const ErrorLecturaPaquete&, const ErrorLecturaPaquete&) = default;
};

// "el archivo está cortado (no llegó entero)", "le falta kelp.db", ...
std::string mostrar_error_lectura(const ErrorLecturaPaquete& e);

// Entries of 8 GiB or more do not fit the 11 octal digits of the size field.
inline constexpr uint64_t kTamanoMaximo = uint64_t{1} << 33;

using Cabecera = std::array<unsigned char, 512>;

// The header block of one entry (mode 0644, owner 0, the size, `mtime` in
// seconds since 1970, type "0", magic "ustar", version "00", the checksum);
// none when the size does not fit the field.
// REQUIRES: nombre.size() <= 100.
std::optional<Cabecera> armar_cabecera(std::string_view nombre, uint64_t tamano, uint64_t mtime);

// The checksum test of a reader: the chksum field, read as an octal field,
// equals the unsigned byte sum of the block, or its signed sum when that is
// not negative, the field itself counted as eight blanks.
bool cabecera_valida(std::span<const unsigned char, 512> bloque);

// Writes the package of `ruta_base` (pos.db, whatever its name) and the
// kelp.db of its folder (a fresh one made in the temporary folder when there
// is none) at `ruta_salida`, created or truncated. On failure the output may
// hold a partial file, which the caller discards. A missing `ruta_base` is
// never created.
puro::Resultado<puro::Nada, ErrorArmadoPaquete> armar_paquete(const Ruta& ruta_base, const Ruta& ruta_salida);

// Unpacks the package into `carpeta_destino` as "pos.db" and "kelp.db";
// with `solo`, that one alone ("kelp.db"), the other read past, so that
// only its room is asked.
puro::Resultado<puro::Nada, ErrorLecturaPaquete> leer_paquete(const Ruta& ruta_paquete, const Ruta& carpeta_destino,
                                                              std::optional<std::string_view> solo = std::nullopt);

// None when the package unpacks and both databases pass integrity_check;
// otherwise why not. The package stays in place.
std::optional<std::string> verificar_respaldo(const Ruta& ruta_paquete);

// Why verificar_respaldo refused a package: its text; whether a database in
// it failed integrity_check; and, when the package could not be checked for
// want of a place to unpack it (its temporary folder, or a file in it, not
// written), where and why.
struct FallaDeVerificacion {
  std::string motivo;
  bool danada = false;
  std::optional<FallaDeEscritura> escritura = std::nullopt;
};
std::optional<FallaDeVerificacion> verificar_paquete(const Ruta& ruta_paquete);

// verificar_respaldo of a package just made from the live databases. A
// database in it that fails integrity_check means the live one is damaged:
// this thread then notes it as it notes SQLite's own "malformed"
// (nucleo::tomar_dano_visto), so the request that made the package leads to
// the whole check of the live data.
std::optional<std::string> verificar_copia_de_los_datos(const Ruta& ruta_paquete);

// What the whole check of a database ("PRAGMA integrity_check") found.
struct Integridad {
  enum class Estado {
    Sana,    // the report is "ok"
    Danada,  // another report, or an error saying the file is malformed or
             // no database at all (nucleo::es_codigo_de_dano), or a read cut
             // short (nucleo::es_lectura_corta: a log cut under its index)
    // Any other error kept the check from running: a lock another program
    // holds, a file that cannot be opened, the disk, memory. Nothing is
    // known of the file then, so it is never taken for damage.
    SinRevisar,
  };
  Estado estado;
  std::string texto;  // the report's first row, or SQLite's text of the error
  int codigo = 0;     // the error's extended code; 0 when the check reported

  bool sana() const { return estado == Estado::Sana; }
  bool danada() const { return estado == Estado::Danada; }
};

// The check of a database that may be in use: opened read-only with the
// usual locking, waiting up to 5 s on a busy file as every read-only open
// of the program does; on a WAL database the -wal and -shm files it needs
// stay behind.
Integridad comprobar_integridad(const Ruta& ruta_base);

// The same check of a database not opened yet, as its first connection
// will read it (its log's index rebuilt from the -wal, in private memory),
// writing nothing of it, not even its -shm: what the start-up judges
// before anything opens the file keeps every byte it had.
Integridad comprobar_integridad_sin_escribir(const Ruta& ruta_base);

// The same check of a copy that nothing else uses (an unpacked package):
// the file is opened as immutable, so nothing is left beside it.
Integridad comprobar_integridad_de_copia(const Ruta& ruta_copia);

// The same check on a connection the caller opened its own way (a layer of
// its own, a way of reading the log), or the error that kept it from opening.
Integridad comprobar_integridad_en(puro::Resultado<nucleo::Conexion, nucleo::ErrorSqlite> conexion);

// Whether the first 512 bytes look like a tar header ("ustar" at 257, or a
// valid checksum). Never fails.
bool parece_paquete(const Ruta& ruta);

// A consistent copy of the live database `origen` into `destino` with
// SQLite's online backup, retried while the source is busy (up to 300 steps,
// 100 ms apart), left in rollback-journal mode. `origen` must exist.
puro::Resultado<puro::Nada, nucleo::ErrorSqlite> copiar_base_en_linea(const Ruta& origen, const Ruta& destino);

// A working folder of this process in the system's temporary folder,
// marked as in use while the object lives (the start of another server
// leaves it alone) and removed with everything in it when the object goes.
class CarpetaTemporal {
 public:
  CarpetaTemporal(Ruta ruta, plataforma::en_uso::Marca marca) : ruta_(std::move(ruta)), marca_(std::move(marca)) {}
  CarpetaTemporal(CarpetaTemporal&& o) noexcept : ruta_(std::exchange(o.ruta_, Ruta())), marca_(std::move(o.marca_)) {}
  CarpetaTemporal& operator=(CarpetaTemporal&&) = delete;
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  ~CarpetaTemporal();
  const Ruta& ruta() const { return ruta_; }

 private:
  Ruta ruta_;
  plataforma::en_uso::Marca marca_;
};

// Every stem of this program's working folders. The system's temporary
// folder is shared with other programs (another product's "velmo-..."
// folders too), and the start-up sweep removes only folders named with one
// of these: a stem that is not here does not compile as a
// crear_carpeta_temporal argument, so none can be used and then forgotten
// by the sweep.
inline constexpr std::array<std::string_view, 8> kRaicesTemporales = {
    "velmo-paquete",      // armar_paquete
    "velmo-verificar",    // verificar_respaldo
    "velmo-descarga",     // the data download
    "velmo-metricas",     // the response-metrics download
    "velmo-restaurar",    // the restore of an uploaded copy
    "velmo-recuperacion", // the recovery screen's restore of a copy
    "velmo-salvaguarda",  // the recovery screen's reading of a safety copy
    "velmo-oferta",       // the recovery screen's check of a copy it offers
};

// One of kRaicesTemporales, checked while compiling; made from the stem's
// literal at the call.
class RaizTemporal {
 public:
  consteval RaizTemporal(const char* texto) : texto_(texto) {
    if (std::find(kRaicesTemporales.begin(), kRaicesTemporales.end(), texto_) == kRaicesTemporales.end())
      throw "no es una raíz de kRaicesTemporales";
  }
  std::string_view texto() const { return texto_; }

 private:
  std::string_view texto_;
};

// A new folder "{raiz}-{16 hex digits}" in the system's temporary folder; a
// name already there is never shared (another is drawn, up to 100).
puro::Resultado<CarpetaTemporal, plataforma::archivos::ErrorSo> crear_carpeta_temporal(RaizTemporal raiz);

// The name is one crear_carpeta_temporal gives: a stem of
// kRaicesTemporales, "-" and 16 lower-case hexadecimal digits.
bool es_carpeta_temporal(std::string_view nombre);

// armar_paquete and verificar_copia_de_los_datos as the cash desk's backups
// use them (caja::configuracion::usar_empaquetado, once at start-up).
caja::configuracion::Empaquetado empaquetado_de_respaldos();

}  // namespace acceso::paquete
