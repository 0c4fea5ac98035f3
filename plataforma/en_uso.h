// Working files and folders marked as in use by the process that works with
// them. The system's temporary folder is shared by every server on the PC
// (another installation's too), and a backup folder may be: the start of a
// server removes what a process cut short left there (kill -9, a power cut),
// and must leave alone what a live process still uses. On Linux the mark is a
// flock(2) on the file or folder itself, which the kernel drops with the
// process however it ends; a sweeper takes the same lock before it removes
// anything, so an entry is either still marked or gone.
#pragma once

#include <string>

#include "plataforma/archivos.h"
#include "puro/resultado.h"

namespace plataforma::en_uso {

// Holds the mark while alive.
class Marca {
 public:
  Marca() = default;
  explicit Marca(archivos::Descriptor fd) : fd_(std::move(fd)) {}
  bool puesta() const { return fd_.abierto(); }

 private:
  archivos::Descriptor fd_;
};

// A new folder at `ruta` (its parent must exist), this user's only, marked
// before it is returned. A name already taken fails with `ya_existe`, and so does a folder
// a sweeper removed in the moment between its creation and its mark: either
// way the caller draws another name.
puro::Resultado<Marca, archivos::ErrorSo> crear_carpeta(const std::string& ruta);

// The same for a new empty file, readable and writable by this user only.
puro::Resultado<Marca, archivos::ErrorSo> crear_archivo(const std::string& ruta);

// Marks the file at `ruta`, made empty when missing (an existing one keeps
// its content). Fails when it cannot be opened, or when another holder marks
// it: then with an error lo_marca_otro tells, and the file as it was.
puro::Resultado<Marca, archivos::ErrorSo> marcar_archivo(const std::string& ruta);

// The failure is marcar_archivo's for a file another holder marks (with the
// code Windows gives a file another process has locked, 33).
bool lo_marca_otro(const archivos::ErrorSo& e);

enum class Tipo { Archivo, Carpeta };

// Removes the entry at `ruta` when it is of the kind `tipo` (a regular file;
// a folder, with everything in it) and no process marks it; true when it is
// gone. An entry of the other kind, a link, anything else, an entry of
// another user and anything marked are left alone: a name alone does not
// make an entry this program's.
bool borrar_si_abandonado(const std::string& ruta, Tipo tipo);

}  // namespace plataforma::en_uso
