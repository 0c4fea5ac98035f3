// Whether this process may write the database files it keeps (pos.db,
// kelp.db, acceso.db, each with its -wal and -shm), asked at start-up
// before anything opens them. SQLite opens a file it may not write
// read-only without a word, and then every write fails ("attempt to write
// a readonly database"); and the -shm it makes beside such a file gets the
// file's mode, which keeps later starts out even once the file is let
// write. So a file that refuses writes is told before SQLite meets it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "servidor/main/estado.h"

namespace servidor::main {

// A file that refused to be opened for writing, and the operating system's
// text, as the program words file failures ("[WinError 5] Acceso denegado:
// '…'").
struct ArchivoSinEscritura {
  std::filesystem::path base;  // the database it is a file of
  std::filesystem::path ruta;
  std::string porque;
};

// The files of the databases at `bases` (each, its -wal and its -shm, those
// that are there) that this process cannot open for writing, opened as
// SQLite opens them: links followed to the file they name, nothing created,
// the answer the system's (an owner, a read-only mark, a read-only disk),
// not one guessed from mode bits. Through the program's file layer. Only
// before any connection of this process to them: closing a descriptor of
// a file drops every lock this process holds on it.
std::vector<ArchivoSinEscritura> archivos_sin_escritura(const std::vector<std::filesystem::path>& bases);

// What the owner must hear of a folder that is there and refuses a new
// file (the operating system's text); none when it takes one, or is no
// folder at all (another trouble, told by the failure itself). The probe
// is made and removed at once.
std::optional<std::string> carpeta_sin_escritura(const std::filesystem::path& carpeta);

// The start-up problem when some of those files refuse writes: class Casa,
// the folder's screen, whose text names each of them with the system's
// answer (and the folder they are in, when it refuses new files too), says
// that Velmora cannot write there and to let it (the read-only mark, the
// owner), then open Velmora again. Each of those databases is kept from
// this process's writes from then on (nucleo::proteger_base), so that
// nothing of it changes and no -shm is made beside it. None when every
// one takes writes.
std::optional<ProblemaArranque> problema_de_bases_sin_escritura(const std::vector<std::filesystem::path>& bases);

}  // namespace servidor::main
