// The kitchen and bar tickets of a new order: one per station that has
// lines in it. The order creation calls encolar_comandas on its own
// connection, after writing the order, inside its savepoint
// "encolar_impresion", and answers the list under `impresion`.
//
// No printer is configured anywhere yet: every station's group answers
// that its printer is not configured, and no job is written. The groups
// and their order are already those the printed tickets will have.
#pragma once

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace caja {

// The lines less every dict whose last `va_a_cocina` entry is the boolean
// false; other values and dicts without the key stay, in their order.
nucleo::ValorRespuesta::Lista quitar_lineas_fuera_de_cocina(nucleo::ValorRespuesta::Lista lineas);

}  // namespace caja

namespace caja::cola {

// One entry per station among the order's kitchen lines (`lineas` of the
// order document; anything but a list counts as none), in the order each
// station first appears; a line that is not a dict, or has no id_estacion,
// goes to the station null. Stations are equal only when of one kind and
// one value (1 and true are two). Each entry: {id_estacion, impreso: false,
// estado: null, motivo: "impresora no configurada", ticket: null}. A
// document that is not a dict answers the empty list.
puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio> encolar_comandas(nucleo::ConexionBd& sesion,
                                                                              const nucleo::ValorRespuesta& orden);

}  // namespace caja::cola
