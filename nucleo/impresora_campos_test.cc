/*
 * Checks validar_impresora with bodies written as JSON: the stored form of each accepted value,
 * the order of the result and the error that wins. Errors are compared whole, so a changed message
 * or a Valor turned Interno fails the test.
 */
#include "nucleo/impresora_campos.h"

#include <gtest/gtest.h>

#include "nucleo/entrada.h"

namespace nucleo::impresora_campos {
namespace {

using puro::ValorPy;

// The text must be a JSON object, since the parse result and the dict pointer are both
// dereferenced directly.
puro::DictPy cuerpo(std::string_view json) { return *nucleo::leer_json(json)->como_dict(); }

TEST(ImpresoraCampos, ValoresNormalizadosEnSuOrden) {
  // The keys come in reverse order with an unknown "color" among them; the result follows the
  // order of the rules and drops the stranger.
  auto r = validar_impresora(cuerpo(R"({"sin_tildes": true, "color": 1, "ancho_mm": 58.0, "nombre_windows": "  EPSON TM  ", "tipo": "usb"})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (puro::DictPy{{"tipo", ValorPy::Str("usb")},
                              {"nombre_windows", ValorPy::Str("EPSON TM")},
                              {"ancho_mm", ValorPy::Int(58)},
                              {"sin_tildes", ValorPy::Int(1)}}));
  // Blanks alone become null, and keys that did not come get no default.
  EXPECT_EQ(*validar_impresora(cuerpo(R"({"nombre_windows": "  ", "ancho_mm": 80})")),
            (puro::DictPy{{"nombre_windows", ValorPy::None()}, {"ancho_mm", ValorPy::Int(80)}}));
  EXPECT_EQ(*validar_impresora(cuerpo(R"({"nombre_windows": null, "sin_tildes": false})")),
            (puro::DictPy{{"nombre_windows", ValorPy::None()}, {"sin_tildes", ValorPy::Int(0)}}));
  EXPECT_TRUE(validar_impresora({})->empty());
}

TEST(ImpresoraCampos, ElPrimerErrorTermina) {
  const ErrorNegocio tipo = ErrorNegocio::Valor("El tipo de impresora tiene que ser 'red' o 'usb'");
  const ErrorNegocio nombre = ErrorNegocio::Valor("El nombre de la impresora de Windows tiene que ser un texto");
  const ErrorNegocio ancho = ErrorNegocio::Valor("El ancho del papel tiene que ser 58 u 80 mm");
  const ErrorNegocio tildes = ErrorNegocio::Valor("'Imprimir sin tildes' tiene que ser verdadero o falso");
  // Each body but the last holds a single fault. No trimming or case folding is done for tipo, so
  // " red" and "Red" both fail, and 1 does not pass for true in sin_tildes.
  const std::pair<std::string_view, ErrorNegocio> casos[] = {
      {R"({"tipo": "Red"})", tipo},
      {R"({"tipo": " red"})", tipo},
      {R"({"tipo": null})", tipo},
      {R"({"nombre_windows": 5})", nombre},
      {R"({"ancho_mm": 58.5})", ancho},
      {R"({"ancho_mm": true})", ancho},
      {R"({"ancho_mm": "80"})", ancho},
      {R"({"ancho_mm": NaN})", ancho},
      {R"({"ancho_mm": null})", ancho},
      {R"({"ancho_mm": [80]})", ErrorNegocio::Interno("TypeError: cannot use 'list' as a dict key (unhashable type: 'list')")},
      {R"({"ancho_mm": {}})", ErrorNegocio::Interno("TypeError: cannot use 'dict' as a dict key (unhashable type: 'dict')")},
      {R"({"sin_tildes": 1})", tildes},
      {R"({"sin_tildes": null})", tildes},
      {R"({"sin_tildes": 1, "tipo": "x"})", tipo},  // the order of the rules, not of the body
  };
  for (const auto& [json, error] : casos) EXPECT_EQ(validar_impresora(cuerpo(json)).error(), error) << json;
}

}  // namespace
}  // namespace nucleo::impresora_campos
