// The printer of a print destination: the cash desk ("caja", the
// impresora_caja_* columns of the settings row) or a kitchen or bar
// station ("estacion:{id}", its row of estaciones), read as a row of nine
// columns and handed to the rendering and the sending as a JSON object.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"
#include "transversal/impresora/valor.h"

namespace caja::cola {

// id (stations only), nombre_interno ("Caja", last, for the cash desk),
// nombre_impresora, ip, puerto, tipo, nombre_windows, ancho_mm, sin_tildes,
// mac.
using ImpresoraConfigurada = nucleo::FilaPy;

template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// The destination's printer on the caller's connection; none without a
// row (a station id that does not read is station 0, which has none).
Res<std::optional<ImpresoraConfigurada>> impresora_del_destino(nucleo::ConexionBd& sesion, std::string_view destino);

// Whether the printer can print: a Windows queue name for tipo "usb", an
// address for any other tipo (a non-zero number or a non-empty text).
bool impresora_configurada(const ImpresoraConfigurada* impresora);

// The station id of "estacion:{n}": n a signed 64-bit decimal with at most
// one sign and no blanks; none for anything else.
std::optional<int64_t> id_estacion_de_destino(std::string_view destino);

// A cell as a JSON value: integers, floats (null when not finite), texts;
// NULL and blobs as null.
transversal::impresora::ValorJson celda_a_json(const nucleo::ValorSql& celda);

// The row as the JSON description, each cell by celda_a_json.
transversal::impresora::ValorJson descripcion_de_impresora(const ImpresoraConfigurada& impresora);

}  // namespace caja::cola
