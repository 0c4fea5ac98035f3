// The temporary file an uploaded backup copy is written to while it
// arrives.
#pragma once

#include <filesystem>

#include "plataforma/archivos.h"
#include "puro/resultado.h"

namespace servidor::respaldo {

// A new empty file "restaurar_subido_" + 8 random hex digits + ".db" in the
// system's temporary folder, made so that no other file of that name is
// taken over: up to 100 names are tried while the name exists, and then it
// fails with "no hay un nombre libre en el temporal". Any other failure is
// returned unchanged.
puro::Resultado<std::filesystem::path, plataforma::archivos::ErrorSo> crear_temporal_unico();

}  // namespace servidor::respaldo
