// Groups of names that share a word, allowing for small differences of
// form ("Empanada de carne" and "Empanadas de pollo" make the group
// "empanada"): the stations offered for a group of products in one step,
// and the categories and groups suggested for a pasted menu.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace nucleo::patrones {

// A learned pattern: the word that names it (normalised) and the ascending
// positions of its names in the list learned from.
struct PatronNombre {
  std::string palabra;
  std::vector<std::size_t> indices;
  friend bool operator==(const PatronNombre&, const PatronNombre&) = default;
};

// The patterns of at least `minimo` names, in the order they were made.
// The words are those of four characters or more in the names'
// significant keys; a word gathers every name whose key holds it as a
// substring or that has a word at least 0.72 like it (difflib, the word
// second). A word that gathers the same names as an earlier pattern only
// renames it, when shorter.
std::vector<PatronNombre> aprender_patrones(const std::vector<std::string>& nombres, std::size_t minimo);

// Every product grouped by the patterns of the names, largest group
// first, then by word: [{"patron", "productos": [{id, nombre_plato,
// id_estacion, estacion}]}].
puro::Resultado<ValorRespuesta, ErrorNegocio> sugerir_estaciones(const std::filesystem::path& ruta);

}  // namespace nucleo::patrones
