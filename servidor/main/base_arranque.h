// Before anything is served: the homes are prepared, and the business
// database is created when missing or checked when present. Nothing here
// repairs or migrates: a refused file is left untouched and the server starts
// in recovery mode instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error_base.h"
#include "puro/resultado.h"
#include "servidor/main/argumentos.h"
#include "servidor/main/estado.h"
#include "servidor/main/registro_de_escritura.h"
#include "servidor/respaldo/origen.h"
#include "transversal/pos_paths/casas.h"
#include "transversal/pos_paths/permisos.h"

namespace servidor::main {

// A start-up error: a plain message, or a database path with the error of
// creating or recognising it.
struct ErrorArranque {
  struct DeBase {
    std::string ruta;
    base::ErrorBase error;
  };
  std::variant<std::string, DeBase> caso;
};

struct ResultadoBaseArranque {
  enum class Tipo {
    Existente,     // it was there, at the served version
    Creada,        // missing or empty: built from the contract, reads back right
    Recuperacion,  // there but refused: `version` (when one could be read), `mensaje`
    Error,         // building it, or checking what was just built, failed: `error`
  };
  Tipo tipo = Tipo::Existente;
  std::optional<std::int64_t> version;
  std::string mensaje;  // the error's text, " Base: " and the path
  std::optional<ErrorArranque> error;
  bool danada = false;  // refused because SQLite finds it damaged or no database at all
  // Recuperacion: the start-up problem's class. Casa for log files that
  // the data folder could not take aside: the file is not
  // judged, the fix lies outside the program (room on the disk, a folder
  // that takes the copy), and no copy or other version would mend it.
  ClaseProblema clase = ClaseProblema::Base;
  // Recuperacion: the probe could not read the file at all (a lock another
  // program holds, a file that cannot be opened): it was not judged, and
  // is left as it is, unprotected.
  std::optional<respaldo::ArchivoTomado> tomado;
};

// With a business home that resolved: creates it (and the host home) with
// the Users right. A failure of the business home goes into
// `error_casa_negocio` (the host home is then left alone); the host home's
// trouble comes back as the one warning for the log.
std::vector<std::string> preparar_casas(ConfigArranque& config, transversal::pos_paths::EntornoRutas& entorno,
                                        transversal::pos_paths::PermisosCarpeta& permisos);

// Decides about the database at `ruta`. An existing file is only ever opened
// read-only, with exceptions for its log files and kelp.db's beside it (the
// -wal and -shm, judged by servidor/main/registro_de_escritura.h before
// anything reads a file through them), each kept aside byte for byte in
// backups/ beside the data first, the log saying so:
// - a log that is not the file's own (backups/arranque_{fecha}_registro_ajeno,
//   or …_registro_ilegible for one SQLite cannot use at all) is then
//   removed, so that the file opens alone;
// - a log damaged in the middle (…_registro_danado) is only kept: the
//   server's first connection replays what SQLite can check of it.
// When a log cannot be kept, the file is not even looked at: Recuperacion of
// class Casa, whose message says why and how to mend it, for the folder
// stops it, not the data (and SQLite would drop for good the committed
// transactions after the damaged part of the last kind).
// A log SQLite cannot use beside a file that fails the whole check alone
// stays: the file is judged by itself.
// Every refused file is kept from writes of this process from then on.
// One the probe could not read at all is not refused but held (`tomado`):
// nothing of it is protected or kept aside.
ResultadoBaseArranque abrir_o_crear_base(const std::string& ruta);

// The first step of abrir_o_crear_base, on its own for what must open the
// business files before it (a restore left pending): the log beside pos.db
// at `ruta` and beside its kelp.db judged and kept aside as said there.
// The Recuperacion of class Casa when one could not be kept; `juicio`, when
// given, gets pos.db's verdict. pos.db's log only `con_pos` (a file just
// made has none of another's) and when the file holds data.
// `antes_de_reemplazar`: the files are about to be replaced whole, so the
// logs are judged by their bytes alone (juzgar_registro_por_sus_bytes):
// what SQLite cannot open them with, or would replay only in part.
std::optional<ResultadoBaseArranque> apartar_registros_de_negocio(const std::string& ruta,
                                                                  JuicioDelRegistro* juicio = nullptr,
                                                                  bool con_pos = true,
                                                                  bool antes_de_reemplazar = false);

// The schema version of the file, opened read-only (never written, never
// created). A file that is not SQLite, or has no schema_version, is NoEsBase
// with its short reason; one SQLite finds damaged is Danada. A -wal whose
// index such a look cannot build fails with "locking protocol" at once.
puro::Resultado<std::int64_t, base::ErrorBase> leer_version_de_archivo(const std::string& ruta);

// The whole check of the business database at `ruta` and of its kelp.db:
// for the first one SQLite cannot read whole, the start-up problem that
// says so (class Base, no version: a number read from a damaged file proves
// nothing, and which file is damaged; `solo_del_registro` with the folder
// its log was kept in, and what a cut log still holds, when the file and
// the data a new start reads are sound, but never `al_arrancar`, where a
// new start would meet the same), that file being kept from every write of
// this process from then on, its open connections included, and its log
// kept aside before any of them closes.
// None when both pass, or are missing.
// A read cut short (a log shorter than its index) is damage met.
// A check that could not run (a lock another program holds, a file that
// cannot be opened, the disk, memory) is no damage: that file is then the
// problem's `tomado`, with no `danado`, and nothing is protected or kept
// aside.
std::optional<ProblemaArranque> problema_de_base_danada(const std::filesystem::path& ruta, bool al_arrancar = false);

// Whether the damage the whole check met in the database file at `archivo`
// (protected already, nucleo::proteger_base: nothing writes it while it is
// judged) lies in its write-ahead log alone: the file passes the whole check
// by itself (read immutable, its -wal unread), and so do the data as the
// next start will read them, its log judged as every start judges it
// (sano_al_volver_a_abrir): the file alone beside a log that is not its
// own, else the file with what SQLite replays of its log (up to a frame
// damaged in the middle). So a log whose frames, or header too, a failing
// disk spoiled under the index that served them; reopening the program, not
// a backup, is then the way out. Damage the next start would meet again
// stays the file's, so a reopen cannot loop.
bool dano_solo_del_registro(const std::filesystem::path& archivo);

// What start-up and the screen say of a file whose check could not run
// (respaldo::ArchivoTomado): which file, SQLite's text, that another program
// may hold it, that nothing was touched and what to do; " Base: " and the
// path.
std::string mensaje_de_tomado(const std::filesystem::path& archivo, std::string_view sqlite);

// The problem of class Base of such a file, met at start or while serving:
// its `tomado`, the text of mensaje_de_tomado.
ProblemaArranque problema_de_tomado(respaldo::ArchivoTomado tomado);

// "ARRANQUE: no había base; se creó una nueva en la versión 115: {ruta}"
std::string aviso_base_creada(const std::string& ruta);

}  // namespace servidor::main

namespace servidor {

// The plain message, or the ErrorBase message, " Base: " and the path.
std::string mostrar_error_base_arranque(const main::ErrorArranque& error);

}  // namespace servidor
