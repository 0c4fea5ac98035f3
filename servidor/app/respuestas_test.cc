/*
 * Checks the answers built by the application down to their exact text: the redirect, the
 * not-found answers, rendered pages, the phone test and the table of plain pages. Some tests
 * render the built-in templates, to check the pages as users get them; others supply small
 * templates from a map, to reach failures and conversions at will. Tests that expect a rendering
 * failure capture standard error, since that is where responder_plantilla writes the cause.
 */
#include "servidor/app/respuestas.h"

#include <gtest/gtest.h>

#include <map>

#include "servidor/app/paginas.h"
#include "servidor/main/estado.h"
#include "servidor/recursos.h"

namespace servidor::app {
namespace {

// An answer's body may own its text or only view it, as the fixed JSON 404 does; this reads both.
// A body of another kind makes std::get throw, which fails the test.
std::string cuerpo(const Respuesta& r) {
  if (auto* s = std::get_if<std::string>(&r.cuerpo)) return *s;
  return std::string(std::get<std::string_view>(r.cuerpo));
}

// Templates that come from `textos`.
std::shared_ptr<const jinja::Entorno> con_plantillas(std::map<std::string, std::string, std::less<>> textos) {
  // The lookup returns views into these strings, so the lambda shares ownership of the map and
  // keeps them alive as long as the environment holds the lookup.
  auto mapa = std::make_shared<const std::map<std::string, std::string, std::less<>>>(std::move(textos));
  return plantillas::entorno(plantillas::Fuente{
      [mapa](std::string_view n) -> std::optional<std::string_view> {
        auto it = mapa->find(n);
        // A missing name gives nothing, which the engine reports as a template that cannot be
        // loaded.
        if (it == mapa->end()) return std::nullopt;
        return std::string_view(it->second);
      },
      {}});
}

TEST(Redirigir, DireccionEscapadaYLocationSoloSiEsLimpia) {
  auto r = redirigir("/recuperacion");
  EXPECT_EQ(r.estado, 302);
  EXPECT_EQ(r.cabeceras.valor("location"), "/recuperacion");
  EXPECT_EQ(r.cabeceras.valor("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(cuerpo(r),
            "<!doctype html>\n<html lang=en>\n<title>Redirecting...</title>\n<h1>Redirecting...</h1>\n"
            "<p>You should be redirected automatically to the target URL: <a href=\"/recuperacion\">/recuperacion</a>. "
            "If not, click the link.\n");

  // The line feed keeps the address out of the header but not out of the page, where the link
  // still carries it unchanged.
  r = redirigir("/a\nb");
  EXPECT_FALSE(r.cabeceras.tiene("location"));
  EXPECT_NE(cuerpo(r).find("<a href=\"/a\nb\">/a\nb</a>"), std::string::npos);
  // DEL is refused although it lies above the usual control range; the tab on the next line is the
  // one control character let through.
  EXPECT_FALSE(redirigir("/a\x7f").cabeceras.tiene("location"));
  EXPECT_TRUE(redirigir("/a\tb").cabeceras.tiene("location"));

  r = redirigir("/x?a=1&b=\"<'>\"");
  // The header carries the raw address while the body carries the escaped one: & becomes &amp;,
  // both kinds of quote and both angle brackets become entities, so the address cannot close the
  // href attribute.
  EXPECT_EQ(r.cabeceras.valor("location"), "/x?a=1&b=\"<'>\"");
  EXPECT_NE(cuerpo(r).find("href=\"/x?a=1&amp;b=&quot;&lt;&#x27;&gt;&quot;\""), std::string::npos) << cuerpo(r);
}

TEST(NoEncontrado, JsonBajoApiYLaPaginaFuera) {
  main::EstadoServidor e;
  e.plantillas = plantillas::entorno();
  auto r = responder_no_encontrado(e, "/api/nada");
  EXPECT_EQ(r.estado, 404);
  EXPECT_EQ(r.cabeceras.valor("content-type"), "application/json");
  EXPECT_EQ(cuerpo(r), "{\"error\":\"no encontrado\"}\n");
  // These fall just outside the "/api/" prefix: the first lacks the final slash and the second
  // differs in case. Both get the page, not JSON.
  for (std::string_view ruta : {"/api", "/API/menu", "/nada"}) {
    r = responder_no_encontrado(e, ruta);
    EXPECT_EQ(r.estado, 404) << ruta;
    EXPECT_EQ(r.cabeceras.valor("content-type"), "text/html; charset=utf-8") << ruta;
    const std::string html = cuerpo(r);
    // The texts come from the page itself, the icon sprite and body classes below from the frame
    // around it, so together they show that the template's inheritance worked.
    EXPECT_NE(html.find("<title>Página no encontrada — Velmo-lab</title>"), std::string::npos);
    EXPECT_NE(html.find("Esa página no existe"), std::string::npos);
    EXPECT_NE(html.find("La dirección que escribiste no corresponde a ninguna pantalla del POS."), std::string::npos);
    EXPECT_NE(html.find("href=\"/\""), std::string::npos);
    EXPECT_NE(html.find("<svg"), std::string::npos) << "the frame draws the icon sprite";
    EXPECT_NE(html.find("class=\"bg-velmo-cream text-velmo-dark flex items-center justify-center min-h-screen p-4 "
                        "antialiased\""),
              std::string::npos);
  }
}

// Where each piece of the frame stands in the not-found page, in the order
// the page must carry them.
TEST(Marco, PaginaNoEncontradaConTodoElMarcoEnOrden) {
  main::EstadoServidor e;
  e.plantillas = plantillas::entorno();
  const std::string html = cuerpo(responder_no_encontrado(e, "/nada"));
  // The adjacent literals join into longer pieces, so a piece that spans several tags also fixes
  // what stands directly between them, such as the import map and the signing script right after
  // the title.
  const std::string piezas[] = {
      "<html lang=\"es\" data-tema-pantalla=\"\">",
      "<meta charset=\"utf-8\">",
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">",
      "<title>Página no encontrada — Velmo-lab</title>\n"
      "<script type=\"importmap\">{\"imports\": {\"@noble/hashes/crypto\": "
      "\"/static/vendor/noble-hashes-1.0.0/esm/cryptoBrowser.js\"}}</script>\n"
      "<script src=\"/static/firma/firma.js\"></script>\n<script>",
      "var TEMA_PREFIJO",
      "var ICONOS_DUOTONO = new Set([\"agregar\", \"aji\",",
      "\"zanahoria\"]);",
      "var ICONO_FALTANTE = \"\\u003crect x=\\\"3.5\\\"",
      "</script>\n<style>\n  .ico { width: 1.25em;",
      "<link rel=\"stylesheet\" href=\"&#x2f;static&#x2f;tailwind.css\">",
      ".btn-primary {",
      ".kit-dialogo, .kit-aviso {",
      "</head>\n<body class=\"bg-velmo-cream text-velmo-dark flex items-center justify-center min-h-screen p-4 "
      "antialiased\">\n<svg xmlns=\"http://www.w3.org/2000/svg\"",
      "<dialog id=\"dialogoConfirmar\" class=\"kit-dialogo\" aria-labelledby=\"dialogoTitulo\" "
      "aria-describedby=\"dialogoTexto\">",
      "<svg class=\"ico\" viewBox=\"0 0 24 24\" aria-hidden=\"true\" focusable=\"false\"><use "
      "href=\"#i-flecha-izquierda\"></use></svg> Volver</button>",
      "Cancelar</button>",
      "<dialog id=\"avisoSistema\" class=\"kit-aviso\" aria-labelledby=\"avisoSistemaTitulo\" "
      "aria-describedby=\"avisoSistemaTexto\">",
      "function confirmarDialogoPY(",
      "var UNIDADES_ENTRADA = {\"g\": 3, \"kg\": 6, \"litro\": 6, \"ml\": 3, \"unidad\": 0};",
      "function rolElegido(",
      "</script>\n\n<main class=\"card w-full max-w-md p-8 text-center\">",
      "Ir al inicio</a>",
      "</body>\n</html>",
  };
  std::size_t desde = 0;
  for (const std::string& p : piezas) {
    const std::size_t en = html.find(p, desde);
    // Stops the test at the first missing piece; going on would compute the next start from npos
    // and make the later searches meaningless.
    ASSERT_NE(en, std::string::npos) << "falta o está fuera de orden: " << p;
    // The next search starts after this piece, so a piece found earlier in the page does not
    // count: this is what checks the order and not just the presence.
    desde = en + p.size();
  }
  for (std::string_view id : {"dialogoConfirmar", "dialogoEyebrow", "dialogoTitulo", "dialogoTexto", "dialogoAceptar",
                              "avisoSistema", "avisoSistemaEyebrow", "avisoSistemaTitulo", "avisoSistemaTexto",
                              "avisoSistemaDetalle", "avisoSistemaAccion", "avisoSistemaCerrar"}) {
    const std::string atributo = "id=\"" + std::string(id) + "\"";
    const std::size_t primero = html.find(atributo);
    EXPECT_NE(primero, std::string::npos) << id;
    // Each id may appear once. A second element with the same id would make a script's lookup by
    // id ambiguous. When the first search fails, npos + 1 wraps to 0 and this one searches from
    // the start, so it adds no misleading second failure.
    EXPECT_EQ(html.find(atributo, primero + 1), std::string::npos) << id;
  }
}

// The frame's patch fails loudly when its text stops fitting, and every page
// built on the frame then answers the failure text.
TEST(Marco, ParcheQueNoCalzaRompeLasPaginas) {
  const std::string base(*recursos::buscar("plantillas", "base.html"));
  const std::string no404(*recursos::buscar("plantillas", "404.html"));
  // One more title line after the real frame makes the text that the patch looks for appear twice.
  const std::string doble = base + "<title>x</title>\n";
  // Both wrong counts are tried: 2 in the doubled frame, and 0 in a lone title with no line feed
  // after it. Neither may be patched silently, since the signing script could then be missing or
  // in the wrong place.
  for (const auto& [texto, veces] : {std::pair{doble, 2}, std::pair{std::string("<title>x</title>"), 0}}) {
    auto r = plantillas::aplicar_parches("base.html", texto);
    ASSERT_FALSE(r.ok());
    // The whole message is compared, so it must name the template, the patch and the count found.
    EXPECT_EQ(r.error(), "el parche de kelp sobre base.html (firma de los aparatos antes que todo script) no calza: "
                         "su texto aparece " + std::to_string(veces) + " veces");
  }
  main::EstadoServidor e;
  // Now the same bad frame goes through a whole environment. The 404 page is the real one and is
  // sound by itself; it fails because it is built on base.html.
  auto mapa = std::make_shared<std::map<std::string, std::string, std::less<>>>(
      std::map<std::string, std::string, std::less<>>{{"base.html", doble}, {"404.html", no404}});
  e.plantillas = plantillas::entorno(plantillas::Fuente{
      [mapa](std::string_view n) -> std::optional<std::string_view> {
        auto it = mapa->find(n);
        if (it == mapa->end()) return std::nullopt;
        return std::string_view(it->second);
      },
      plantillas::PARCHES_PLANTILLAS});
  // Capture starts after the environment is built, so the text checked below comes from answering
  // the request.
  testing::internal::CaptureStderr();
  auto r = responder_no_encontrado(e, "/nada");
  const std::string err = testing::internal::GetCapturedStderr();
  // The page was asked for with 404, but a failed rendering replaces both the status and the body.
  EXPECT_EQ(r.estado, 500);
  EXPECT_EQ(cuerpo(r), "500 Internal Server Error");
  EXPECT_NE(err.find("su texto aparece 2 veces"), std::string::npos) << err;
}

TEST(ResponderPlantilla, ContextoYFallas) {
  main::EstadoServidor e;
  // The three failures come at different moments: mala.html does not parse, rompe.html parses but
  // calls an undefined name while rendering, and a name absent from this map cannot be loaded.
  e.plantillas = con_plantillas({{"p.html", "{{ a }}|{{ b.c }}|{{ n }}|{{ x }}|{{ l|length }}"},
                           {"mala.html", "{% if %}"},
                           {"rompe.html", "{{ nada() }}"}});
  // `x` is given twice on purpose, to check that the later value wins, and `b` holds a nested
  // dict, to check that the conversion goes down into it.
  Contexto c = {{"a", nucleo::ValorRespuesta::texto("<uno>")},
                {"b", nucleo::ValorRespuesta::dict({{"c", nucleo::ValorRespuesta::centesimos(150)}})},
                {"n", nucleo::ValorRespuesta::nulo()},
                {"x", nucleo::ValorRespuesta::entero(1)},
                {"x", nucleo::ValorRespuesta::racional(1, 4)},
                {"l", nucleo::ValorRespuesta::lista({nucleo::ValorRespuesta::booleano(true)})}};
  auto r = responder_plantilla(e, "p.html", c, 201);
  EXPECT_EQ(r.estado, 201);
  EXPECT_EQ(r.cabeceras.valor("content-type"), "text/html; charset=utf-8");
  // In order: the text is escaped for HTML, 150 hundredths show as 1.5, null prints as None, the
  // second `x` gives 1/4 as 0.25, and the list has one element.
  EXPECT_EQ(cuerpo(r), "&lt;uno&gt;|1.5|None|0.25|1");

  for (const char* nombre : {"mala.html", "rompe.html", "no-existe.html"}) {
    testing::internal::CaptureStderr();
    r = responder_plantilla(e, nombre, {}, 200);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.estado, 500) << nombre;
    EXPECT_EQ(r.cabeceras.valor("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(cuerpo(r), "500 Internal Server Error");
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // output begins with the prefix and with nothing before it.
    EXPECT_EQ(err.rfind("error al renderizar " + std::string(nombre) + ": ", 0), 0u) << err;
    // The line feed ends the message, so the next one on standard error starts on its own line.
    EXPECT_EQ(err.back(), '\n');
  }
}

// With no phone test under way, a code has nothing to match and is answered as not valid.
TEST(PruebaCelular, SinPruebaNoVale) {
  main::EstadoServidor e;
  e.plantillas = plantillas::entorno();
  auto r = responder_prueba_celular(e, "abc", "192.168.0.20");
  EXPECT_EQ(r.estado, 404);
  EXPECT_EQ(r.cabeceras.valor("cache-control"), "no-store");
  const std::string html = cuerpo(r);
  EXPECT_NE(html.find("<title>Prueba de Velmora</title>"), std::string::npos);
  EXPECT_NE(html.find("Este código ya no sirve"), std::string::npos);
  // The success title must be absent too, so a template that showed both outcomes at once would
  // fail.
  EXPECT_EQ(html.find("Tu celular llegó"), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos) << "the phone's page needs nothing from outside";
}

TEST(PaginaDelCelular, CadaResultado) {
  main::EstadoServidor e;
  e.plantillas = plantillas::entorno();
  // Rendering the template directly with each word covers results that are hard to produce through
  // a real arrival. The first two share a title, because a repeated visit is also a success, and
  // "otra" checks that an unknown word falls back to the not-valid text.
  const std::pair<const char*, const char*> casos[] = {
      {"llego", "Tu celular llegó"},
      {"ya_llego", "Tu celular llegó"},
      {"es_la_pc", "Abrilo desde tu celular"},
      {"no_vale", "Este código ya no sirve"},
      {"otra", "Este código ya no sirve"},
  };
  for (const auto& [resultado, titulo] : casos) {
    auto r = responder_plantilla(e, "probar_celular_celular.html",
                                 {{"resultado", nucleo::ValorRespuesta::texto(resultado)}}, 200);
    // The surrounding h1 tags make sure that the words are the page's heading and not part of some
    // other text.
    EXPECT_NE(cuerpo(r).find(std::string("<h1>") + titulo + "</h1>"), std::string::npos) << resultado;
  }
}

TEST(Paginas, TablaYTextosParaLaIa) {
  // A row added to or removed from the table must change this number.
  ASSERT_EQ(PAGINAS.size(), 17u);
  EXPECT_EQ(PROMPT_FACTURA_COMPRA.size(), 848u);
  EXPECT_EQ(PROMPT_CARTA.size(), 859u);
  EXPECT_FALSE(PROMPT_FACTURA_COMPRA.ends_with("\n"));
  // Line feeds separate the lines and none ends the text: 12 lines give 11 here, and the 11 lines
  // of the menu text give 10.
  EXPECT_EQ(std::count(PROMPT_FACTURA_COMPRA.begin(), PROMPT_FACTURA_COMPRA.end(), '\n'), 11);
  EXPECT_EQ(std::count(PROMPT_CARTA.begin(), PROMPT_CARTA.end(), '\n'), 10);

  const auto* menu = pagina_por_ruta("/menu");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->plantilla, "menu.html");
  // The variable has to be present and null, which is not the same as an empty context.
  EXPECT_EQ(menu->contexto(), (Contexto{{"mesa", nucleo::ValorRespuesta::nulo()}}));
  EXPECT_EQ(pagina_por_ruta("/llevar")->contexto(), (Contexto{{"mesa", nucleo::ValorRespuesta::texto("LLEVAR")}}));
  // The comparisons cover the variable's name as well as its text, so a context wired to the wrong
  // prompt or key fails here.
  EXPECT_EQ(pagina_por_ruta("/admin")->contexto(),
            (Contexto{{"prompt_compra", nucleo::ValorRespuesta::texto(std::string(PROMPT_FACTURA_COMPRA))}}));
  EXPECT_EQ(pagina_por_ruta("/asistente/producto/ia")->contexto(),
            (Contexto{{"prompt", nucleo::ValorRespuesta::texto(std::string(PROMPT_FACTURA_COMPRA))}}));
  EXPECT_EQ(pagina_por_ruta("/asistente/producto/menu")->contexto(),
            (Contexto{{"prompt", nucleo::ValorRespuesta::texto(std::string(PROMPT_CARTA))}}));
  EXPECT_TRUE(pagina_por_ruta("/mozo")->contexto().empty());
  // None of these is an exact path of the table: a final slash, another case, a query still
  // attached, nothing at all, and the root, which is not a plain page.
  for (std::string_view ruta : {"/mozo/", "/Mozo", "/mozo?x=1", "", "/"}) EXPECT_FALSE(pagina_por_ruta(ruta)) << ruta;
}

// Every row of the table renders with the built-in templates: a page whose
// template is missing or does not compile would answer its user a bare 500.
TEST(Paginas, CadaFilaSeRenderizaConLasPlantillasIncorporadas) {
  main::EstadoServidor e;
  e.plantillas = plantillas::entorno();
  // Goes through the table itself, so a new row is covered without touching this test.
  for (const auto& p : PAGINAS) {
    testing::internal::CaptureStderr();
    auto r = responder_plantilla(e, p.plantilla, p.contexto(), 200);
    // responder_plantilla writes to standard error when rendering fails, so silence here and the
    // 200 below confirm each other; on failure the output shows the cause next to the path.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << p.ruta;
    EXPECT_EQ(r.estado, 200) << p.ruta;
    // The closing tag shows that the page was rendered through to its end.
    EXPECT_NE(cuerpo(r).find("</html>"), std::string::npos) << p.ruta;
  }
}

}  // namespace
}  // namespace servidor::app
