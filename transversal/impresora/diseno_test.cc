/*
 * Checks the layout functions against hand-counted columns and, for centring and right-justifying,
 * against a table of cases read from disk. Expected texts are built with espacios, so the numbers
 * in them are the gaps a maintainer can recount: width minus the characters of the texts. Most
 * cases use 32 columns, with a few at 48 or at tiny widths to reach the edges.
 */
#include "transversal/impresora/diseno.h"

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"
#include "transversal/impresora/apoyo_pruebas.h"

namespace transversal::impresora {
namespace {

using pruebas::espacios;
using pruebas::json;

// str.center and str.rjust of CPython, at widths around the papers' and
// below zero, on texts of several scripts.
TEST(Alineado, ComoPython) {
  // Columns of the case file: text, width, the centred result, the right-justified result.
  const auto casos = ::pruebas::leer_casos("transversal/impresora/casos/alineado.tsv");
  // Guards against a file that loads empty or cut short, with which the loop would pass without
  // checking much.
  ASSERT_GT(casos.size(), 200u);
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(centrar(c[0], std::stoi(c[1])), c[2]) << c[0] << " " << c[1];
    EXPECT_EQ(justificar_derecha(c[0], std::stoi(c[1])), c[3]) << c[0] << " " << c[1];
  }
}

TEST(DosColumnas, ConHuecoOEnDosLineas) {
  // 8 and 9 characters leave 32 - 17 = 15 spaces.
  EXPECT_EQ(dos_columnas("Propinas", "Gs. 5.000", 32), "Propinas" + espacios(15) + "Gs. 5.000");
  const std::string treinta(30, 'x');
  // 30 + 11 exceeds 32, so the amount drops a line and gets 32 - 11 = 21 spaces.
  EXPECT_EQ(dos_columnas(treinta, "Gs. 150.000", 32), treinta + "\n" + espacios(21) + "Gs. 150.000");
  // Exactly full (no gap): the right text goes alone on the next line.
  EXPECT_EQ(dos_columnas("Propina sugerida (10%)", "Gs. 15.000", 32),
            "Propina sugerida (10%)\n" + espacios(22) + "Gs. 15.000");
  // An empty right text still pads the left one to the full width.
  EXPECT_EQ(dos_columnas("Mesa 5", "", 32), "Mesa 5" + espacios(26));
  // The name has 5 characters but 7 bytes; counting bytes would leave no gap instead of 2.
  EXPECT_EQ(dos_columnas("\u00D1and\u00FA", "Gs. 1", 12), "\u00D1and\u00FA" + espacios(2) + "Gs. 1");
}

TEST(DosColumnasEnvueltas, ElMontoVaConLaUltimaLinea) {
  // The first line stops at 29 characters because " papas" would make 35. The indented rest has
  // 16, so the 10 of the amount leave a gap of 6.
  EXPECT_EQ(*dos_columnas_envueltas("  2 x Milanesa napolitana con papas fritas", "Gs. 45.000", 32),
            "  2 x Milanesa napolitana con\n    papas fritas" + espacios(6) + "Gs. 45.000");
  // Words may break after a hyphen: the first line takes 31 characters, and "huevo-" would pass
  // 32.
  EXPECT_EQ(*dos_columnas_envueltas("  1 x Hamburguesa-completa-con-huevo-y-queso-cheddar", "Gs. 1", 32),
            "  1 x Hamburguesa-completa-con-\n    huevo-y-queso-cheddar" + espacios(2) + "Gs. 1");
  // A word too long for a line is split at the width: 6 + 26 = 32, and the other 19 letters go
  // after the indent.
  EXPECT_EQ(*dos_columnas_envueltas("  3 x " + std::string(45, 'A'), "Gs. 1", 32),
            "  3 x " + std::string(26, 'A') + "\n    " + std::string(19, 'A') + espacios(4) + "Gs. 1");
  // A text of exactly the width wraps into itself: the amount goes below it.
  const std::string justo(32, 'x');
  EXPECT_EQ(*dos_columnas_envueltas(justo, "Gs. 1", 32), justo + "\n" + espacios(27) + "Gs. 1");
  EXPECT_EQ(*dos_columnas_envueltas("corto", "Gs. 1", 32), dos_columnas("corto", "Gs. 1", 32));
  EXPECT_EQ(dos_columnas_envueltas(espacios(40), "Gs. 1", 32).error(),
            (ErrorRenderizado{"IndexError", "list index out of range"}));
}

TEST(Bloques, ReglaPieYLocal) {
  EXPECT_EQ(regla(32), (LineaTicket{std::string(32, '-'), 0}));
  EXPECT_EQ(regla(0).texto, "");
  EXPECT_EQ(regla(-4).texto, "");
  EXPECT_EQ(pruebas::textos(pie_de_ticket(32)),
            (std::vector<std::string>{std::string(32, '-'), espacios(8) + "SIN VALOR FISCAL" + espacios(8),
                                      espacios(2) + "\u00A1Gracias por su preferencia!" + espacios(2)}));
  EXPECT_EQ(pruebas::textos(pie_de_ticket(48))[2], espacios(10) + "\u00A1Gracias por su preferencia!" + espacios(10));
  EXPECT_EQ(linea_del_local(json(R"({"local": "La Esquina"})"), 32)->texto,
            espacios(11) + "La Esquina" + espacios(11));
  // A number is truthy and prints as its text; 4 spaces at width 5 split evenly.
  EXPECT_EQ(linea_del_local(json(R"({"local": 7})"), 5)->texto, "  7  ");
  EXPECT_FALSE(linea_del_local(json(R"({"local": ""})"), 32));
  EXPECT_FALSE(linea_del_local(json("{}"), 32));
}

TEST(AplanarLineas, CadaSaltoUnaLineaDelMismoEstilo) {
  // Covers an inner break, an empty text, a trailing break and two leading ones. The styles 2 and
  // 1 show that the empty pieces inherit the style too.
  const std::vector<LineaTicket> lineas = {{"Total\nGs. 1", 0}, {"", 0}, {"a\n", 2}, {"\n\nb", 1}};
  EXPECT_EQ(aplanar_lineas(lineas), (std::vector<LineaTicket>{{"Total", 0}, {"Gs. 1", 0}, {"", 0}, {"a", 2},
                                                               {"", 2}, {"", 1}, {"", 1}, {"b", 1}}));
  EXPECT_EQ(unir_textos({{"a", 1}, {"", 0}, {"b", 2}}), "a\n\nb");
  EXPECT_EQ(unir_textos({}), "");
}

}  // namespace
}  // namespace transversal::impresora
