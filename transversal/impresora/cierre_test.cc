/*
 * Compares the closing print with whole expected line lists, in both paper widths, in the short
 * form and for an empty document, and then checks single header variants and errors. Documents are
 * written as JSON text and go through the same reader each time. The expected amounts of the cash
 * count are shared by the full and the short form.
 */
#include "transversal/impresora/cierre.h"

#include <gtest/gtest.h>

#include "transversal/impresora/apoyo_pruebas.h"

namespace transversal::impresora {
namespace {

using pruebas::espacios;
using pruebas::json;
using pruebas::textos;

// The first three keys are not printed and must do no harm. The responsible cashier is Ana but
// Luis closed, so the expected output shows that the closer's name wins.
const char* kEjemplo = R"({
  "version_formato": 3, "impreso_hora": "x", "medios": [1],
  "encabezado": {"turno": 12, "cierre": "2026-03-05 23:10:00", "cajero_responsable": "Ana",
                 "abrio": {"usuario": "Ana"}, "cerro": {"usuario": "Luis"}},
  "ventas": {"netas": 1500000, "propinas": 50000, "total_cobrado": 1550000},
  "arqueo": {"esperado": 800000, "contado": 795000, "diferencia": -5000}})";

// Here e is the number of columns beyond 32, all of which go between label and amount. At 32
// columns "Esperado" takes 8, the gap 13 and the amount 11.
std::vector<std::string> arqueo(size_t e) {
  return {"Esperado" + espacios(13 + e) + "Gs. 800.000", "Contado" + espacios(14 + e) + "Gs. 795.000",
          "Diferencia" + espacios(12 + e) + "Gs. -5.000"};
}

TEST(Cierre, EjemploEnLosDosAnchos) {
  for (int ancho : {32, 48}) {
    const size_t e = static_cast<size_t>(ancho - 32);
    // This local text hides the function regla inside the loop.
    const std::string regla(static_cast<size_t>(ancho), '-');
    // The title has 23 characters, so 9 columns are left at width 32, split 4 and 5 with the odd
    // one on the right; at width 48 each side gains 8.
    std::vector<std::string> esperado = {
        espacios(4 + e / 2) + "*** CIERRE DE TURNO ***" + espacios(5 + e / 2),
        "Turno #12   05/03/2026 20:10",
        "Cajero responsable: Luis",
        "Abrio: Ana",
        "Cerro y conto: Luis",
        regla,
        "Ventas netas" + espacios(7 + e) + "Gs. 1.500.000",
        "Propinas" + espacios(14 + e) + "Gs. 50.000",
        "Total cobrado" + espacios(6 + e) + "Gs. 1.550.000",
        regla,
    };
    for (const auto& l : arqueo(e)) esperado.push_back(l);
    const auto r = renderizar_cierre(json(kEjemplo), ancho, false);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(textos(*r), esperado) << ancho;
  }
}

TEST(Cierre, DetalleOculto) {
  // The short form reads neither encabezado nor ventas, even when they are
  // not objects.
  ValorJson doc = json(kEjemplo);
  doc.poner("detalle_oculto", ValorJson::Bool(true));
  doc.poner("encabezado", ValorJson::Lista({ValorJson::Entero(1)}));
  doc.poner("ventas", ValorJson::Texto("x"));
  const auto r = renderizar_cierre(doc, 32, true);
  ASSERT_TRUE(r) << r.error();
  // The banner is centred in half the columns: 16 less its 11 letters leaves 2 and 3. The note is
  // longer than 32 characters and still stays one line.
  std::vector<LineaTicket> esperado = {{espacios(2) + "REIMPRESION" + espacios(3), 1},
                                       {espacios(4) + "*** CIERRE DE TURNO ***" + espacios(5), 0},
                                       {"(detalle oculto por configuracion del local)", 0},
                                       {std::string(32, '-'), 0}};
  for (const auto& l : arqueo(0)) esperado.push_back({l, 0});
  EXPECT_EQ(*r, esperado);
  // An empty list is falsy but still no object, so it is an error and not an empty cash count.
  doc.poner("arqueo", ValorJson::Lista());
  EXPECT_EQ(renderizar_cierre(doc, 32, false).error(),
            (ErrorRenderizado{"AttributeError", "'list' object has no attribute 'get'"}));
}

TEST(Cierre, DocumentoVacioYPersonas) {
  const auto vacio = renderizar_cierre(json("{}"), 32, false);
  ASSERT_TRUE(vacio);
  // Missing sections count as empty objects. The three spaces after the shift number stay although
  // no time follows them.
  EXPECT_EQ(textos(*vacio),
            (std::vector<std::string>{espacios(4) + "*** CIERRE DE TURNO ***" + espacios(5), "Turno #?   ", "Cajero: ?",
                                      std::string(32, '-'), "Ventas netas" + espacios(15) + "Gs. 0",
                                      "Propinas" + espacios(19) + "Gs. 0", "Total cobrado" + espacios(14) + "Gs. 0",
                                      std::string(32, '-'), "Esperado" + espacios(19) + "Gs. 0",
                                      "Contado" + espacios(20) + "Gs. 0", "Diferencia" + espacios(17) + "Gs. 0"}));
  // Each header is put into a document without other sections. A null shift number prints "None"
  // where a missing one prints "?", and a cerro that is plain text or null leads to the single
  // cashier line. The stored 02:30 on the 27th prints as 23:30 on the 26th, so the date has to
  // move along with the hour.
  const struct {
    const char* encabezado;
    std::vector<std::string> lineas;  // from the shift line on, up to the rule
  } casos[] = {
      {R"({"turno": null, "cerro": {"usuario": null}})",
       {"Turno #None   ", "Cajero responsable: ?", "Abrio: ?", "Cerro y conto: ?"}},
      {R"({"cerro": {"usuario": "Luis"}, "abrio": "Ana"})",
       {"Turno #?   ", "Cajero responsable: Luis", "Abrio: ?", "Cerro y conto: Luis"}},
      {R"({"cierre": "", "cerro": "Luis", "cajero_responsable": "Ana"})", {"Turno #?   ", "Cajero: Ana"}},
      {R"({"cerro": null, "cajero_responsable": 7})", {"Turno #?   ", "Cajero: 7"}},
      // The stored UTC closing time is printed in Paraguay time, as the
      // receipts print theirs; what is not a time stamp, as it is.
      {R"({"turno": 1, "cierre": "2026-12-27 10:08:23"})", {"Turno #1   27/12/2026 07:08"}},
      {R"({"turno": 1, "cierre": "2026-12-27T02:30:00.5"})", {"Turno #1   26/12/2026 23:30"}},
      {R"({"turno": 1, "cierre": "ayer"})", {"Turno #1   ayer"}},
      {R"({"turno": 1, "cierre": 20261227})", {"Turno #1   20261227"}},
  };
  for (const auto& c : casos) {
    const auto r = renderizar_cierre(json(std::string(R"({"encabezado": )") + c.encabezado + "}"), 32, false);
    ASSERT_TRUE(r) << c.encabezado;
    const auto t = textos(*r);
    EXPECT_EQ(std::vector<std::string>(t.begin() + 1, t.begin() + 1 + static_cast<ptrdiff_t>(c.lineas.size())), c.lineas)
        << c.encabezado;
  }
  // A user of 0 is falsy and gives the default, while 5 is written as text.
  EXPECT_EQ(usuario_de(json(R"({"usuario": 0})"), "?"), "?");
  EXPECT_EQ(usuario_de(json(R"({"usuario": 5})"), "?"), "5");
}

// Several documents hold two faults, and the expected error tells which is met first: arqueo
// before encabezado, encabezado before ventas, and the sales figures before the counted amounts.
// In the fourth case netas is reported although propinas is written first in the JSON.
TEST(Cierre, ErroresEnSuOrden) {
  const struct {
    const char* documento;
    ErrorRenderizado error;
  } casos[] = {
      {R"({"arqueo": null, "encabezado": 1})", {"AttributeError", "'NoneType' object has no attribute 'get'"}},
      {R"({"encabezado": 1, "ventas": 2})", {"AttributeError", "'int' object has no attribute 'get'"}},
      {R"({"ventas": "x"})", {"AttributeError", "'str' object has no attribute 'get'"}},
      {R"({"ventas": {"propinas": [], "netas": "1"}})", {"ValueError", "unsupported format string passed to str.__format__"}},
      {R"({"ventas": {"total_cobrado": {}}, "arqueo": {"esperado": null}})",
       {"TypeError", "unsupported format string passed to dict.__format__"}},
      {R"({"arqueo": {"contado": null}})", {"TypeError", "unsupported format string passed to NoneType.__format__"}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(renderizar_cierre(json(c.documento), 32, false).error(), c.error) << c.documento;
    // The text form must hand on the same error as the line form.
    EXPECT_EQ(texto_de_cierre(json(c.documento), 32, false).error(), c.error) << c.documento;
  }
  // The two missing amounts count as 0, so the error comes from the third.
  EXPECT_EQ(lineas_de_arqueo(json(R"({"diferencia": "1"})"), 32).error().excepcion, "ValueError");
}

}  // namespace
}  // namespace transversal::impresora
