// The static files built into the program (the tree "static": style sheets,
// scripts, pictures), served under "/static/" straight from the program's
// own bytes, with their media types.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "servidor/app/respuesta.h"

namespace servidor::app {

using MapaEstaticos = std::unordered_map<std::string_view, std::string_view>;

// Relative path ("img/caja-abierta.webp", "/" separators) to content, built
// once on first use; later calls only read it.
const MapaEstaticos& archivos_estaticos();

// Walks the built-in tree and writes every path with "/" separators.
MapaEstaticos reunir_archivos();

// The file under `ruta` (the decoded text after "/static/"), normalised in
// POSIX style first, with its media type and "no-cache"; none when no such
// file exists (nothing outside the built-in tree can be reached).
std::optional<Respuesta> servir_estatico(std::string_view ruta);

// The media type by the file name's extension (any case), with
// "; charset=utf-8" for text types; "application/octet-stream" for an
// unknown extension or none.
std::string tipo_de_contenido(std::string_view ruta);

}  // namespace servidor::app
