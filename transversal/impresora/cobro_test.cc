/*
 * Compares the payment receipt with complete expected lines in both paper widths, then looks at
 * single lines for the reprint banner, the clock, the total and the wrapping of long items. Lines
 * are picked by position, counted from the top or from the end, so a line added to the receipt
 * shifts these indices. The last test fixes the error for each kind of malformed input.
 */
#include "transversal/impresora/cobro.h"

#include <gtest/gtest.h>

#include "puro/tiempo.h"
#include "transversal/impresora/apoyo_pruebas.h"

namespace transversal::impresora {
namespace {

using pruebas::espacios;
using pruebas::estilos;
using pruebas::json;
using pruebas::textos;

// The total of 999 is there to show that it is ignored. The quantities are in thousandths of a
// unit and of a gram: 2000 prints as 2, and 1500000 sold by kg as 1,5 kg.
const char* kEjemplo = R"({
  "local": "La Esquina", "id_venta": 345, "impreso_hora": "05/03/2026 21:07", "total": 999,
  "lineas": [
    {"producto": "Milanesa", "cantidad_base": 2000, "vendido_por": "unidad", "importe": 90000},
    {"producto": "Asado", "cantidad_base": 1500000, "vendido_por": "kg", "importe": 120000}],
  "pagos": [{"metodo_pago": "efectivo", "monto": 200000}, {"metodo_pago": "tarjeta", "monto": 20000}],
  "propina": 10000})";

TEST(Cobro, EjemploEnLosDosAnchos) {
  for (int ancho : {32, 48}) {
    const size_t e = static_cast<size_t>(ancho - 32);  // the extra columns
    const std::string regla(static_cast<size_t>(ancho), '-');
    const auto r = renderizar_cobro(json(kEjemplo), ancho, false);
    ASSERT_TRUE(r) << r.error();
    // Each padded row fills the width exactly: "2 x Milanesa" takes 12 columns, the gap 10 and the
    // amount 10. The inverted exclamation mark is two bytes in UTF-8 but has to count as one
    // column, or the last line would be off centre.
    EXPECT_EQ(textos(*r),
              (std::vector<std::string>{
                  espacios(11 + e / 2) + "La Esquina" + espacios(11 + e / 2),
                  espacios(4 + e / 2) + "*** TICKET DE COBRO ***" + espacios(5 + e / 2),
                  "Venta #345   05/03/2026 21:07",
                  regla,
                  "2 x Milanesa" + espacios(10 + e) + "Gs. 90.000",
                  "1,5 kg Asado" + espacios(9 + e) + "Gs. 120.000",
                  regla,
                  "efectivo" + espacios(13 + e) + "Gs. 200.000",
                  "tarjeta" + espacios(15 + e) + "Gs. 20.000",
                  "(incluye propina)" + espacios(5 + e) + "Gs. 10.000",
                  regla,
                  "TOTAL" + espacios(16 + e) + "Gs. 220.000",
                  regla,
                  espacios(8 + e / 2) + "SIN VALOR FISCAL" + espacios(8 + e / 2),
                  espacios(2 + e / 2) + "\u00A1Gracias por su preferencia!" + espacios(2 + e / 2),
              }))
        << ancho;
    EXPECT_EQ(estilos(*r), std::vector<int>(15, 0));
  }
  std::string texto;
  // The line break goes between lines and not after the last one.
  for (const auto& t : textos(*renderizar_cobro(json(kEjemplo), 32, false))) texto += (texto.empty() ? "" : "\n") + t;
  EXPECT_EQ(*texto_de_cobro(json(kEjemplo), 32, false), texto);
}

TEST(Cobro, ReimpresionYHoraActual) {
  const auto r = renderizar_cobro(json(R"({"id_venta": null})"), 48, true);
  ASSERT_TRUE(r) << r.error();
  // At width 48 the banner is centred in 24 columns, which leaves 13 around its 11 letters, 6 and
  // 7.
  EXPECT_EQ((*r)[0], (LineaTicket{espacios(6) + "REIMPRESION" + espacios(7), 1}));
  // The 420 are seconds, so the clock stands at 00:07 UTC on the 6th, which prints three hours
  // earlier as 21:07 on the 5th. An empty impreso_hora uses the clock just as a missing one does.
  puro::tiempo::HoraFijaDelHilo fija({{2026, 3, 6}, 7 * 60, 0});
  EXPECT_EQ((*renderizar_cobro(json("{}"), 32, false))[1].texto, "Venta #?   05/03/2026 21:07");
  EXPECT_EQ((*renderizar_cobro(json(R"({"id_venta": null, "impreso_hora": ""})"), 32, false))[1].texto,
            "Venta #None   05/03/2026 21:07");
}

TEST(Cobro, SinLineasNiPagos) {
  const auto r = renderizar_cobro(json(R"({"id_venta": 1, "impreso_hora": "h", "lineas": []})"), 32, false);
  ASSERT_TRUE(r) << r.error();
  // The two rules in a row are the one under the sale line and the one above the total; an empty
  // item list adds none of its own.
  EXPECT_EQ(textos(*r), (std::vector<std::string>{
                            espacios(4) + "*** TICKET DE COBRO ***" + espacios(5), "Venta #1   h", std::string(32, '-'),
                            std::string(32, '-'), "TOTAL" + espacios(22) + "Gs. 0", std::string(32, '-'),
                            espacios(8) + "SIN VALOR FISCAL" + espacios(8),
                            espacios(2) + "\u00A1Gracias por su preferencia!" + espacios(2)}));
}

TEST(Cobro, TotalEsLaSumaCompensadaDeLosPagos) {
  // In the second case a plain sum from left to right would lose the 0.75 next to 1e16 and end at
  // 0, while the compensated sum keeps it and rounds to 1. In the third, true counts as 1 and a
  // missing amount as 0. The fourth goes past 64 bits and must stay exact.
  const struct {
    const char* pagos;
    const char* total;
  } casos[] = {
      {R"([{"monto": 0.1}, {"monto": 0.2}, {"monto": 0.3}])", "Gs. 1"},
      {R"([{"monto": 0.75}, {"monto": 1e16}, {"monto": -1e16}])", "Gs. 1"},
      {R"([{"monto": true}, {"metodo_pago": "x"}, {"monto": 2}])", "Gs. 3"},
      {R"([{"monto": 18446744073709551615}, {"monto": 1}])", "Gs. 18.446.744.073.709.551.616"},
  };
  for (const auto& c : casos) {
    const auto r = renderizar_cobro(json(std::string(R"({"impreso_hora": "h", "pagos": )") + c.pagos + "}"), 32, false);
    ASSERT_TRUE(r) << c.pagos;
    // The total is fourth from the end, before a rule and the two footer lines.
    const std::string total = (*r)[r->size() - 4].texto;
    EXPECT_EQ(total.substr(total.rfind("Gs. ")), c.total) << c.pagos;
  }
}

TEST(Cobro, ItemLargoSeEnvuelve) {
  const auto r = renderizar_cobro(
      json(R"({"impreso_hora": "h", "lineas": [{"producto": "Milanesa napolitana con papas fritas", "cantidad": 2, "importe": 45000}]})"),
      32, false);
  ASSERT_TRUE(r) << r.error();
  // With "papas" the line would need 33 columns, so it breaks before that word. The rest is
  // indented by 4, the width of "2 x ", and carries the amount.
  EXPECT_EQ((*r)[3].texto, "2 x Milanesa napolitana con");
  EXPECT_EQ((*r)[4].texto, "    papas fritas" + espacios(6) + "Gs. 45.000");
}

// The first document has two faults, and the one in pagos must win. An amount given as text is
// refused and not converted, and a null amount is an error where a missing one is 0.
TEST(Cobro, Errores) {
  const struct {
    const char* documento;
    ErrorRenderizado error;
  } casos[] = {
      {R"({"pagos": {"a": 1}, "lineas": 5})", {"TypeError", "'dict' object is not iterable"}},
      {R"({"pagos": [1]})", {"AttributeError", "'int' object has no attribute 'get'"}},
      {R"({"lineas": "x"})", {"TypeError", "'str' object is not iterable"}},
      {R"({"lineas": [{"cantidad": "2"}]})", {"TypeError", "cantidad no numérica: 2"}},
      {R"({"lineas": [{"importe": null}]})", {"TypeError", "unsupported format string passed to NoneType.__format__"}},
      {R"({"pagos": [{"monto": "1000"}]})", {"ValueError", "unsupported format string passed to str.__format__"}},
      {R"({"pagos": [{"monto": null}]})", {"TypeError", "unsupported format string passed to NoneType.__format__"}},
      {R"({"propina": [1]})", {"TypeError", "unsupported format string passed to list.__format__"}},
  };
  for (const auto& c : casos) {
    auto r = renderizar_cobro(json(c.documento), 32, false);
    ASSERT_FALSE(r) << c.documento;
    EXPECT_EQ(r.error(), c.error) << c.documento;
    EXPECT_EQ(texto_de_cobro(json(c.documento), 32, false).error(), c.error);
  }
}

}  // namespace
}  // namespace transversal::impresora
