/*
 * Tests the template layer from the bottom up: reading a template by name, patching its text,
 * formatting values, the functions and filter offered to templates, and whole environments. Most
 * environment tests use a small in-memory tree that counts lookups, which shows what is cached and
 * which names are refused before the tree is asked. Others read the built-in resources and compare
 * them with their raw or patched bytes. Expected texts are written out in full, so a change of one
 * byte in the output fails a test.
 */
#include "servidor/plantillas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "servidor/recursos.h"
#include "transversal/iconos.h"

namespace servidor::plantillas {
namespace {

using jinja::TipoError;
using jinja::Valor;

// A template tree of our own that counts its lookups.
struct Arbol {
  std::map<std::string, std::string, std::less<>> archivos;
  // Shared, so that lookups made through the lambda's copy are still visible to the test through
  // its own Arbol.
  std::shared_ptr<std::map<std::string, int, std::less<>>> consultas = std::make_shared<std::map<std::string, int, std::less<>>>();

  // The lambda takes its own copy of the files. A source made from a temporary Arbol therefore
  // keeps working after the Arbol is gone.
  Fuente fuente(std::span<const Parche> parches = {}) const {
    auto a = archivos;
    auto c = consultas;
    return Fuente{[a, c](std::string_view n) -> std::optional<std::string_view> {
                    ++(*c)[std::string(n)];
                    auto it = a.find(n);
                    if (it == a.end()) return std::nullopt;
                    // The copy lives as long as the lambda, like the compiled-in tree.
                    return std::string_view(it->second);
                  },
                  parches};
  }
};

// Folds the three outcomes into one string, so a table can list them side by side: the text
// itself, "no encontrada" for a missing or refused name, and "error: ..." for a failed read.
std::string texto_de(const jinja::Resultado<std::optional<std::string>>& r) {
  if (!r.ok()) return "error: " + r.error().texto();
  return r->has_value() ? **r : "no encontrada";
}

// The tree really holds "./base.html" and "a\b.html", so finding nothing under them proves that
// the name was refused and not merely absent. A file that is not valid UTF-8 has two outcomes:
// under acceso/ it counts as not found, elsewhere it is a read error.
TEST(LeerPlantilla, NombresAceptadosYRechazados) {
  Arbol arbol{{{"base.html", "B"},
               {"sub/x.html", "X"},
               {"acceso/01-proteger.html", "P"},
               {"acceso/malo.html", "\xff"},
               {"malo.html", "a\xc3"},
               {"a\\b.html", "no"},
               {"./base.html", "no"}}};
  auto f = arbol.fuente();
  struct Caso {
    std::string_view nombre, esperado;
  };
  for (const Caso& c : std::initializer_list<Caso>{
           {"base.html", "B"},
           {"sub/x.html", "X"},
           {"acceso/01-proteger.html", "P"},
           {"Base.html", "no encontrada"},
           {"acceso", "no encontrada"},
           {"acceso/", "no encontrada"},
           {"./base.html", "no encontrada"},
           {"a//b.html", "no encontrada"},
           {"a\\b.html", "no encontrada"},
           {"", "no encontrada"},
           {"/base.html", "no encontrada"},
           {"base.html/", "no encontrada"},
           {"../base.html", "no encontrada"},
           {"sub/../base.html", "no encontrada"},
           {"sub/./x.html", "no encontrada"},
           {"acceso/malo.html", "no encontrada"},
           {"malo.html", "error: invalid operation: no se pudo leer la plantilla"},
       }) {
    EXPECT_EQ(texto_de(leer_plantilla(f, c.nombre)), c.esperado) << c.nombre;
  }
  // Refused names never reach the tree.
  EXPECT_EQ(arbol.consultas->count("a\\b.html"), 0u);
  EXPECT_EQ(arbol.consultas->count("./base.html"), 0u);
}

// Walks every embedded template and reads it by name. Those under acceso/ must come back byte for
// byte, the others as the patch table leaves them.
TEST(LeerPlantilla, LasIncorporadasSeLeenComoEstanOParchadas) {
  for (const recursos::Recurso& r : recursos::todos()) {
    if (r.arbol != "plantillas") continue;
    auto leida = leer_plantilla(r.nombre);
    // Checked with ASSERT because the lines below dereference both the result and the optional
    // inside it.
    ASSERT_TRUE(leida.ok() && leida->has_value()) << r.nombre << ": " << texto_de(leida);
    if (r.nombre.starts_with("acceso/")) {
      EXPECT_EQ(**leida, r.bytes) << r.nombre;
    } else {
      EXPECT_EQ(**leida, *aplicar_parches(r.nombre, std::string(r.bytes))) << r.nombre;
    }
  }
  for (std::string_view n : {"Base.html", "acceso", "./base.html", "a//b.html", "a\\b.html"}) {
    EXPECT_EQ(texto_de(leer_plantilla(n)), "no encontrada") << n;
  }
}

// Patches for one name run in table order, each on the text left by the one before, and each must
// find its text exactly once. Entries for other names are passed over.
TEST(Parches, SeAplicanEnOrdenYCadaUnoCalzaUnaVez) {
  const Parche tabla[] = {
      {"p.html", "uno", "dos", "primero"},
      {"otra.html", "uno", "X", "de otra"},
      {"p.html", "dos", "tres", "sobre el anterior"},
      {"p.html", "borrar", "", "quita"},
  };
  // "uno" becomes "dos", then "dos" becomes "tres", and "borrar" is removed, which leaves two
  // spaces in a row.
  EXPECT_EQ(*aplicar_parches(tabla, "p.html", "a uno borrar b"), "a tres  b");
  // No entry names sin.html, so the repeated "uno" is no error.
  EXPECT_EQ(*aplicar_parches(tabla, "sin.html", "uno uno"), "uno uno");
  EXPECT_EQ(aplicar_parches(tabla, "p.html", "a uno b").error(),
            "el parche de kelp sobre p.html (quita) no calza: su texto aparece 0 veces");
  EXPECT_EQ(aplicar_parches(tabla, "p.html", "uno borrar borrar").error(),
            "el parche de kelp sobre p.html (quita) no calza: su texto aparece 2 veces");
  // The first patch turns the text into "dos dos", so it is the second patch that finds two
  // matches and fails.
  EXPECT_EQ(aplicar_parches(tabla, "p.html", "uno dos").error(),
            "el parche de kelp sobre p.html (sobre el anterior) no calza: su texto aparece 2 veces");
  // Occurrences are counted without overlapping, left to right.
  const Parche aa[] = {{"p.html", "aa", "b", "aa"}};
  // The match at 0 uses up two letters and the one left cannot match, so the count is 1. In "aaaa"
  // there are matches at 0 and 2, and the patch is refused.
  EXPECT_EQ(*aplicar_parches(aa, "p.html", "aaa"), "ba");
  EXPECT_FALSE(aplicar_parches(aa, "p.html", "aaaa").ok());
  EXPECT_TRUE(aplicar_parches(PARCHES_PLANTILLAS, "404.html", "x").ok());
}

// Each page is rendered three times from one environment, to show when a template is read and
// patched again. The table also names acceso/a.html, yet its text must come out unpatched.
TEST(Parches, EnElEntornoUnaVezPorPlantillaYNuncaEnAcceso) {
  const Parche tabla[] = {
      {"base.html", "[B]", "[b parchada]", "base"},
      {"mala.html", "falta", "x", "no calza"},
      {"acceso/a.html", "A", "no", "acceso"},
  };
  Arbol arbol{{{"base.html", "[B]{% block c %}{% endblock %}"},
               {"p1.html", "{% extends 'base.html' %}{% block c %}1{% include 'acceso/a.html' %}{% endblock %}"},
               {"p2.html", "{% extends 'base.html' %}{% block c %}2{% endblock %}"},
               {"acceso/a.html", "A[B]"},
               {"mala.html", "sin el texto"},
               {"usa_mala.html", "{% include 'mala.html' %}"}}};
  auto e = entorno(arbol.fuente(tabla));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(*e->renderizar("p1.html", Valor()), "[b parchada]1A[B]");
    EXPECT_EQ(*e->renderizar("p2.html", Valor()), "[b parchada]2");
    // The failure comes from an included template, and its kind and detail must reach the caller
    // of the outer page.
    auto r = e->renderizar("usa_mala.html", Valor());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().tipo, TipoError::OperacionInvalida);
    EXPECT_EQ(r.error().detalle, "el parche de kelp sobre mala.html (no calza) no calza: su texto aparece 0 veces");
  }
  // Six renders extend base.html, yet it is looked up once: a loaded template is kept and its
  // patches are not applied again.
  EXPECT_EQ((*arbol.consultas)["base.html"], 1);
  EXPECT_EQ((*arbol.consultas)["acceso/a.html"], 1);
  // A template that fails to load is not kept, so each of the three renders asks for it again.
  EXPECT_EQ((*arbol.consultas)["mala.html"], 3);
}

// The last ending decides, in any letter case. "a.html.txt" is not escaped, ".html" alone is, and
// "html" without the dot is not.
TEST(EscapePorNombre, PorLaTerminacion) {
  for (std::string_view n : {"a.html", "a.HTML", "x/a.Htm", "a.xml", "a.XHTML", ".html"}) EXPECT_TRUE(escape_por_nombre(n)) << n;
  for (std::string_view n : {"a.txt", "a.json", "a.html.txt", "html", "a.htmlx", ""}) EXPECT_FALSE(escape_por_nombre(n)) << n;
}

// Constants and floats print as Python prints them, and an undefined value prints nothing.
// Escaping covers the slash too, and a value marked as already escaped passes through unchanged. A
// list is first written in Python's repr form and then escaped, so the quotes around its strings
// become entities.
TEST(FormatearValor, NoneYBooleanosComoPython) {
  struct Caso {
    Valor v;
    bool escapar;
    std::string_view esperado;
  };
  for (const Caso& c : std::initializer_list<Caso>{
           {Valor::nada(), true, "None"},
           {Valor::de_bool(true), true, "True"},
           {Valor::de_bool(false), false, "False"},
           {Valor(), true, ""},
           {Valor::de_texto("a/<b>"), true, "a&#x2f;&lt;b&gt;"},
           {Valor::de_texto("a/<b>"), false, "a/<b>"},
           {Valor::seguro("<b>"), true, "<b>"},
           {Valor::de_entero(-3), true, "-3"},
           {Valor::de_flotante(2.0), true, "2.0"},
           {Valor::de_lista({Valor::de_texto("a"), Valor::nada()}), true, "[&#x27;a&#x27;, None]"},
       }) {
    // The leading bar shows that formatear_valor appends to the string and does not replace it.
    std::string s = "|";
    formatear_valor(c.v, c.escapar, s);
    EXPECT_EQ(s, "|" + std::string(c.esperado));
  }
}

// Builds a call's arguments, positional ones first and then the named ones.
jinja::Argumentos args(std::vector<Valor> p, std::vector<std::pair<std::string, Valor>> n = {}) {
  return jinja::Argumentos{std::move(p), std::move(n)};
}

// Covers the one endpoint that is supported, the errors for anything else, and the argument
// checks.
TEST(UrlFor, SoloStatic) {
  auto r = url_for(args({Valor::de_texto("static")}, {{"filename", Valor::de_texto("tailwind.css")}}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->texto(), "/static/tailwind.css");
  // The result is plain text, so a template that prints it still escapes it.
  EXPECT_FALSE(r->es_seguro());

  auto index = url_for(args({Valor::de_texto("index")}));
  ASSERT_FALSE(index.ok());
  EXPECT_EQ(index.error().tipo, TipoError::OperacionInvalida);
  // Just the start of the message is fixed here; what follows may change freely.
  EXPECT_TRUE(index.error().detalle.starts_with("url_for(\"index\") no está traducido: sólo 'static'"));
  // The endpoint is quoted on one line: quotes, backslashes and every
  // control character (C1 and line separators too) come out escaped.
  struct Raro {
    std::string_view endpoint, citado;
  };
  // The second literal is cut into pieces because "b" and "c" are hex digits and would otherwise
  // be read as part of the escape before them. Letters such as ñ and single quotes stay as they
  // are.
  for (const Raro& c : std::initializer_list<Raro>{
           {"a\"b\\c\n\x01", R"("a\"b\\c\n\u{1}")"},
           {"a\xc2\x85" "b\xe2\x80\xa8" "c\x7f", R"("a\u{85}b\u{2028}c\u{7f}")"},
           {"ñandú 'x'", R"("ñandú 'x'")"},
       }) {
    auto raro = url_for(args({Valor::de_texto(std::string(c.endpoint))}));
    EXPECT_EQ(raro.error().detalle, "url_for(" + std::string(c.citado) + ") no está traducido: sólo 'static'");
  }

  auto sin = url_for(args({Valor::de_texto("static")}));
  EXPECT_EQ(sin.error().tipo, TipoError::FaltaArgumento);
  EXPECT_EQ(sin.error().detalle, "missing keyword argument 'filename'");
  // An undefined file name is given all the same, as a Python function sees
  // it: its text is empty.
  auto indefinido = url_for(args({Valor::de_texto("static")}, {{"filename", Valor()}}));
  ASSERT_TRUE(indefinido.ok());
  EXPECT_EQ(indefinido->texto(), "/static/");
  // An extra named argument is refused even when its value is undefined.
  EXPECT_EQ(url_for(args({Valor::de_texto("static")}, {{"filename", Valor::de_texto("a")}, {"x", Valor()}})).error().tipo,
            TipoError::DemasiadosArgumentos);
  EXPECT_EQ(url_for(args({})).error().tipo, TipoError::FaltaArgumento);
}

// Encoding works on the bytes of the UTF-8 text, with uppercase hex: ñ gives %C3%B1. The slash
// stays, so a path keeps its folders. A percent sign is itself encoded, which means that a path
// already encoded would be encoded twice.
TEST(UrlFor, CodificarRuta) {
  EXPECT_EQ(codificar_ruta("img/caja-abierta.webp"), "img/caja-abierta.webp");
  EXPECT_EQ(codificar_ruta("a b%ñ"), "a%20b%25%C3%B1");
  EXPECT_EQ(codificar_ruta("&'()*+,;=@!$~_.-:/"), "&'()*+,;=@!$~_.-:/");
  EXPECT_EQ(codificar_ruta("?#\"<>\\^`{|}[]\x7f\x01"), "%3F%23%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D%7F%01");
}

// Checks the limits of the conversion: floats that are not finite, the largest unsigned 64-bit
// integer, text marked as already escaped, and a stray byte. The mark does not exempt a text from
// JSON quoting or from the HTML escapes.
TEST(Tojson, CasosQueUnContextoJsonNoTrae) {
  struct Caso {
    Valor v;
    std::string_view esperado;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const Caso& c : std::initializer_list<Caso>{
           {Valor::de_flotante(nan), "null"},
           {Valor::de_flotante(inf), "null"},
           {Valor::de_lista({Valor::de_flotante(-inf), Valor::de_flotante(1.0)}), "[null, 1.0]"},
           {Valor::de_entero(static_cast<jinja::Entero>(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615"},
           {Valor::seguro("<b>"), "\"\\u003cb\\u003e\""},
           {Valor::de_texto("a\xff" "b"), "\"a\\ufffdb\""},
       }) {
    auto r = tojson(c.v, {});
    ASSERT_TRUE(r.ok()) << c.esperado;
    EXPECT_TRUE(r->es_seguro());
    EXPECT_EQ(r->texto(), c.esperado);
  }
  // The cast comes before the shift, because shifting a 64-bit integer by 64 would be undefined.
  auto grande = tojson(Valor::de_entero(static_cast<jinja::Entero>(1) << 64), {});
  ASSERT_FALSE(grande.ok());
  EXPECT_EQ(grande.error().tipo, TipoError::OperacionInvalida);
  EXPECT_EQ(grande.error().detalle, "número no serializable");
  EXPECT_EQ(grande.error().causa, "number out of range");
  // One below the smallest signed 64-bit integer, so neither 64-bit form can hold it.
  EXPECT_EQ(tojson(Valor::de_entero(-(static_cast<jinja::Entero>(1) << 63) - 1), {}).error().detalle,
            "número no serializable");
  auto indefinido = tojson(Valor(), {});
  EXPECT_EQ(indefinido.error().tipo, TipoError::ValorIndefinido);
  EXPECT_EQ(indefinido.error().detalle, "Object of type Undefined is not JSON serializable");
  EXPECT_EQ(tojson(Valor::nada(), args({Valor::nada()})).error().tipo, TipoError::DemasiadosArgumentos);
  EXPECT_EQ(tojson(Valor::nada(), args({}, {{"indent", Valor::de_entero(2)}})).error().tipo,
            TipoError::DemasiadosArgumentos);
}

// The value is nested 10000 deep, far beyond the conversion's limit. It must end in an error and
// not exhaust the stack.
TEST(Tojson, ValorDemasiadoAnidadoEsError) {
  Valor v = Valor::de_lista({});
  for (int i = 0; i < 10000; ++i) v = Valor::de_lista({v});
  auto r = tojson(v, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().tipo, TipoError::OperacionInvalida);
}

// The keys go in as b, a, B, ñ and come out as B, a, b, ñ, since their first bytes are 0x42, 0x61,
// 0x62 and 0xC3.
TEST(Json, EstiloCompacto) {
  auto j = valor_a_json(Valor::de_mapa({{"b", Valor::nada()},
                                        {"a", Valor::de_lista({Valor::de_entero(1), Valor::de_flotante(2.5),
                                                               Valor::de_texto("x\"\\")})},
                                        {"B", Valor::de_mapa({})},
                                        {"\xc3\xb1", Valor::de_lista({})}}));
  ASSERT_TRUE(j.ok());
  EXPECT_EQ(json_compacto(*j), "{\"B\":{},\"a\":[1,2.5,\"x\\\"\\\\\"],\"b\":null,\"\\u00f1\":[]}\n");
  std::string t;
  // The same tree in the other style: spaces after the separators and no final newline.
  escribir_json(*j, EstiloJson::Tojson, t);
  EXPECT_EQ(t, "{\"B\": {}, \"a\": [1, 2.5, \"x\\\"\\\\\"], \"b\": null, \"\\u00f1\": []}");
  std::string s;
  escribir_texto_json("\x01\x1f\x7f\b\f\n\r\t/\xf0\x9f\x98\x80", s);
  EXPECT_EQ(s, "\"\\u0001\\u001f\\u007f\\b\\f\\n\\r\\t/\\ud83d\\ude00\"");
}

// Each one-line page calls one registered function, so a missing registration shows up as a failed
// render.
TEST(Entorno, LasFuncionesYElFiltro) {
  auto e = entorno(Arbol{{{"p.html", "{{ sprite_iconos() }}"},
                          {"f.html", "{{ iconos_dibujo_faltante() }}"},
                          {"n.html", "{{ iconos_nombres()|length }}|{{ iconos_nombres()[0] }}"},
                          {"u.html", "{{ unidades_fisicas()|tojson }}"},
                          {"i.html", "{{ ico('visto', 'w-5 h-5') }}"}}}
                       .fuente());
  // The sprite comes out as it is, while the fallback drawing below is escaped like ordinary text.
  EXPECT_EQ(*e->renderizar("p.html", Valor()), transversal::iconos::sprite());
  std::string faltante;
  jinja::escapar_html(transversal::iconos::DIBUJO_FALTANTE, faltante);
  EXPECT_EQ(*e->renderizar("f.html", Valor()), faltante);
  // Both the number of icons and the first name are fixed here, so adding or removing an icon
  // means changing this line.
  EXPECT_EQ(*e->renderizar("n.html", Valor()), "69|agregar");
  EXPECT_EQ(*e->renderizar("u.html", Valor()),
            "{\"g\": [\"MASA\", 1000], \"kg\": [\"MASA\", 1000000], \"litro\": [\"VOLUMEN\", 1000000], "
            "\"ml\": [\"VOLUMEN\", 1000], \"unidad\": [\"UNIDAD\", 1000]}");
  // The second argument is added after the fixed "ico" class.
  EXPECT_EQ(*e->renderizar("i.html", Valor()),
            R"(<svg class="ico w-5 h-5" viewBox="0 0 24 24" aria-hidden="true" focusable="false"><use href="#i-visto"></use></svg>)");
}

}  // namespace
}  // namespace servidor::plantillas
