/*
 * Checks the way from a stored job to its renderer: the document errors, the choice by kind and
 * the values added on the way. The renderers' own layouts matter here only as evidence of which
 * one ran and with what width, name and reprint flag.
 */
#include "transversal/impresora/ticket.h"

#include <gtest/gtest.h>

#include "transversal/impresora/apoyo_pruebas.h"
#include "transversal/impresora/cuenta.h"

namespace transversal::impresora {
namespace {

using pruebas::espacios;
using pruebas::json;
using pruebas::textos;

// The id 57 and the number 9 differ on purpose of the checks: the test page must show the first
// and the kitchen ticket the second, so swapping them would fail.
TrabajoARenderizar trabajo(std::string tipo, std::string datos, ValorJson reimpresion_de = ValorJson::Null()) {
  return {std::move(tipo), std::move(datos), ValorJson::Entero(57), ValorJson::Entero(9), std::move(reimpresion_de)};
}

TEST(RenderizarTicket, DocumentosQueNoSonObjetos) {
  const struct {
    const char* datos;
    ErrorRenderizado error;
  } casos[] = {
      {"null", {"AttributeError", "'NoneType' object has no attribute 'get'"}},
      {"[1]", {"AttributeError", "'list' object has no attribute 'get'"}},
      {"\"x\"", {"AttributeError", "'str' object has no attribute 'get'"}},
      {"1.5", {"AttributeError", "'float' object has no attribute 'get'"}},
  };
  // The document is checked before the kind is looked at, so every kind, known or not, must give
  // the same error.
  for (const char* tipo : {"cobro", "cuenta", "cierre", "comanda", "prueba", "otro"}) {
    for (const auto& c : casos) EXPECT_EQ(renderizar_ticket(trabajo(tipo, c.datos), nullptr).error(), c.error) << tipo;
    EXPECT_EQ(renderizar_ticket(trabajo(tipo, "{roto"), nullptr).error().excepcion, "JSONDecodeError");
  }
}

TEST(RenderizarTicket, PaginaDePruebaParaTodoTipoDesconocido) {
  const ValorJson impresora = json(R"({"nombre_impresora": "", "nombre_interno": "Caja", "ancho_mm": 80})");
  // Kinds are matched to the letter: "Cobro" and "COMANDA" are unknown and get the test page.
  for (const char* tipo : {"prueba", "Cobro", "", "COMANDA"}) {
    const auto r = renderizar_ticket(trabajo(tipo, R"({"numero": 3, "alias": "x", "cuando": "c"})"), &impresora);
    ASSERT_TRUE(r) << tipo;
    // The stored numero 3 has given way to the id. The title is centred in 24 places, half of the
    // 48 columns, and the odd space goes to the right: 7 + 9 + 8.
    EXPECT_EQ((*r)[0], (LineaTicket{espacios(7) + "PRUEBA 57" + espacios(8), 1})) << tipo;
    EXPECT_EQ((*r)[1].texto, espacios(18) + "*** CAJA ***" + espacios(18));
    EXPECT_EQ((*r)[2].texto, "Papel de 80 mm: 48 columnas");
  }
  // Without a printer the name and paper width are null and the lines are 32 columns wide.
  const auto sin_nada = renderizar_ticket(trabajo("prueba", R"({"cuando": "c"})"), nullptr);
  ASSERT_TRUE(sin_nada);
  EXPECT_EQ((*sin_nada)[1].texto, espacios(7) + "*** IMPRESORA ***" + espacios(8));
  EXPECT_EQ((*sin_nada)[2].texto, "Papel de None mm: 32 columnas");
}

TEST(RenderizarTicket, CadaTipoASuRenderizador) {
  const ValorJson impresora = json(R"({"nombre_impresora": "", "nombre_interno": "Cocina", "ancho_mm": 58})");
  const auto comanda = renderizar_ticket(trabajo("comanda", R"({"mesa": 1, "id_pedido": 2})", ValorJson::Entero(4)), &impresora);
  ASSERT_TRUE(comanda);
  EXPECT_EQ(textos(*comanda), (std::vector<std::string>{espacios(2) + "REIMPRESION" + espacios(3),
                                                        espacios(3) + "COMANDA 9" + espacios(4),
                                                        espacios(9) + "*** COCINA ***" + espacios(9),
                                                        "Mesa: 1   Pedido #2", std::string(32, '-'),
                                                        std::string(32, '-')}));
  // A reprinted bill prints as the first one did: no banner.
  const std::string cuenta = R"({"mesa": 5, "impreso_hora": "h"})";
  // The whole bill is compared with a direct rendering at 32 columns, so any trace of the reprint
  // would show.
  EXPECT_EQ(*renderizar_ticket(trabajo("cuenta", cuenta, ValorJson::Entero(4)), nullptr), *renderizar_cuenta(json(cuenta), 32));
  // A reimpresion_de of 0, like the false used for the shift closing below, is not null and
  // therefore brings the banner.
  const auto cobro = renderizar_ticket(trabajo("cobro", R"({"impreso_hora": "h"})", ValorJson::Entero(0)), nullptr);
  EXPECT_EQ((*cobro)[0], (LineaTicket{espacios(2) + "REIMPRESION" + espacios(3), 1}));
  EXPECT_EQ((*cobro)[1].texto, espacios(4) + "*** TICKET DE COBRO ***" + espacios(5));
  const auto cierre = renderizar_ticket(trabajo("cierre", "{}", ValorJson::Bool(false)), nullptr);
  EXPECT_EQ((*cierre)[0].texto, espacios(2) + "REIMPRESION" + espacios(3));
  EXPECT_EQ((*cierre)[1].texto, espacios(4) + "*** CIERRE DE TURNO ***" + espacios(5));
}

}  // namespace
}  // namespace transversal::impresora
