// How the receipts write money, quantities and numbers, as the earlier
// edition wrote them with Python: "Gs. 1.234.567", "2 x", "1,5 kg", its
// sum() and round(), and the text of the current time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "puro/entero.h"
#include "puro/error_cantidad.h"
#include "puro/resultado.h"
#include "transversal/impresora/valor.h"

namespace transversal::impresora {

// A Python number: an int (here within 128 bits) or a float.
using Numero = std::variant<puro::i128, double>;

// A bool as 0 or 1, an int or a float as itself; none for anything else.
std::optional<Numero> a_numero(const ValorJson& v);

// --- Money -------------------------------------------------------------------

// "Gs. " and the amount rounded to whole guaraníes (ties to even, on the
// amount as a float: integers beyond 2^53 lose their last digits, as in
// Python), with "." between thousands: "Gs. -1.500", "Gs. -0" for -0.4,
// "Gs. nan". A bool counts as 0 or 1. Null, a list or an object fail with
// TypeError, a text with ValueError: "unsupported format string passed to
// {type}.__format__".
Res<std::string> texto_monto(const ValorJson& v);

// Python's format(x, ',.0f'): "-1,234,567", "nan", "inf".
std::string formato_miles(const Numero& x);

// --- Quantities --------------------------------------------------------------

// An int's digits; a float without fractional part as its exact integer
// ("3", "0" for -0.0); any other float as its repr ("1.5", "inf").
std::string texto_cantidad(const Numero& x);

// The quantity at the start of an item line of a bill or receipt: from
// cantidad_base and a truthy vendido_por when cantidad_base is not null
// ("1,5 kg", "2 x"), else from cantidad ("3 x", "0 x" without it).
Res<std::string> cantidad_de_linea(const ValorJson& linea);

// The quantity from cantidad_base and vendido_por: " 2 x" for unidad (the
// count right-justified in two), "1,5 kg" for the others. KeyError for a
// missing key, ValueError for a cantidad_base that is not an integer or a
// vendido_por that is not a text, the quantity errors by their Python names.
Res<std::string> cantidad_con_unidad(const ValorJson& linea);

// n base units of the unit: "1,5 kg", "250 g", "2 unidades", "1 unidad",
// "0,75 litros", "-0,5 kg"; an unknown unit fails as buscar_unidad does.
puro::Resultado<std::string, puro::ErrorCantidad> texto_cantidad_base(const puro::Entero& n,
                                                                      std::string_view unidad);

// --- Numbers -----------------------------------------------------------------

// ValueError "could not convert to float: {str of v}".
ErrorRenderizado error_conversion_float(const ValorJson& v);

// round(x * 100) as an integer (the product of floats, ties to even,
// saturating at the ends of 128 bits); OverflowError "cannot convert float
// infinity to integer" when the product is not finite.
Res<puro::i128> redondear_centesimos(const Numero& x);

// Python's sum(xs) from the integer 0: exact integers while they fit in 64
// bits; from the first float on, Neumaier's compensated sum (integers met
// later included); an integer sum that leaves 64 bits goes on in saturating
// 128 bits, and a float after that makes a plain float sum.
Numero sumar_numeros(const std::vector<Numero>& xs);

// TypeError "unsupported operand type(s) for +: 'int' and '{type}'".
ErrorRenderizado error_suma(const ValorJson& v);

// A finite float as a float, a non-finite one as null, an int within 64
// signed bits as an int, a larger one as its nearest float.
ValorJson numero_a_json(const Numero& x);

// --- Time and printer --------------------------------------------------------

// Now in Paraguay, "%d/%m/%Y %H:%M" (05/03/2026 21:07); in UTC when the
// local time cannot be had.
std::string ahora_texto();
// A stored UTC time stamp (a text) as ahora_texto writes the time, in
// Paraguay time; any other value, or a text that is no time stamp, as
// valor_a_texto writes it.
std::string hora_local_texto(const ValorJson& marca_utc);

// The printer's display name: its truthy nombre_impresora, else its
// nombre_interno whatever it holds (null included), else absent.
const ValorJson* nombre_de_impresora(const ValorJson* impresora);

}  // namespace transversal::impresora
