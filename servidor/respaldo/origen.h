// The checks of a copy offered for a restore, before anything is touched:
// a backup package (pos.db and kelp.db, unpacked) or a plain pos.db (also
// one of the earlier edition) becomes the copy to install; anything else is
// refused with a sentence that says what is wrong and that nothing was
// restored. Copies are opened immutable, so nothing is left beside them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "acceso/paquete.h"
#include "plataforma/archivos.h"
#include "puro/resultado.h"

namespace servidor::respaldo {

// A copy prepared for a restore.
struct OrigenRestauracion {
  std::filesystem::path ruta_pos;                  // the pos.db to install
  std::optional<std::filesystem::path> ruta_kelp;  // only from a package
  std::int64_t version = 0;                        // schema version of ruta_pos, at least 1
  // Only ruta_kelp goes in, beside the live pos.db (ruta_pos), which the
  // restore then never copies, keeps aside, replaces nor reconciles: a
  // damaged kelp.db beside a sound pos.db.
  bool solo_kelp = false;
};

// Of a refusal: its sentence.
template <class T>
using Revision = puro::Resultado<T, std::string>;

// The writes of a restore, in their order, for the sentence that tells one
// that failed.
enum class PasoDeEscritura {
  Desempaque,   // a package unpacked into the system's temporary folder
  Preparacion,  // the copy staged in the data folder
  Salvaguarda,  // the safety copy of the live data in backups/
  Marca,        // the pending-restore mark and the materials' folder
  Reemplazo,    // after the commit: the live files, acceso.db, the mark's removal
};

// A write a restore needed that the machine refused (a full disk, a folder
// that takes no writes): the copy is not at fault, and the same restore
// works once the cause is gone. What was being written, and the system's
// error as the program words file failures ("[WinError 112] No hay espacio
// suficiente en el disco: '…'").
struct EscrituraFallida {
  PasoDeEscritura paso;
  std::filesystem::path ruta;
  std::string causa;
};

// From a failure of the file layer on `ruta`.
EscrituraFallida escritura_fallida(PasoDeEscritura paso, const std::filesystem::path& ruta,
                                   const plataforma::archivos::ErrorSo& error);
// A full disk that SQLite met writing `ruta`.
EscrituraFallida disco_lleno(PasoDeEscritura paso, const std::filesystem::path& ruta);
// A working folder that the system's temporary folder did not take, for
// unpacking a copy (acceso::paquete::crear_carpeta_temporal's failure).
EscrituraFallida temporal_fallida(const plataforma::archivos::ErrorSo& error);

// A live database another program holds (a database browser with unsaved
// edits, a sync tool, an antivirus): SQLite's lock kept the program from
// writing it, or its check from running (the lock, or a file that could
// not be opened for a reason that is not damage), at start, while serving
// or in a restore. Nothing is known against the file, so it is
// never taken for damage, replaced as a file nor kept aside as unreadable;
// the same start or restore works once that program lets go. The file,
// and SQLite's text.
struct ArchivoTomado {
  std::filesystem::path archivo;
  std::string sqlite;
  // A restore's, met once the copy was written into the live data (its log
  // still to fold into the file, or acceso.db still to bring in line with
  // it): something was touched, and a new start writes it all again.
  bool escrito = false;
};

// The file at `ruta` as its whole check left it: held, when the check could
// not run (acceso::paquete::Integridad::Estado::SinRevisar); none for a
// verdict, sound or damaged.
std::optional<ArchivoTomado> tomado_segun(const std::filesystem::path& ruta,
                                          const acceso::paquete::Integridad& revision);

// Such a file as the answers tell it: "el POS no pudo usar pos.db: SQLite
// … contestó «database is locked». Suele pasar cuando otro programa lo
// tiene abierto (…), y no quiere decir que esté dañado."
std::string por_que_tomado(const ArchivoTomado& tomado);

// Why a copy was refused or a restore failed: the text; with `escritura`
// when what failed was a write it needed (unpacking the copy, staging it,
// the safety copy, the mark, the replacement), not the copy; with `tomado`
// when another program holds a live file it had to read or write.
struct MotivoDeFalla {
  std::string texto;
  std::optional<EscrituraFallida> escritura;
  std::optional<ArchivoTomado> tomado = std::nullopt;
  // A text alone (so that a Revision's refusal carries over).
  MotivoDeFalla(std::string t) : texto(std::move(t)) {}  // NOLINT(google-explicit-constructor)
  MotivoDeFalla(std::string t, EscrituraFallida e) : texto(std::move(t)), escritura(std::move(e)) {}
  MotivoDeFalla(std::string t, ArchivoTomado a) : texto(std::move(t)), tomado(std::move(a)) {}
};

// Decides by content: a file that starts with the SQLite header is a plain
// copy, whatever its name; one that looks like a tar is unpacked into
// `carpeta_temporal` (which the caller deletes) and both its databases are
// checked.
Revision<OrigenRestauracion> preparar_origen(const std::filesystem::path& archivo,
                                             const std::filesystem::path& carpeta_temporal);

// Decides by name, for the copies chosen on the recovery screen: ".tar" is
// a package; anything else a plain pos.db, installed beside the live
// kelp.db, which is then checked as well. Then the page sizes.
puro::Resultado<OrigenRestauracion, MotivoDeFalla> preparar_origen_por_extension(const std::filesystem::path& archivo,
                                                           const std::filesystem::path& carpeta_temporal,
                                                           const std::filesystem::path& ruta_base);

// The schema version of a business database offered as a copy.
Revision<std::int64_t> validar_base_subida(const std::filesystem::path& ruta);

// A kelp.db to install; `copia`: one that nothing else uses (opened
// immutable), else the live one (a plain read-only open).
Revision<puro::Nada> validar_kelpdb_del_respaldo(const std::filesystem::path& ruta, bool copia = true);

// Refuses a copy whose pages differ in size from those of a live database
// in WAL mode, which the online backup cannot write into; unreadable headers
// never refuse.
Revision<puro::Nada> comprobar_tamano_de_pagina(const OrigenRestauracion& origen,
                                                const std::filesystem::path& ruta_base);

struct CabeceraSqlite {
  std::uint32_t tamano_pagina;  // 512 to 65536
  bool wal;
};
// None when the first 20 bytes cannot be read or do not start with the
// SQLite header.
std::optional<CabeceraSqlite> leer_cabecera_sqlite(const std::filesystem::path& ruta);

}  // namespace servidor::respaldo
