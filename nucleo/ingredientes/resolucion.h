// What a typed ingredient name is: a learned alias of an ingredient, an
// ingredient exactly (after the name normaliser), close to some
// ingredients, or new; and whether the typed unit fits the ingredient's
// stock unit.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace nucleo::ingredientes {

// Appends the text with every character that is neither a word character
// (a letter, a character with a numeric value, "_") nor Python white space
// replaced by one blank: as many characters as the text.
void quitar_signos(std::string_view texto, std::string& salida);

// {estado, id_ingrediente, nombre, unidad_stock (from the view, null
// without one), unidad ("coincide", "convertible" or "incompatible" against
// the view's unit; null without a view), candidatos}.
ValorRespuesta armar_resolucion(std::string_view unidad, std::string_view estado, const ValorRespuesta* vista,
                                ValorRespuesta::Lista candidatos);

// Up to `limite` ingredients (archived ones too) whose significant words
// resemble the name's (difflib ratio at least 0.72) or whose normalised name
// contains it, best first: {id, nombre, unidad_medida, costo_promedio,
// stock_actual}. Nothing for a name that normalises to "".
puro::Resultado<ValorRespuesta, ErrorNegocio> sugerencias_ingrediente(const std::filesystem::path& ruta,
                                                                      std::string_view texto, std::size_t limite);

// The resolution of a typed name and unit: "alias" or "exacto" with the
// ingredient found, else "sugerencias" with up to five candidates, else
// "nuevo".
puro::Resultado<ValorRespuesta, ErrorNegocio> resolver_ingrediente(const std::filesystem::path& ruta,
                                                                   std::string_view texto, std::string_view unidad);

}  // namespace nucleo::ingredientes
