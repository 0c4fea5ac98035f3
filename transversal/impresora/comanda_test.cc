/*
 * Checks the comanda ticket line by line: layout, styles, printer bytes, grouping by diner, tags,
 * notes and errors. The helpers write small JSON documents and render them with defaults, so a
 * test spells out just what it varies. Expected rows count their spaces exactly, which pins the
 * centring and margin arithmetic. Fixed indexes into the result rely on the order title, order
 * line, rule, groups, rule, with banner lines in front when present.
 */
#include "transversal/impresora/comanda.h"

#include <gtest/gtest.h>

#include "transversal/impresora/apoyo_pruebas.h"
#include "transversal/impresora/escpos.h"

namespace transversal::impresora {
namespace {

using pruebas::espacios;
using pruebas::estilos;
using pruebas::json;
using pruebas::textos;

const ValorJson kCocina = ValorJson::Texto("Cocina");

// The product is pasted raw into the JSON, so a line break must arrive as backslash and n. extra
// must start with its own comma, as it lands just before the closing brace. The quantity 1000 with
// "unidad" prints as "1 x".
std::string linea(const char* producto, const char* extra = "") {
  return std::string(R"({"producto": ")") + producto + R"(", "cantidad_base": 1000, "vendido_por": "unidad")" + extra + "}";
}

// A null titulo stands for a missing printer name, while the default is "Cocina"; by default there
// is no number and no reprint, on 32 columns.
Res<std::vector<LineaTicket>> comanda(const std::string& documento, const ValorJson* titulo = &kCocina,
                                      const ValorJson* numero = nullptr, bool reimpresion = false, int ancho = 32) {
  return renderizar_comanda(json(documento), titulo, ancho, numero, reimpresion);
}

TEST(Comanda, EjemploDeCocinaYSusBytes) {
  const ValorJson siete = ValorJson::Entero(7);
  const std::string doc = R"({"mesa": 5, "id_pedido": 120, "lineas": [)" +
                          linea("Milanesa", R"(, "modo_preparacion": "llevar")") + "]}";
  const auto r = comanda(doc, &kCocina, &siete);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(textos(*r), (std::vector<std::string>{
                            espacios(3) + "COMANDA 7" + espacios(4),
                            espacios(9) + "*** COCINA ***" + espacios(9),
                            "Mesa: 5   Pedido #120",
                            std::string(32, '-'),
                            "Sin asignar:",
                            "   1 x Milanesa" + espacios(6) + "PARA LLEVAR",
                            std::string(32, '-'),
                        }));
  // Style 1 is the banner and style 2 the item; the title, diner label, order line and rules stay
  // at 0.
  EXPECT_EQ(estilos(*r), (std::vector<int>{1, 0, 0, 0, 0, 2, 0}));
  const std::string b = codificar_escpos(*r, nullptr);
  // The seven lines hold 177 characters and 7 line ends. With 5 opening and 6 closing bytes that
  // leaves 12, which matches four three-byte size commands for the style changes 1, 0, 2, 0.
  EXPECT_EQ(b.size(), 207u);
  EXPECT_EQ(b.substr(0, 8), std::string("\x1B@\x1Bt\x02\x1D!\x11"));
  // The length is given because the cut command ends in a zero byte, where a plain C string would
  // stop. The literal is split before "d", which is a hex digit and would otherwise be read as
  // part of the escape.
  EXPECT_EQ(b.substr(b.size() - 6), std::string("\x1B" "d\x04\x1DV\x00", 6));
  // The separator goes between lines, so the expected preview has no line break at its end.
  EXPECT_EQ(*vista_previa_comanda(json(doc), &kCocina, 32, &siete, false), [&] {
    std::string s;
    for (const auto& t : textos(*r)) s += (s.empty() ? "" : "\n") + t;
    return s;
  }());
}

TEST(Comanda, BannerYTitulo) {
  const ValorJson cero = ValorJson::Entero(0), nulo = ValorJson::Null(), vacio = ValorJson::Texto("");
  const ValorJson interno = ValorJson::Texto("Stra\u00DFe bar");
  // Needs a successful result with at least n lines; "{}" gives four even without a banner.
  auto primeras = [](const Res<std::vector<LineaTicket>>& r, size_t n) {
    std::vector<LineaTicket> v(r->begin(), r->begin() + static_cast<ptrdiff_t>(n));
    return v;
  };
  // "REIMPRESION" takes 11 of the 16 columns; of the 5 left over, the odd one goes to the right.
  EXPECT_EQ(primeras(comanda("{}", &kCocina, nullptr, true), 2),
            (std::vector<LineaTicket>{{espacios(2) + "REIMPRESION" + espacios(3), 1},
                                      {espacios(9) + "*** COCINA ***" + espacios(9), 0}}));
  // Zero is falsy, yet it is a number given and must print, below the reprint line.
  EXPECT_EQ(primeras(comanda("{}", &kCocina, &cero, true), 2)[1], (LineaTicket{espacios(3) + "COMANDA 0" + espacios(4), 1}));
  // A null number adds no banner, so the title comes first.
  EXPECT_EQ(comanda("{}", &kCocina, &nulo, false)->front().texto, espacios(9) + "*** COCINA ***" + espacios(9));
  EXPECT_EQ(comanda("{}", &vacio)->front().texto, espacios(5) + "*** COMANDA COCINA ***" + espacios(5));
  EXPECT_EQ(comanda("{}", nullptr)->front().texto, espacios(5) + "*** COMANDA COCINA ***" + espacios(5));
  // The sharp s becomes "SS", so the name grows from 10 to 11 letters. Centring must use the
  // upper-cased text: 19 characters leave 13, split 6 and 7.
  EXPECT_EQ(comanda("{}", &interno)->front().texto, espacios(6) + "*** STRASSE BAR ***" + espacios(7));
  const ValorJson siete = ValorJson::Entero(7);
  EXPECT_EQ(comanda("{}", &siete).error(), (ErrorRenderizado{"AttributeError", "'int' object has no attribute 'upper'"}));
  // 48 columns: the banner is centred in 24.
  EXPECT_EQ(comanda("{}", &kCocina, &siete, false, 48)->front().texto, espacios(7) + "COMANDA 7" + espacios(8));
}

TEST(Comanda, LineaDelPedido) {
  const struct {
    const char* documento;
    const char* linea;
  } casos[] = {
      {"{}", "Mesa: ?   Pedido #?"},
      {R"({"mesa": null, "id_pedido": 3})", "Mesa: None   Pedido #3"},
      {R"({"mesa": 5, "cabecera": "PedidosYa #12", "id_pedido": 3})", "PedidosYa #12   Pedido #3"},
      {R"({"mesa": 5, "cabecera": ""})", "   Pedido #?"},
      {R"({"mesa": 5, "cabecera": null})", "Mesa: 5   Pedido #?"},
  };
  // Without a banner, index 0 is the title and index 1 the order line. The cases separate a
  // missing mesa ("?") from a null one ("None"), and an empty cabecera, which is kept, from a null
  // one, which is not.
  for (const auto& c : casos) EXPECT_EQ((*comanda(c.documento))[1].texto, c.linea) << c.documento;
  // An empty list is valid and leaves the two rules next to each other.
  EXPECT_EQ(textos(*comanda(R"({"lineas": []})")),
            (std::vector<std::string>{espacios(9) + "*** COCINA ***" + espacios(9), "Mesa: ?   Pedido #?",
                                      std::string(32, '-'), std::string(32, '-')}));
}

TEST(Comanda, GruposPorComensalEnOrdenDeAparicion) {
  // A2 comes after B1 here but must print under Ana. S1, S2, S3 and U1 reach "Sin asignar" by
  // null, empty, missing and literal name.
  const std::string doc = R"({"lineas": [)" + linea("A1", R"(, "comensal": "Ana")") + "," +
                          linea("B1", R"(, "comensal": "Beto")") + "," + linea("A2", R"(, "comensal": "Ana")") + "," +
                          linea("S1", R"(, "comensal": null)") + "," + linea("S2", R"(, "comensal": "")") + "," +
                          linea("S3") + "," + linea("U1", R"(, "comensal": "Sin asignar")") + "]}";
  const auto r = comanda(doc);
  ASSERT_TRUE(r) << r.error();
  const auto t = textos(*r);
  // Drops the title, order line and first rule in front and the closing rule behind.
  EXPECT_EQ(std::vector<std::string>(t.begin() + 3, t.end() - 1),
            (std::vector<std::string>{"Ana:", "   1 x A1", "   1 x A2", "Beto:", "   1 x B1", "Sin asignar:",
                                      "   1 x S1", "   1 x S2", "   1 x S3", "   1 x U1"}));
  // Values equal in Python's sense share a group; one that is not text fails.
  const std::string numeros = R"({"lineas": [)" + linea("x", R"(, "comensal": 1)") + "," +
                              linea("y", R"(, "comensal": 1.0)") + "]}";
  EXPECT_EQ(comanda(numeros).error(),
            (ErrorRenderizado{"TypeError", "can only concatenate str (not \"int\") to str"}));
}

TEST(Comanda, EtiquetasNotasYSaltos) {
  // Covers a tag that fits, an item too wide for one, a tag value in the wrong case, a line break
  // inside a product and a weight: 1500000 in kg prints "1,5 kg". The note 5 is printed though not
  // a text; "" and null print nothing.
  const std::string doc =
      R"({"lineas": [)" + linea("Pizza", R"(, "modo_preparacion": "local", "notas": "sin sal")") + "," +
      linea("Empanada de carne cortada a cuchillo", R"(, "modo_preparacion": "llevar", "notas": 5)") + "," +
      linea("Agua\\nsin gas", R"(, "modo_preparacion": "LLEVAR", "notas": "")") + "," +
      R"({"producto": "Asado", "cantidad_base": 1500000, "vendido_por": "kg", "notas": null}]})";
  const auto r = comanda(doc);
  ASSERT_TRUE(r) << r.error();
  // Skips the title, order line, rule and the "Sin asignar:" label.
  std::vector<LineaTicket> cuerpo(r->begin() + 4, r->end() - 1);
  EXPECT_EQ(cuerpo, (std::vector<LineaTicket>{
                        {"   1 x Pizza" + espacios(10) + "COMER AQUI", 2},
                        {"       -> sin sal", 0},
                        {"   1 x Empanada de carne cortada a cuchillo", 2},
                        {espacios(21) + "PARA LLEVAR", 2},
                        {"       -> 5", 0},
                        {"   1 x Agua", 2},
                        {"sin gas", 2},
                        {"  1,5 kg Asado", 2},
                    }));
  // A tag that would touch the item goes on its own line.
  const auto justo = comanda(R"({"lineas": [)" + linea("Milanesaxxxxxx", R"(, "modo_preparacion": "llevar")") + "]}");
  // The item has 21 characters and the tag 11, exactly 32 with no space between. The tag is then
  // right-aligned after 21 spaces, in the item's style.
  EXPECT_EQ((*justo)[4].texto, "   1 x Milanesaxxxxxx");
  EXPECT_EQ((*justo)[5], (LineaTicket{espacios(21) + "PARA LLEVAR", 2}));
}

// Pins both the Python error kind and its message. A lineas that is present but null fails, unlike
// a missing one, and a valid line ahead of the 3 does not hide the wrong element.
TEST(Comanda, Errores) {
  const struct {
    std::string documento;
    ErrorRenderizado error;
  } casos[] = {
      {R"({"lineas": {"a": 1}})", {"TypeError", "'dict' object is not iterable"}},
      {R"({"lineas": "x"})", {"TypeError", "'str' object is not iterable"}},
      {R"({"lineas": null})", {"TypeError", "'NoneType' object is not iterable"}},
      {R"({"lineas": [)" + linea("a") + R"(, 3]})", {"AttributeError", "'int' object has no attribute 'get'"}},
      {R"({"lineas": [{"cantidad_base": 1000, "vendido_por": "unidad"}]})", {"KeyError", "'producto'"}},
      {R"({"lineas": [{"producto": "x", "cantidad_base": 1000}]})", {"KeyError", "'vendido_por'"}},
      {R"({"lineas": [{"producto": "x", "cantidad_base": 1.5, "vendido_por": "kg"}]})",
       {"ValueError", "cantidad_base no entera: 1.5"}},
      {R"({"lineas": [)" + linea("a", R"(, "comensal": ["Ana"])") + "]}",
       {"TypeError", "can only concatenate str (not \"list\") to str"}},
  };
  for (const auto& c : casos) EXPECT_EQ(comanda(c.documento).error(), c.error) << c.documento;
}

}  // namespace
}  // namespace transversal::impresora
