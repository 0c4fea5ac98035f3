#include "transversal/impresora/cuenta.h"

#include <gtest/gtest.h>

#include "transversal/impresora/apoyo_pruebas.h"

namespace transversal::impresora {
namespace {

using pruebas::espacios;
using pruebas::json;
using pruebas::textos;

// The figures agree with each other: 90000 + 60000 + 15000 of tip make 165000, and 50000 paid
// leaves 115000. The second diner has no etiqueta, to exercise the default label, and is charged
// by weight.
const char* kEjemplo = R"({
  "mesa": 5, "local": "La Esquina", "impreso_hora": "05/03/2026 21:30", "ya_pagado": 50000, "falta": 115000,
  "cuenta": {"propina_activa": true, "taxa_servicio_porcentaje": 0.1, "taxa_servicio": 15000, "total": 165000,
    "comensales": [
      {"etiqueta": "Ana", "subtotal": 90000, "lineas": [{"producto": "Milanesa", "cantidad_base": 2000,
        "vendido_por": "unidad", "importe": 90000, "precio_unitario": 45000}]},
      {"subtotal": 60000, "lineas": [{"producto": "Asado", "cantidad_base": 500000, "vendido_por": "kg",
        "importe": 60000, "precio_unitario": 120000}]}]}})";

TEST(Cuenta, EjemploEnLosDosAnchos) {
  for (int ancho : {32, 48}) {
    // Columns beyond 32, so 0 or 16. Centred rows gain half of them on each side, while two-column
    // rows gain them all in the middle.
    const size_t e = static_cast<size_t>(ancho - 32);
    const std::string regla(static_cast<size_t>(ancho), '-');
    std::vector<std::string> esperado = {
        espacios(11 + e / 2) + "La Esquina" + espacios(11 + e / 2),
        espacios(7 + e / 2) + "*** PRE-CUENTA ***" + espacios(7 + e / 2),
        "Mesa 5" + espacios(10 + e) + "05/03/2026 21:30",
        regla,
        "Ana:",
        "  2 x Milanesa" + espacios(8 + e) + "Gs. 90.000",
        "      Gs. 45.000 c/u",
        "  Subtotal" + espacios(12 + e) + "Gs. 90.000",
        "Sin asignar:",
        "  0,5 kg Asado" + espacios(8 + e) + "Gs. 60.000",
        "      Gs. 120.000 el kg",
        "  Subtotal" + espacios(12 + e) + "Gs. 60.000",
        regla,
    };
    // The tip label has 22 characters and the amount 10, which fill 32 columns with no space
    // between, so the amount drops to its own line at the right margin. On 48 columns 16 spaces
    // remain and the row stays whole.
    if (ancho == 32) {
      esperado.push_back("Propina sugerida (10%)");
      esperado.push_back(espacios(22) + "Gs. 15.000");
    } else {
      esperado.push_back("Propina sugerida (10%)" + espacios(16) + "Gs. 15.000");
    }
    // The thanks line starts with a character of two bytes in UTF-8. Its padding of 2 on each side
    // holds only if characters are counted: 28, not 29.
    for (const std::string& s : {"TOTAL" + espacios(16 + e) + "Gs. 165.000", "Ya pagado" + espacios(13 + e) + "Gs. 50.000",
                                 "Falta" + espacios(16 + e) + "Gs. 115.000", regla,
                                 espacios(8 + e / 2) + "SIN VALOR FISCAL" + espacios(8 + e / 2),
                                 espacios(2 + e / 2) + "\u00A1Gracias por su preferencia!" + espacios(2 + e / 2)}) {
      esperado.push_back(s);
    }
    const auto r = renderizar_cuenta(json(kEjemplo), ancho);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(textos(*r), esperado) << ancho;
    for (const auto& l : *r) EXPECT_EQ(l.estilo, 0);
  }
}

// Pins the order of choice: a text etiqueta, then the exact tipo "llevar", then mesa. The empty
// etiqueta gives a blank heading instead of falling through, and "Llevar" with a capital is not a
// take-away.
TEST(Cuenta, Encabezado) {
  const struct {
    const char* documento;
    const char* linea;
  } casos[] = {
      {R"({"etiqueta": "Barra 2", "mesa": 5})", "Barra 2"},
      {R"({"etiqueta": 7, "tipo": "llevar", "mesa": 5})", "Para llevar"},
      {R"({"etiqueta": "", "tipo": "llevar"})", ""},
      {R"({"tipo": "Llevar", "mesa": 5})", "Mesa 5"},
      {R"({"mesa": null})", "Mesa None"},
      {R"({})", "Mesa ?"},
  };
  for (const auto& c : casos) {
    const auto r = renderizar_cuenta(json(c.documento), 32);
    ASSERT_TRUE(r) << c.documento;
    // Without impreso_hora the right column is empty, and the heading is still padded to the full
    // 32 columns.
    EXPECT_EQ((*r)[1].texto, c.linea + espacios(32 - std::string(c.linea).size())) << c.documento;
  }
}

TEST(Cuenta, SinCuentaYComensalesOmitidos) {
  const auto vacia = renderizar_cuenta(json(R"({"mesa": 5})"), 32);
  ASSERT_TRUE(vacia);
  // With no "cuenta" the two rules meet and the total prints as zero; neither a tip nor a payment
  // row appears.
  EXPECT_EQ(textos(*vacia), (std::vector<std::string>{
                                espacios(7) + "*** PRE-CUENTA ***" + espacios(7), "Mesa 5" + espacios(26),
                                std::string(32, '-'), std::string(32, '-'), "TOTAL" + espacios(22) + "Gs. 0",
                                std::string(32, '-'), espacios(8) + "SIN VALOR FISCAL" + espacios(8),
                                espacios(2) + "\u00A1Gracias por su preferencia!" + espacios(2)}));
  // A diner whose lineas is empty or missing is not printed at all; no tip
  // line without propina_activa; neither paid line when ya_pagado is 0.
  const auto r = renderizar_cuenta(json(R"({"ya_pagado": 0, "falta": 5, "cuenta": {"taxa_servicio": 9,
      "comensales": [{"etiqueta": "Ana", "lineas": []}, {"etiqueta": "Beto"}]}})"), 32);
  ASSERT_TRUE(r);
  auto esperado = textos(*vacia);
  // The second document has no mesa, so the heading is the one row that differs from the empty
  // bill. Its taxa_servicio and falta must leave no trace.
  esperado[1] = "Mesa ?" + espacios(26);
  EXPECT_EQ(textos(*r), esperado);
}

// The flag needs only to be truthy, so 1 works like true. A missing percentage shows as 0%, and
// true counts as the number 1, hence 100%.
TEST(Cuenta, PropinaSugerida) {
  const struct {
    const char* cuenta;
    const char* linea;
  } casos[] = {
      {R"({"propina_activa": true})", "Propina sugerida (0%)"},
      {R"({"propina_activa": 1, "taxa_servicio_porcentaje": 0.125, "taxa_servicio": 1})", "Propina sugerida (12%)"},
      {R"({"propina_activa": true, "taxa_servicio_porcentaje": true})", "Propina sugerida (100%)"},
  };
  for (const auto& c : casos) {
    const auto r = renderizar_cuenta(json(std::string(R"({"cuenta": )") + c.cuenta + "}"), 48);
    ASSERT_TRUE(r) << c.cuenta;
    EXPECT_EQ((*r)[4].texto.substr(0, std::string(c.linea).size()), c.linea) << c.cuenta;
  }
  EXPECT_EQ(renderizar_cuenta(json(R"({"cuenta": {"propina_activa": true, "taxa_servicio_porcentaje": "0.1"}})"), 32).error(),
            (ErrorRenderizado{"ValueError", "could not convert to float: 0.1"}));
  // 1e307 is still finite, but a hundred times that exceeds the range of a double and becomes
  // infinity, which has no integer value.
  EXPECT_EQ(renderizar_cuenta(json(R"({"cuenta": {"propina_activa": true, "taxa_servicio_porcentaje": 1e307}})"), 32).error(),
            (ErrorRenderizado{"OverflowError", "cannot convert float infinity to integer"}));
}

TEST(Cuenta, UnidadDelPrecio) {
  // Each line prints two rows, the item and then its unit price. With the first diner's label at
  // index 3, the prices fall on 5, 7, 9 and 11.
  const auto r = renderizar_cuenta(json(R"({"cuenta": {"comensales": [{"lineas": [
      {"producto": "A", "precio_unitario": 10}, {"producto": "B", "vendido_por": "kg"},
      {"producto": "C", "vendido_por": "unidad", "cantidad_base": 1000}, {"producto": "D", "vendido_por": ""}]}]}})"),
                                 32);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)[5].texto, "      Gs. 10 c/u");
  EXPECT_EQ((*r)[7].texto, "      Gs. 0 el kg");
  EXPECT_EQ((*r)[9].texto, "      Gs. 0 c/u");
  // An empty vendido_por is treated like a missing one.
  EXPECT_EQ((*r)[11].texto, "      Gs. 0 c/u");
  EXPECT_EQ((*r)[6].texto.substr(0, 7), "  0 x B") << "sin cantidad_base la cantidad sale de cantidad";
}

// Each document breaks one level deeper or one field further on: cuenta, the diner list, a diner,
// its lines, a line, then the amounts. An amount given as text is rejected even if it looks
// numeric, and a null price fails where a missing one would print zero. The last case fails only
// because ya_pagado is truthy, which makes falta be read.
TEST(Cuenta, Errores) {
  const struct {
    const char* documento;
    ErrorRenderizado error;
  } casos[] = {
      {R"({"cuenta": [1]})", {"AttributeError", "'list' object has no attribute 'get'"}},
      {R"({"cuenta": {"comensales": 3}})", {"TypeError", "'int' object is not iterable"}},
      {R"({"cuenta": {"comensales": [null]}})", {"AttributeError", "'NoneType' object has no attribute 'get'"}},
      {R"({"cuenta": {"comensales": [{"lineas": "x"}]}})", {"TypeError", "'str' object is not iterable"}},
      {R"({"cuenta": {"comensales": [{"lineas": [[]]}]}})", {"AttributeError", "'list' object has no attribute 'get'"}},
      {R"({"cuenta": {"comensales": [{"lineas": [{"importe": "1"}]}]}})",
       {"ValueError", "unsupported format string passed to str.__format__"}},
      {R"({"cuenta": {"comensales": [{"lineas": [{"precio_unitario": null}]}]}})",
       {"TypeError", "unsupported format string passed to NoneType.__format__"}},
      {R"({"cuenta": {"total": {}}})", {"TypeError", "unsupported format string passed to dict.__format__"}},
      {R"({"ya_pagado": 1, "falta": null})", {"TypeError", "unsupported format string passed to NoneType.__format__"}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(renderizar_cuenta(json(c.documento), 32).error(), c.error) << c.documento;
    // The text form must hand on the same error unchanged.
    EXPECT_EQ(texto_de_cuenta(json(c.documento), 32).error(), c.error) << c.documento;
  }
}

}  // namespace
}  // namespace transversal::impresora
