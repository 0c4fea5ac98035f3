/*
 * Turns JSON values into the texts a receipt shows: amounts, quantities with their unit, dates and
 * the printer's name. Numbers pass through a_numero into a Numero, either a 128-bit integer or a
 * double, and integers stay exact for as long as the operation allows. Failures are returned as an
 * ErrorRenderizado carrying a Python exception name and message. The quantity functions form a
 * chain: cantidad_de_linea trims what cantidad_con_unidad builds from texto_cantidad_base.
 */
#include "transversal/impresora/textos.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "nucleo/binario.h"
#include "nucleo/inventario/guaranies.h"
#include "puro/cantidades.h"
#include "puro/dec.h"
#include "puro/numeros.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"
#include "puro/tiempo.h"
#include "puro/tiempo_texto.h"

namespace transversal::impresora {
namespace {

using puro::i128;

ErrorRenderizado error(std::string excepcion, std::string mensaje) {
  return {std::move(excepcion), std::move(mensaje)};
}

// An ErrorCantidad under the name of the Python exception it stands for.
ErrorRenderizado error_de_cantidad(const puro::ErrorCantidad& e) {
  using C = puro::ErrorCantidad::Clase;
  // Each listed kind returns from its case; the return after the switch covers a value outside the
  // enumeration.
  switch (e.clase) {
    case C::CantidadInvalida: return error("CantidadInvalida", e.mensaje);
    case C::Valor: return error("ValueError", e.mensaje);
    case C::Tipo: return error("TypeError", e.mensaje);
    case C::DivisionPorCero: return error("ZeroDivisionError", e.mensaje);
    case C::Desborde: return error("OverflowError", e.mensaje);
  }
  return error("ValueError", e.mensaje);
}

double a_float(const Numero& x) {
  if (const double* f = std::get_if<double>(&x)) return *f;
  return static_cast<double>(std::get<i128>(x));  // correctly rounded
}

// The money text of the core: the one place where an amount is rounded
// and grouped ("Gs. 1.234.567").
std::string monto_con_puntos(const Numero& x) {
  puro::numeros::NumeroPy n = a_float(x);
  // Replaces the float with the exact integer when there is one: a double holds whole numbers
  // exactly only up to 2^53, so the last digits of a larger amount would change.
  if (const i128* e = std::get_if<i128>(&x)) n = puro::desde_i128(*e);
  auto r = nucleo::inventario::formato_guaranies(n);
  // Only an integer beyond the float range fails, and 128 bits never are.
  return r ? *r : "Gs. inf";
}

i128 sumar_saturando(i128 a, i128 b) {
  i128 r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  // An overflow needs two operands of the same sign, so the sign of b alone tells which limit was
  // passed.
  return b > 0 ? puro::kI128Max : puro::kI128Min;
}

std::string dos_digitos(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

}  // namespace

std::optional<Numero> a_numero(const ValorJson& v) {
  // As in Python, true counts as 1 and false as 0. Text, null, lists and objects give no number.
  if (const bool* b = v.como_bool()) return Numero(static_cast<i128>(*b ? 1 : 0));
  if (const i128* n = v.como_entero()) return Numero(*n);
  if (const double* x = v.como_float()) return Numero(*x);
  return std::nullopt;
}

Res<std::string> texto_monto(const ValorJson& v) {
  auto n = a_numero(v);
  if (!n) {
    // A text and the other non-numbers share the message but not the exception name, which callers
    // can see.
    return puro::falla(error(v.es(ValorJson::Tipo::Texto) ? "ValueError" : "TypeError",
                             "unsupported format string passed to " + std::string(nombre_tipo(v)) + ".__format__"));
  }
  return monto_con_puntos(*n);
}

std::string formato_miles(const Numero& x) {
  // Drops the four characters "Gs. " and swaps the separator: "Gs. 1.234.567" becomes "1,234,567".
  // A change to the prefix in monto_con_puntos must be matched here.
  std::string s = monto_con_puntos(x).substr(4);
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

std::string texto_cantidad(const Numero& x) {
  if (const i128* n = std::get_if<i128>(&x)) return texto_entero(*n);
  const double f = std::get<double>(x);
  // A float with a whole value prints without a decimal part, 2.0 as "2"; others keep Python's
  // repr, such as "2.5".
  if (auto entero = nucleo::entero_exacto_de_float(f)) return entero->str();
  return puro::pyrepr::repr_float(f);
}

puro::Resultado<std::string, puro::ErrorCantidad> texto_cantidad_base(const puro::Entero& n,
                                                                      std::string_view unidad) {
  // An unknown unit ends the function here with the error of the lookup.
  const puro::cantidades::UnidadMedida* u = PROBAR(puro::cantidades::buscar_unidad(unidad));
  const uint32_t d = puro::cantidades::decimales_de_unidad(*u);
  const puro::dec::DecimalPy v = puro::dec::desde_base(n, d);
  // The sign is taken off first and put back at the end, so that trimming zeros and grouping work
  // on digits alone.
  const std::string fijo = puro::dec::a_texto_fijo(puro::dec::valor_absoluto(v), d);
  const size_t punto = fijo.find('.');
  std::string entero = fijo.substr(0, punto);
  // Without a decimal point the fraction is empty. A fixed text of "1.500" splits into "1" and
  // "500", whose trailing zeros go, giving "1,5".
  std::string fraccion = punto == std::string::npos ? "" : fijo.substr(punto + 1);
  while (!fraccion.empty() && fraccion.back() == '0') fraccion.pop_back();
  // If the integer part is made of zeros the search finds nothing and min limits the erasure to
  // the whole text; the next line then restores one "0". So "0.250" ends as "0,25".
  entero.erase(0, std::min(entero.find_first_not_of('0'), entero.size()));
  if (entero.empty()) entero = "0";
  std::string texto = puro::dec::es_negativo(v) ? "-" : "";
  texto += puro::cantidades::agrupar_miles(entero);
  if (!fraccion.empty()) texto += "," + fraccion;
  std::string palabra(u->nombre);
  // Singular only for exactly one: -1 takes the plural, as 0 does.
  const bool uno = puro::dec::es_uno(v) && !puro::dec::es_negativo(v);
  // "unidad" becomes "unidades" and "litro" becomes "litros"; other unit names stay the same for
  // any quantity.
  if (!uno && (palabra == "unidad" || palabra == "litro")) palabra += palabra == "unidad" ? "es" : "s";
  return texto + " " + palabra;
}

Res<std::string> cantidad_con_unidad(const ValorJson& linea) {
  const ValorJson* base = obtener(linea, "cantidad_base");
  // The order of the checks decides which error is reported: missing keys first, then the type of
  // the quantity, then the unit.
  if (!base) return puro::falla(error("KeyError", "'cantidad_base'"));
  const ValorJson* unidad = obtener(linea, "vendido_por");
  if (!unidad) return puro::falla(error("KeyError", "'vendido_por'"));
  // Lets through integers and booleans alone, for which a_numero yields an i128. The unchecked
  // dereference and std::get below depend on it.
  if (!base->es(ValorJson::Tipo::Entero) && !base->es(ValorJson::Tipo::Bool)) {
    return puro::falla(error("ValueError", "cantidad_base no entera: " + valor_a_texto(*base)));
  }
  const std::string* nombre = unidad->como_texto();
  if (!nombre) return puro::falla(error("ValueError", "unidad desconocida: " + repr_valor(*unidad)));
  auto t = texto_cantidad_base(puro::desde_i128(std::get<i128>(*a_numero(*base))), *nombre);
  if (!t) return puro::falla(error_de_cantidad(t.error()));
  // For plain units the word is replaced by "x" and the count is padded to two characters so that
  // the column lines up: "3 unidades" gives " 3 x" and "12 unidades" gives "12 x".
  if (*nombre != "unidad") return *t;
  const auto p = palabras(*t);
  std::string cuenta = p.empty() ? "" : p.front();
  const size_t largo = puro::pytexto::contar_caracteres(cuenta);
  if (largo < 2) cuenta.insert(0, 2 - largo, ' ');
  return cuenta + " x";
}

Res<std::string> cantidad_de_linea(const ValorJson& linea) {
  const ValorJson* base = obtener(linea, "cantidad_base");
  // A quantity of 0 is not null and still takes this path, provided the unit is truthy. Trimming
  // removes the padding, so " 3 x" becomes "3 x".
  if (base && !base->es(ValorJson::Tipo::Null) && obtener_verdadero(linea, "vendido_por")) {
    return quitar_espacios(PROBAR(cantidad_con_unidad(linea)));
  }
  // A missing, null or zero `cantidad` is left at this value and prints "0 x"; a truthy one that
  // is not a number is an error.
  Numero c = i128{0};
  if (const ValorJson* cantidad = obtener_verdadero(linea, "cantidad")) {
    auto n = a_numero(*cantidad);
    if (!n) return puro::falla(error("TypeError", "cantidad no numérica: " + valor_a_texto(*cantidad)));
    c = *n;
  }
  return texto_cantidad(c) + " x";
}

ErrorRenderizado error_conversion_float(const ValorJson& v) {
  return error("ValueError", "could not convert to float: " + valor_a_texto(v));
}

Res<i128> redondear_centesimos(const Numero& x) {
  const double producto = a_float(x) * 100.0;
  // Must come before the cast, since converting a value that is not finite to an integer is
  // undefined.
  if (!std::isfinite(producto)) return puro::falla(error("OverflowError", "cannot convert float infinity to integer"));
  // In the default rounding mode halves go to the even neighbour, as in Python's round: 0.125
  // gives 12.5 and then 12, while 0.375 gives 37.5 and then 38.
  const double r = std::nearbyint(producto);
  // 2^127 is one more than the largest i128, so equality already saturates. -2^127 itself fits,
  // hence the strict comparison on the other side.
  if (r >= 0x1p127) return puro::kI128Max;
  if (r < -0x1p127) return puro::kI128Min;
  return static_cast<i128>(r);
}

// Mirrors the phases of Python's sum, where the result depends on when the first float arrives.
// Integers add up in 64 bits; a float met in that phase starts a compensated sum; an integer that
// leaves 64 bits leads to the wide sum further down. An empty list gives the integer 0.
Numero sumar_numeros(const std::vector<Numero>& xs) {
  size_t i = 0;
  int64_t corto = 0;
  for (; i < xs.size(); ++i) {
    const i128* n = std::get_if<i128>(&xs[i]);
    // Breaking leaves i at the element not yet added, and the later phases resume from there.
    if (!n || *n < std::numeric_limits<int64_t>::min() || *n > std::numeric_limits<int64_t>::max()) break;
    int64_t siguiente;
    if (__builtin_add_overflow(corto, static_cast<int64_t>(*n), &siguiente)) break;
    corto = siguiente;
  }
  if (i == xs.size()) return static_cast<i128>(corto);
  if (const double* x = std::get_if<double>(&xs[i])) {
    // For 2, 0.5, 3 the sum starts at 2.5 and then takes the 3 as a float, giving 5.5. Integers
    // after the first float stay in this compensated sum.
    puro::numeros::SumaCompensada suma(static_cast<double>(corto) + *x);
    for (++i; i < xs.size(); ++i) suma.sumar(a_float(xs[i]));
    return suma.total();
  }
  // An integer left 64 bits: Python's exact int sum, and plain float
  // additions once a float comes.
  i128 largo = corto;
  // Stops at the first float. Past 128 bits the total stays at the limit instead of wrapping
  // round.
  for (; i < xs.size() && std::holds_alternative<i128>(xs[i]); ++i) largo = sumar_saturando(largo, std::get<i128>(xs[i]));
  if (i == xs.size()) return largo;
  double s = static_cast<double>(largo);
  for (; i < xs.size(); ++i) s += a_float(xs[i]);
  return s;
}

ErrorRenderizado error_suma(const ValorJson& v) {
  return error("TypeError", "unsupported operand type(s) for +: 'int' and '" + std::string(nombre_tipo(v)) + "'");
}

ValorJson numero_a_json(const Numero& x) {
  // JSON has no infinity or NaN, so such a value is stored as null.
  if (const double* f = std::get_if<double>(&x)) return std::isfinite(*f) ? ValorJson::Float(*f) : ValorJson::Null();
  const i128 n = std::get<i128>(x);
  if (n >= std::numeric_limits<int64_t>::min() && n <= std::numeric_limits<int64_t>::max()) {
    return ValorJson::Entero(static_cast<int64_t>(n));
  }
  // An integer beyond 64 bits becomes a float and may lose its last digits.
  return ValorJson::Float(static_cast<double>(n));
}

std::string ahora_texto() {
  const puro::tiempo::Reloj& reloj = puro::tiempo::reloj_sistema();
  auto local = puro::tiempo::ahora_paraguay(reloj);
  // If the conversion to local time gives no result, the clock's own time is printed instead of
  // failing.
  const puro::tiempo::FechaHora t = local ? *local : reloj.ahora();
  char anio[16];
  std::snprintf(anio, sizeof anio, "%04d", t.fecha.anio);
  return dos_digitos(t.fecha.dia) + "/" + dos_digitos(t.fecha.mes) + "/" + anio + " " +
         dos_digitos(t.segundos / 3600) + ":" + dos_digitos(t.segundos % 3600 / 60);
}

std::string hora_local_texto(const ValorJson& marca_utc) {
  // A text that cannot be read as a date, or a value that is not a text, is shown as it is rather
  // than reported as an error.
  if (const std::string* t = marca_utc.como_texto())
    if (auto local = puro::tiempo::texto_fecha_py(*t, "%d/%m/%Y %H:%M")) return *local;
  return valor_a_texto(marca_utc);
}

const ValorJson* nombre_de_impresora(const ValorJson* impresora) {
  if (!impresora) return nullptr;
  // An empty or null name counts as missing here. The fallback is returned whatever its value, and
  // is null when that key is absent too, so callers must check the pointer.
  if (const ValorJson* nombre = obtener_verdadero(*impresora, "nombre_impresora")) return nombre;
  return obtener(*impresora, "nombre_interno");
}

}  // namespace transversal::impresora
