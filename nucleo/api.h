// What the cash desk may call of the core domain. Most entries are the core
// operations themselves, offered unchanged; the rest adapt their arguments
// or results. Entries whose operations are not part of the core yet join
// this room when those operations do.
#pragma once

#include <string>
#include <string_view>

#include "nucleo/canales.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/error_negocio.h"
#include "nucleo/impresora_campos.h"
#include "nucleo/texto.h"
#include "puro/numeros.h"
#include "puro/resultado.h"

namespace nucleo {

// The number as a finite double: a Float unchanged, an Int as its nearest
// double. An Int too large for a double, a NaN or an infinity is Valor
// "{campo} se sale de lo que el sistema puede representar: {texto}".
puro::Resultado<double, ErrorNegocio> a_flotante_representable(const puro::numeros::NumeroPy& numero,
                                                               std::string_view campo, std::string_view texto);

namespace api {

// An amount field as exact hundredths, and as whole guaraníes.
using cantidades_plata::a_centesimos;
using cantidades_plata::a_guaranies;

// A name in its comparison form.
using texto::normalizar_texto;

// The channel of an account being opened, and a product's price in it, on
// the table service's own connection.
using canales::leer_canal;
using canales::precio_en_canal;

// Printer settings read and validated from a JSON body.
using impresora_campos::validar_impresora;

// The amount as "Gs. 1.234.567"; "Gs. inf" for an integer too large for a
// float, so a message that quotes money always gets its text.
std::string formatear_guaranies(const puro::numeros::NumeroPy& monto);

}  // namespace api
}  // namespace nucleo
