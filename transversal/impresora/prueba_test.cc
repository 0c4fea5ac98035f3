/*
 * Compares the printer test page line by line at both paper widths, then follows its accent sample
 * through the encoder to the final bytes. Positions in the result matter: index 0 is the title, 2
 * the paper width, 3 and 4 the rulers, 8 the accent sample and 10 the time, so inserting a line
 * shifts these checks.
 */
#include "transversal/impresora/prueba.h"

#include <gtest/gtest.h>

#include "puro/tiempo.h"
#include "transversal/impresora/apoyo_pruebas.h"
#include "transversal/impresora/escpos.h"

namespace transversal::impresora {
namespace {

using pruebas::espacios;
using pruebas::estilos;
using pruebas::json;
using pruebas::textos;

// 30 characters long, so with the line feed it makes the 31 bytes cut out in the last test.
const std::string kMuestra = "\u00F1 \u00E1 \u00E9 \u00ED \u00F3 \u00FA \u00FC \u00BF \u00A1  \u00D1 \u00C1 \u00C9 \u00CD \u00D3 \u00DA";

TEST(Prueba, LasDocesLineas) {
  // The title has 8 characters in 16 double-width columns, hence 4 spaces on both sides.
  const auto r = renderizar_prueba(json(R"({"numero": 3, "alias": "Cocina", "ancho_mm": 58, "cuando": "05/03/2026 21:07"})"), 32);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(textos(*r), (std::vector<std::string>{
                            espacios(4) + "PRUEBA 3" + espacios(4),
                            espacios(9) + "*** COCINA ***" + espacios(9),
                            "Papel de 58 mm: 32 columnas",
                            espacios(9) + "1" + espacios(9) + "2" + espacios(9) + "3" + espacios(2),
                            "12345678901234567890123456789012",
                            std::string(32, '-'),
                            "Tildes (si salen mal, activar",
                            "'Imprimir sin tildes'):",
                            kMuestra,
                            std::string(32, '-'),
                            "05/03/2026 21:07",
                            "Si lees esto, la impresora anda.",
                        }));
  EXPECT_EQ(estilos(*r), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Prueba, ReglasA48YValoresAusentes) {
  // Fixes this thread's clock at 00:07 on 6 March. The expected time is three hours earlier, 21:07
  // on the 5th, so the change of day in local time is tested too.
  puro::tiempo::HoraFijaDelHilo fija({{2026, 3, 6}, 7 * 60, 0});
  // A null alias and an empty time count as missing, so the default name and the clock are used.
  const auto r = renderizar_prueba(json(R"({"alias": null, "cuando": ""})"), 48);
  ASSERT_TRUE(r) << r.error();
  const auto t = textos(*r);
  EXPECT_EQ(t[0], espacios(8) + "PRUEBA ?" + espacios(8));
  // 48 - 17 = 31 spaces; the width is even, so the odd space goes right: 15 and 16.
  EXPECT_EQ(t[1], espacios(15) + "*** IMPRESORA ***" + espacios(16));
  EXPECT_EQ(t[2], "Papel de ? mm: 48 columnas");
  EXPECT_EQ(t[3], espacios(9) + "1" + espacios(9) + "2" + espacios(9) + "3" + espacios(9) + "4" + espacios(8));
  // From offset 40 the ruler shows columns 41 to 48.
  EXPECT_EQ(t[4].substr(40), "12345678");
  EXPECT_EQ(t[10], "05/03/2026 21:07");
  // A null width is present and prints as None, unlike the missing one above that prints "?".
  EXPECT_EQ((*renderizar_prueba(json(R"({"alias": "", "ancho_mm": null})"), 32))[2], (LineaTicket{"Papel de None mm: 32 columnas", 0}));
  EXPECT_EQ(renderizar_prueba(json(R"({"alias": 7})"), 32).error(),
            (ErrorRenderizado{"AttributeError", "'int' object has no attribute 'upper'"}));
}

TEST(Prueba, MuestraDeTildesEnElPapel) {
  // A given time keeps the page independent of the clock.
  const auto r = *renderizar_prueba(json(R"({"cuando": "c"})"), 32);
  const ValorJson sin = json(R"({"sin_tildes": 1})");
  const std::string con_tildes = codificar_escpos({r[8]}, nullptr);
  // Skips the 5 bytes of the start sequence; one byte per character makes 30, plus the line feed.
  EXPECT_EQ(con_tildes.substr(5, 31), std::string("\xA4 \xA0 \x82 \xA1 \xA2 \xA3 \x81 \xA8 \xAD  \xA5 \xB5 \x90 \xD6 \xE0 \xE9\n"));
  // Dropping "¿" and "¡" leaves the spaces around them, so four stand before the "N", and the line
  // shrinks by two bytes.
  EXPECT_EQ(codificar_escpos({r[8]}, &sin).substr(5, 29), "n a e i o u u    N A E I O U\n");
}

}  // namespace
}  // namespace transversal::impresora
