// What the print queue reads of a printer's description (the JSON object of
// the printer configured for a destination): whether it can print, its TCP
// port and its device key, the one name of a printer across the queue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "transversal/impresora/valor.h"

namespace transversal::impresora_envio {

using impresora::ValorJson;

// The text of the description's key as Python's str() writes it; "None"
// when the description or the key is missing.
std::string texto_de(const ValorJson* descripcion, std::string_view clave);

// Whether the description's `tipo` is the text "usb" (a Windows queue).
bool es_usb(const ValorJson* descripcion);

// 9100 without a usable `puerto` (none, null, a bool, a list, an object, 0,
// 0.0, ""); an integer 1..65535 as itself; a text trimmed and read as a
// decimal 0..65535 with an optional "+"; 0 (unreachable) for anything else.
uint16_t puerto_de(const ValorJson* descripcion);

// "usb:{nombre_windows}" for a Windows queue, else "red:{ip}:{puerto}".
std::string clave_dispositivo(const ValorJson* descripcion);

// An object whose truthy `nombre_windows` (Windows queue) or truthy `ip`
// (network printer) names where to print.
bool esta_configurada(const ValorJson* descripcion);

}  // namespace transversal::impresora_envio
