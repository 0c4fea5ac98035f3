/*
 * Turns typed answer values and SQL cells into numbers, grouping texts and rounded amounts. Each
 * switch reads a value only through the accessor of the type it has just tested, which is why the
 * accessors are dereferenced without a check. Integers and fractions stay exact up to a single
 * division that gives the nearest float.
 */
#include "caja/informes/valores.h"

#include <cmath>

#include "puro/pyrepr.h"

namespace caja::informes {

using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::NumeroExacto;

namespace {

// The shortest digits of x written out in full: 1e-07 gives 0.0000001.
// REQUIRES: x finite, not integral.
std::string decimal_sin_exponente(double x) {
  const auto [digitos, exponente] = puro::pyrepr::digitos_float(std::fabs(x));
  std::string r = x < 0 ? "-" : "";
  const auto n = static_cast<int64_t>(digitos.size());
  if (exponente < 0) {
    r += "0.";
    // exponente is the power of ten of the first digit: 1e-07 has digits "1" and exponente -7, so
    // six zeros go between the point and the digit.
    r.append(static_cast<size_t>(-exponente - 1), '0');
    r += digitos;
  } else {
    // Not integral, so some digit lies after the point.
    r.append(digitos, 0, static_cast<size_t>(exponente + 1));
    r += '.';
    // 7.5 has digits "75" and exponente 0: one digit goes before the point and 2 - 0 - 1 = 1 after
    // it.
    r.append(digitos, static_cast<size_t>(exponente + 1), static_cast<size_t>(n - exponente - 1));
  }
  return r;
}

}  // namespace

std::optional<NumeroExacto> monto_a_numero(const ValorRespuesta& valor) {
  switch (valor.tipo()) {
    case ValorRespuesta::Tipo::Bool:
      return NumeroExacto::Int(*valor.si_bool() ? 1 : 0);
    case ValorRespuesta::Tipo::Int: {
      const auto n = puro::a_i128(*valor.si_entero());
      if (!n) return std::nullopt;
      return NumeroExacto::Int(*n);
    }
    case ValorRespuesta::Tipo::Centesimos:
      // The divisor is a constant other than zero, so the quotient is used directly; a Racional
      // brings its own denominator and is tested first.
      return NumeroExacto::Float(
          *py::dividir_enteros_grandes(puro::Entero(valor.si_centesimos()->n), puro::Entero(100)));
    case ValorRespuesta::Tipo::Racional: {
      const auto* r = valor.si_racional();
      auto x = py::dividir_enteros_grandes(r->num, r->den);
      if (!x) return std::nullopt;
      return NumeroExacto::Float(*x);
    }
    case ValorRespuesta::Tipo::Calculado:
      return NumeroExacto::Float(*valor.si_calculado());
    default:
      return std::nullopt;
  }
}

std::string celda_a_texto(const ValorSql& celda) {
  switch (celda.tipo()) {
    case ValorSql::Tipo::Null:
      return "None";
    case ValorSql::Tipo::Int:
      return "n" + std::to_string(*celda.si_entero());
    case ValorSql::Tipo::Real: {
      const double x = *celda.si_real();
      // NaN and the infinities must leave first, since decimal_sin_exponente takes finite values
      // only. One fixed text for NaN puts NaN cells in one group, though NaN is not equal to
      // itself.
      if (std::isnan(x)) return "fNaN";
      if (std::isinf(x)) return x > 0 ? "finf" : "f-inf";
      if (py::numero_es_entero(NumeroExacto::Float(x))) {
        const auto n = py::truncar_a_entero(NumeroExacto::Float(x));
        return "n" + (n ? py::numero_a_texto(*n) : std::string("0"));
      }
      return "f" + decimal_sin_exponente(x);
    }
    case ValorSql::Tipo::Text:
      return "t" + *celda.si_texto();
    case ValorSql::Tipo::Blob:
      return "b" + nucleo::lista_de_bytes(*celda.si_blob());
  }
  return {};
}

std::string clave_de_celdas(std::initializer_list<const ValorSql*> celdas) {
  std::string clave;
  for (const ValorSql* c : celdas) {
    const std::string t = celda_a_texto(*c);
    // Without the length, the texts "a", "tb" and "at", "b" would both join to "tattb"; with it
    // they give "2:ta3:ttb" and "3:tat2:tb".
    clave += std::to_string(t.size());
    clave += ':';
    clave += t;
  }
  return clave;
}

double monto_redondeado(int64_t monto) { return py::redondear_decimales(py::numero_a_float(NumeroExacto::Int(monto)), 2); }

py::Res<double> monto_redondeado(const FraccionPy& monto) {
  return py::redondear_decimales(PROBAR(py::dividir_enteros_grandes(monto.numerador, monto.denominador)), 2);
}

}  // namespace caja::informes
