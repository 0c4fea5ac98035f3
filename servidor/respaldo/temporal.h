// The temporary file an uploaded backup copy is written to while it
// arrives, and the sweep of what a process cut short left in the system's
// temporary folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/archivos.h"
#include "plataforma/en_uso.h"
#include "puro/resultado.h"

namespace servidor::respaldo {

// An upload's file, marked as in use while the mark is held.
struct ArchivoDeSubida {
  std::filesystem::path ruta;
  plataforma::en_uso::Marca marca;
};

// A new empty file "restaurar_subido_" + 8 random hex digits + ".db" in the
// system's temporary folder, made so that no other file of that name is
// taken over: up to 100 names are tried while the name exists, and then it
// fails with "no hay un nombre libre en el temporal". Any other failure is
// returned unchanged.
puro::Resultado<ArchivoDeSubida, plataforma::archivos::ErrorSo> crear_temporal_unico();

// The name is one crear_temporal_unico gives.
bool es_archivo_de_subida(std::string_view nombre);

// Removes from `carpeta` (the system's temporary folder) the working folders
// and upload files of a process that was cut short: those that no live
// process marks, whichever installation made them. Only the names this
// program gives, as the kind it makes under each (a working folder, an
// upload's regular file). Gives their names.
std::vector<std::string> borrar_temporales_abandonados(const std::filesystem::path& carpeta);

}  // namespace servidor::respaldo
