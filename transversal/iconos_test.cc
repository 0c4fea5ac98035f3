/*
 * These tests pin the icon table, the name lookup, the markup of one icon, the sprite and the HTML
 * escaping to literal expected texts. The list kNombres is a second copy of the set, kept apart
 * from the table under test: the table test compares both, and the lookup test takes its accepted
 * names from it, so adding or removing an icon means editing it too. Two small text scanners
 * support the table and sprite tests; they know just the markup shapes used here and are no
 * general XML parsers.
 */
#include "transversal/iconos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace transversal::iconos {
namespace {

// The order counts, because the list is compared element by element with nombres(). A name that is
// a prefix of another comes first, as with flecha-diagonal and flecha-diagonal-abajo.
const std::vector<std::string_view> kNombres = {
    "agregar", "aji", "alerta", "bolsa", "borrar", "buscar", "calendario", "campana", "candado", "carrito",
    "cerrar", "chevron-abajo", "chevron-arriba", "chevron-derecha", "cocinero", "comentario", "computadora",
    "corazon", "cubiertos", "deshacer", "destello", "devolver", "ensalada", "escoba", "etiqueta",
    "flecha-derecha", "flecha-diagonal", "flecha-diagonal-abajo", "flecha-izquierda", "foto", "fuego",
    "grafico", "hamburguesa", "hoja", "idea", "jarra", "lapiz", "llave", "luna", "mano", "mas", "mesa",
    "papas-fritas", "papelera", "persona", "pizza", "plato", "portapapeles", "pregunta", "prohibido", "punto",
    "qr", "recargar", "recibo", "reloj", "salero", "sarten", "secciones", "sin-trigo", "sol", "sonrisa",
    "tarjeta", "tendencia-baja", "torta", "ubicacion", "usb", "vaso", "visto", "zanahoria"};

// Only circle, rect and path elements with quoted attributes, each closed on
// itself.
bool bien_formado(std::string_view s) {
  // Without this an empty drawing would pass, since the loop below would have nothing to refuse.
  if (s.empty()) return false;
  while (!s.empty()) {
    // An element left open runs on to the next element's end mark. For `<circle r="1"><path
    // d="x"/>` the piece cut out still holds `><` after its tag is removed, and the angle bracket
    // check refuses it.
    std::size_t fin = s.find("/>");
    if (fin == std::string_view::npos) return false;
    std::string_view e = s.substr(0, fin);
    s.remove_prefix(fin + 2);
    bool conocido = false;
    // The space after the tag name belongs to the match, so a longer tag that merely starts with
    // the same letters is not taken for a known one.
    for (std::string_view t : {"<circle ", "<rect ", "<path "}) {
      if (e.substr(0, t.size()) == t) {
        e.remove_prefix(t.size());
        conocido = true;
      }
    }
    if (!conocido || e.find_first_of("<>") != std::string_view::npos) return false;
    while (!e.empty()) {
      std::size_t igual = e.find("=\"");
      // A missing `="` is handed on as npos, so the single test below covers both a missing value
      // and an unclosed one. In `cx="12" cy="12"` igual is 2 and cierre is 6, and seven characters
      // are dropped.
      std::size_t cierre = igual == std::string_view::npos ? igual : e.find('"', igual + 2);
      if (cierre == std::string_view::npos || e.substr(0, igual).find_first_not_of("abcdefghijklmnopqrstuvwxyz-") !=
                                                   std::string_view::npos) {
        return false;
      }
      e.remove_prefix(cierre + 1);
      // One separating space is dropped; a second one would count as part of the next attribute
      // name and fail the letter check.
      if (!e.empty() && e[0] == ' ') e.remove_prefix(1);
    }
  }
  return true;
}

// Returns the symbol names in the order they appear, without the `i-` prefix, which is part of the
// search mark.
std::vector<std::string> ids_de_simbolos(const std::string& sprite) {
  std::vector<std::string> ids;
  const std::string marca = "<symbol id=\"i-";
  for (std::size_t k = sprite.find(marca); k != std::string::npos; k = sprite.find(marca, k + 1)) {
    std::size_t desde = k + marca.size();
    ids.push_back(sprite.substr(desde, sprite.find('"', desde) - desde));
  }
  return ids;
}

TEST(Iconos, LaTablaTieneLosNombresEnOrdenYDibujosBienFormados) {
  auto n = nombres();
  // This has to stop the test on a mismatch, because the next loop indexes n up to the size of the
  // table.
  ASSERT_EQ(std::vector<std::string_view>(n.begin(), n.end()), kNombres);
  // The names the catalogue checks against are the names drawn.
  for (std::size_t k = 0; k < ICONOS.size(); ++k) EXPECT_EQ(ICONOS[k].nombre, n[k]) << k;
  for (const Icono& i : ICONOS) {
    EXPECT_TRUE(bien_formado(i.relleno)) << i.nombre;
    EXPECT_TRUE(bien_formado(i.contorno)) << i.nombre;
  }
  // The checker is tested as well: a version that accepted everything would make the checks above
  // worthless.
  EXPECT_FALSE(bien_formado(R"(<circle r="1"><path d="x"/>)"));
  // Positions 67 and 7 are visto and campana, so an icon inserted before them shifts these
  // indices.
  EXPECT_EQ(ICONOS[67].relleno, R"(<circle cx="12" cy="12" r="9"/>)");
  EXPECT_EQ(ICONOS[67].contorno, R"(<circle cx="12" cy="12" r="9"/><path d="m7.8 12.4 2.9 2.9 5.6-6"/>)");
  EXPECT_EQ(ICONOS[7].contorno, R"(<path d="M5 17v-6a7 7 0 0 1 14 0v6M3 17h18M10 21h4M12 2v2"/>)");
  EXPECT_EQ(DIBUJO_FALTANTE.size(), 279u);
}

TEST(Iconos, ExisteIcono) {
  for (std::string_view n : kNombres) EXPECT_TRUE(existe_icono(n)) << n;
  // Near misses: other case, spaces or a line break around a name, and "chevron", which is only
  // the beginning of three names.
  for (std::string_view n : {"", "Visto", " visto", "visto ", "emoji", "chevron", "visto\n"}) {
    EXPECT_FALSE(existe_icono(n)) << n;
  }
}

TEST(Iconos, SvgIcono) {
  struct Caso {
    std::string_view nombre;
    std::optional<std::string_view> clase, etiqueta;
    std::string esperado;
  };
  // The missing-icon mark is drawn in place, so its expected text ends with the drawing itself and
  // has no `use` element.
  const std::string faltante = std::string(DIBUJO_FALTANTE) + "</svg>";
  // The cases also fix the order of the attributes and put the caller's class between "ico" and
  // "ico-faltante". Class, label and an unknown name each appear once with all five special
  // characters.
  for (const Caso& c : std::initializer_list<Caso>{
           {"visto", "w-5 h-5", std::nullopt,
            R"(<svg class="ico w-5 h-5" viewBox="0 0 24 24" aria-hidden="true" focusable="false"><use href="#i-visto"></use></svg>)"},
           {"campana", std::nullopt, "Llamar al mozo",
            R"(<svg class="ico" viewBox="0 0 24 24" role="img" aria-label="Llamar al mozo" focusable="false"><use href="#i-campana"></use></svg>)"},
           {"visto", "", "",
            R"(<svg class="ico" viewBox="0 0 24 24" aria-hidden="true" focusable="false"><use href="#i-visto"></use></svg>)"},
           {"visto", R"(a"b'c<d>&)", R"(x"'<>&)",
            R"(<svg class="ico a&quot;b&#x27;c&lt;d&gt;&amp;" viewBox="0 0 24 24" role="img" aria-label="x&quot;&#x27;&lt;&gt;&amp;" focusable="false"><use href="#i-visto"></use></svg>)"},
           {"Visto", std::nullopt, std::nullopt,
            R"(<svg class="ico ico-faltante" data-ico-faltante="Visto" viewBox="0 0 24 24" aria-hidden="true" focusable="false">)" +
                faltante},
           {R"(<e"m'o>&)", "k", "L",
            R"(<svg class="ico k ico-faltante" data-ico-faltante="&lt;e&quot;m&#x27;o&gt;&amp;" viewBox="0 0 24 24" role="img" aria-label="L" focusable="false">)" +
                faltante},
       }) {
    EXPECT_EQ(svg_icono(c.nombre, c.clase, c.etiqueta), c.esperado) << c.nombre;
  }
}

TEST(Iconos, Sprite) {
  std::string s = sprite();
  // Searching backwards from position 0 can match just at the start, so this is a prefix test. The
  // raw string needs its own delimiter x because the text contains `)"`, which would end a plain
  // one.
  EXPECT_EQ(s.rfind(R"x(<svg xmlns="http://www.w3.org/2000/svg" aria-hidden="true" focusable="false" width="0" height="0" style="position:absolute;width:0;height:0;overflow:hidden"><defs><symbol id="i-agregar" viewBox="0 0 24 24"><g class="ico-relleno" fill="currentColor" fill-opacity=".2" stroke="none" style="fill:var(--ico-relleno,currentColor);fill-opacity:var(--ico-opacidad,.2)"><circle cx="12" cy="12" r="9"/></g><g class="ico-contorno" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">)x", 0),
            0u);
  EXPECT_TRUE(s.ends_with("</g></symbol></defs></svg>"));
  std::vector<std::string> ids = ids_de_simbolos(s);
  ASSERT_EQ(ids.size(), 69u);
  EXPECT_EQ(ids.front(), "agregar");
  EXPECT_EQ(ids.back(), "zanahoria");
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

TEST(Iconos, EscaparHtml) {
  // The ampersands that the replacements bring in must not be escaped a second time.
  EXPECT_EQ(escapar_html(R"(a&b<c>d"e'f/g)"), "a&amp;b&lt;c&gt;d&quot;e&#x27;f/g");
  EXPECT_EQ(escapar_html("ñandú"), "ñandú");
  EXPECT_EQ(escapar_html(""), "");
}

}  // namespace
}  // namespace transversal::iconos
