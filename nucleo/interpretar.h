// What the system reads in a menu pasted as JSON (typically an AI chat's
// answer about a photo of the printed menu): dish by dish, whether it can
// be loaded and why not, the category the catalogue suggests for it, and
// groups of similar dishes that can share a category in one step. Nothing
// is written: the page saves the dishes through the product routes.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/json_pegado.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"
#include "puro/valor_py.h"

namespace nucleo::interpretar {

// The longest description a product takes.
inline constexpr int kMaxDescripcion = 300;

// For an object: each key outside `permitidas`, in byte order and once,
// appends "campo ignorado: '{}'" unless that notice is there already.
// Anything else adds nothing.
void avisar_campos_ignorados(const json_pegado::ValorPegado& valor, std::initializer_list<std::string_view> permitidas,
                             std::vector<std::string>& avisos);

// A pasted number as a finite float: a literal with a fraction or an
// exponent read as Python's float() reads it ("1e400" is infinite), every
// other kind as a_numero_finito reads it; the messages begin with `campo`.
puro::Resultado<double, ErrorNegocio> numero_pegado(const json_pegado::ValorPegado& valor, std::string_view campo);

// {"items", "avisos", "grupos", "max_descripcion"} for the body's "texto":
// the reader's refusals, "El JSON tiene que ser una lista de platos, o
// {"items": [...]}" and "El JSON no tiene ningún plato" end the request; a
// dish's problems only fill its "motivo".
puro::Resultado<ValorRespuesta, ErrorNegocio> interpretar_menu(const std::filesystem::path& ruta,
                                                              const puro::ValorPy& texto);

// {"items", "errores", "avisos", "proveedor", "fecha"} for the body's
// "texto": a pasted purchase with its supplier (matched by normalised name
// among the active ones), its date (dd/mm/aaaa or aaaa-mm-dd, not after
// today by `reloj`) and each line resolved to an ingredient. The reader's
// refusals, "El JSON tiene que ser una lista de renglones, o {"items":
// [...]}", "El JSON no tiene ningún renglón" and any failure that is not a
// line's Valor end the request; a line's problem is one text in "errores";
// what could not be read of supplier or date, and ignored keys, are
// notices.
puro::Resultado<ValorRespuesta, ErrorNegocio> interpretar_compra(const std::filesystem::path& ruta,
                                                                const puro::ValorPy& texto,
                                                                const puro::tiempo::Reloj& reloj);

}  // namespace nucleo::interpretar
