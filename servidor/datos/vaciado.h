// Emptying the data folder: the business databases and everything else in
// it. pos.db and kelp.db, with their side files, are first all set aside
// as "{name}.eliminando"; only when every one of them could be set aside is
// any of them deleted, so the two databases never part. A set-aside file
// left in the folder marks a deletion cut short, which the next start
// finishes before the database is opened.
//
// Every file operation goes through plataforma::archivos.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plataforma/archivos.h"

namespace servidor::datos {

// The eight set-aside names ("pos.db.eliminando", "pos.db-wal.eliminando",
// ..., "kelp.db-journal.eliminando"), compared byte for byte.
bool es_archivo_apartado(std::string_view nombre);
// The eight data files and their set-aside names.
bool es_archivo_de_datos(std::string_view nombre);

// The error's text without its " (os error N)" ending (N digits).
std::string texto_de_error(const plataforma::archivos::ErrorSo& error);

struct ResultadoVaciado {
  std::string carpeta;                   // the folder as text, invalid UTF-8 replaced
  std::vector<std::string> borrados;     // in the order of deletion
  std::vector<std::string> no_borrados;  // "{nombre}: {motivo}" for each entry still there
};

// Empties `carpeta`. The pools of pos.db and kelp.db (and of acceso.db
// attached to them) are emptied before the first rename; the caller keeps
// them from refilling (the data lock held exclusively, or nothing serving
// yet). Never fails as a whole: a folder that does not exist gives two
// empty lists, one that cannot be listed says so in `no_borrados`.
ResultadoVaciado vaciar_carpeta_de_datos(const std::filesystem::path& carpeta);

// Whether any of the eight set-aside files is in the folder.
bool hay_borrado_interrumpido(const std::filesystem::path& carpeta);

struct NadaPendiente {};
struct BorradoTerminado {
  std::vector<std::string> no_borrados;
};
struct BorradoNoTerminado {
  std::string mensaje;
};
using ResultadoBorradoInterrumpido = std::variant<NadaPendiente, BorradoTerminado, BorradoNoTerminado>;

// The start-up step: with a set-aside file present, empties the folder;
// when one is still there afterwards, the message that keeps the server in
// recovery.
ResultadoBorradoInterrumpido terminar_borrado_interrumpido(const std::filesystem::path& carpeta);

}  // namespace servidor::datos
