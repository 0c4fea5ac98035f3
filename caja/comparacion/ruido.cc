/*
 * Decides whether a change between two periods is out of the ordinary. The settings give the
 * number of windows and the factor; banda_de_ruido turns one figure's values over those windows
 * into changes and passes them to desvio_estandar, which works in exact fractions up to its final
 * division; supera_el_ruido then compares a change with factor times that deviation. Number errors
 * travel up through Res, while a history too short to measure is an ordinary result: a band
 * without desvio.
 */
#include "caja/comparacion/ruido.h"

#include <cmath>
#include <string>

#include "caja/comparacion/textos.h"
#include "nucleo/binario.h"

namespace caja::comparacion {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::NumeroExacto;
using puro::Entero;

// Python's floor division by 2, negative values included.
int64_t mitad_hacia_abajo(int64_t w) { return w >= 0 ? w / 2 : -((1 - w) / 2); }

}  // namespace

Res<AjustesDeRuido> ajustes_de_ruido(const configuracion::ConfiguracionLocal& c) {
  AjustesDeRuido a;
  const ValorSql& ventanas = c.celda("ruido_ventanas");
  if (const int64_t* n = ventanas.si_entero()) {
    a.ventanas = *n;
  } else if (const double* x = ventanas.si_real()) {
    // PROBAR returns at once on NaN or an infinity, so the factor is not read after a bad window
    // count.
    a.ventanas = *PROBAR(py::truncar_a_entero(NumeroExacto::Float(*x))).como_int();
  }
  const ValorSql& factor = c.celda("ruido_factor");
  if (const int64_t* n = factor.si_entero())
    a.factor = py::numero_a_float(NumeroExacto::Int(*n));
  else if (const double* x = factor.si_real())
    a.factor = *x;
  return a;
}

ValorRespuesta regla_del_ruido(const AjustesDeRuido& a) {
  const std::string ventanas = puro::desde_i128(a.ventanas).str();
  return ValorRespuesta::dict({
      {"ventanas", ValorRespuesta::entero(puro::desde_i128(a.ventanas))},
      {"factor", ValorRespuesta::calculado(a.factor)},
      {"minimo_ventanas", ValorRespuesta::entero(kMinimoVentanas)},
      {"texto", ValorRespuesta::texto("entra lo que supera " + formato_g(NumeroExacto::Float(a.factor)) +
                                      " desvíos de las " + ventanas + " ventanas previas de igual largo; con menos de " +
                                      std::to_string(kMinimoVentanas) + " ventanas con datos entra igual, marcado")},
  });
}

Res<BandaDeRuido> banda_de_ruido(const std::vector<std::optional<NumeroExacto>>& valores) {
  BandaDeRuido b;
  std::vector<NumeroExacto> cambios;
  for (size_t k = 0; k < valores.size(); ++k) {
    if (!valores[k]) continue;
    // Counted before looking at the neighbour: 1, none, 2, none, 3, none, 4 has four windows with
    // data but no change, hence no band.
    ++b.ventanas_con_datos;
    if (k == 0 || !valores[k - 1]) continue;
    const NumeroExacto& antes = *valores[k - 1];
    const NumeroExacto& despues = *valores[k];
    if (antes.es_int() && despues.es_int())
      cambios.push_back(PROBAR(py::restar_numeros(despues, antes)));
    else
      cambios.push_back(NumeroExacto::Float(py::numero_a_float(despues) - py::numero_a_float(antes)));
  }
  // desvio_estandar divides by m - 1, so it needs at least two changes.
  if (b.ventanas_con_datos < kMinimoVentanas || cambios.size() < 2) return b;
  b.desvio = PROBAR(desvio_estandar(cambios));
  return b;
}

Res<Fraccion> numero_a_fraccion(const NumeroExacto& x) {
  if (const puro::i128* n = x.como_int()) return crear_fraccion(puro::desde_i128(*n), 1);
  const double f = *x.como_float();
  if (!std::isfinite(f)) return puro::falla(ErrorNegocio::Valor("inf or nan encountered in data"));
  auto [n, d] = nucleo::float_a_fraccion(f);
  return crear_fraccion(std::move(n), std::move(d));
}

Res<double> desvio_estandar(const std::vector<NumeroExacto>& cambios) {
  // For 20, -30 and 40: sx = 30 and sxx = 2900, so ss = (3 * 2900 - 900) / 3 = 2600 and mss = 2600
  // / 2 = 1300, whose root is 36.0555.
  Fraccion sx, sxx;
  for (const NumeroExacto& c : cambios) {
    const Fraccion f = PROBAR(numero_a_fraccion(c));
    sx = sx + f;
    sxx = sxx + f * f;
  }
  const auto m = static_cast<int64_t>(cambios.size());
  const Fraccion ss = PROBAR(dividir(fraccion_desde_entero(m) * sxx - sx * sx, fraccion_desde_entero(m)));
  const Fraccion mss = PROBAR(dividir(ss, fraccion_desde_entero(m - 1)));
  const Entero& n = mss.numerador();
  const Entero& d = mss.denominador();
  // Chosen so that the integer root has more bits than a double holds. For 1300 / 1 it is
  // floor((11 - 1 - 109) / 2) = -50: n is shifted by 100 bits, and dividing the root by 2^50
  // undoes it.
  const int64_t q =
      mitad_hacia_abajo(static_cast<int64_t>(puro::bits(n)) - static_cast<int64_t>(puro::bits(d)) - 109);
  // Here n is far larger than d, so d is scaled up instead and the root is shifted back to the
  // left.
  if (q >= 0) {
    const auto e = static_cast<unsigned>(q);
    return py::dividir_enteros_grandes(raiz_a_impar(n, d << (2 * e)) << e, 1);
  }
  const auto e = static_cast<unsigned>(-q);
  return py::dividir_enteros_grandes(raiz_a_impar(n << (2 * e), d), Entero(1) << e);
}

NumeroExacto valor_absoluto(const NumeroExacto& x) {
  if (const puro::i128* i = x.como_int()) {
    // Negated as unsigned, because negating the least i128 in signed arithmetic would overflow.
    const auto u = static_cast<unsigned __int128>(*i);
    return NumeroExacto::Int(*i < 0 ? static_cast<puro::i128>(~u + 1) : *i);
  }
  return NumeroExacto::Float(std::fabs(*x.como_float()));
}

bool supera_el_ruido(const NumeroExacto& dif, const BandaDeRuido& banda, double factor) {
  if (!banda.desvio) return true;
  // An error in the product counts as not shown.
  const auto umbral = py::multiplicar_numeros(NumeroExacto::Float(factor), NumeroExacto::Float(*banda.desvio));
  return umbral && py::comparar_numeros(valor_absoluto(dif), *umbral) == py::Orden::Mayor;
}

}  // namespace caja::comparacion
