#include "servidor/app/respuestas.h"

#include <gtest/gtest.h>

#include <map>

#include "servidor/app/paginas.h"
#include "servidor/main/estado.h"

namespace servidor::app {
namespace {

std::string cuerpo(const Respuesta& r) {
  if (auto* s = std::get_if<std::string>(&r.cuerpo)) return *s;
  return std::string(std::get<std::string_view>(r.cuerpo));
}

// Templates that come from `textos`.
std::shared_ptr<const jinja::Entorno> con_plantillas(std::map<std::string, std::string, std::less<>> textos) {
  auto mapa = std::make_shared<const std::map<std::string, std::string, std::less<>>>(std::move(textos));
  return plantillas::entorno(plantillas::Fuente{
      [mapa](std::string_view n) -> std::optional<std::string_view> {
        auto it = mapa->find(n);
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

  r = redirigir("/a\nb");
  EXPECT_FALSE(r.cabeceras.tiene("location"));
  EXPECT_NE(cuerpo(r).find("<a href=\"/a\nb\">/a\nb</a>"), std::string::npos);
  EXPECT_FALSE(redirigir("/a\x7f").cabeceras.tiene("location"));
  EXPECT_TRUE(redirigir("/a\tb").cabeceras.tiene("location"));

  r = redirigir("/x?a=1&b=\"<'>\"");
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
  for (std::string_view ruta : {"/api", "/API/menu", "/nada"}) {
    r = responder_no_encontrado(e, ruta);
    EXPECT_EQ(r.estado, 404) << ruta;
    EXPECT_EQ(r.cabeceras.valor("content-type"), "text/html; charset=utf-8") << ruta;
    const std::string html = cuerpo(r);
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

TEST(ResponderPlantilla, ContextoYFallas) {
  main::EstadoServidor e;
  e.plantillas = con_plantillas({{"p.html", "{{ a }}|{{ b.c }}|{{ n }}|{{ x }}|{{ l|length }}"},
                           {"mala.html", "{% if %}"},
                           {"rompe.html", "{{ nada() }}"}});
  Contexto c = {{"a", nucleo::ValorRespuesta::texto("<uno>")},
                {"b", nucleo::ValorRespuesta::dict({{"c", nucleo::ValorRespuesta::centesimos(150)}})},
                {"n", nucleo::ValorRespuesta::nulo()},
                {"x", nucleo::ValorRespuesta::entero(1)},
                {"x", nucleo::ValorRespuesta::racional(1, 4)},
                {"l", nucleo::ValorRespuesta::lista({nucleo::ValorRespuesta::booleano(true)})}};
  auto r = responder_plantilla(e, "p.html", c, 201);
  EXPECT_EQ(r.estado, 201);
  EXPECT_EQ(r.cabeceras.valor("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(cuerpo(r), "&lt;uno&gt;|1.5|None|0.25|1");

  for (const char* nombre : {"mala.html", "rompe.html", "no-existe.html"}) {
    testing::internal::CaptureStderr();
    r = responder_plantilla(e, nombre, {}, 200);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.estado, 500) << nombre;
    EXPECT_EQ(r.cabeceras.valor("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(cuerpo(r), "500 Internal Server Error");
    EXPECT_EQ(err.rfind("error al renderizar " + std::string(nombre) + ": ", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
  }
}

TEST(PruebaCelular, SinPruebaNoVale) {
  main::EstadoServidor e;
  e.plantillas = plantillas::entorno();
  auto r = responder_prueba_celular(e, "abc", "192.168.0.20");
  EXPECT_EQ(r.estado, 404);
  EXPECT_EQ(r.cabeceras.valor("cache-control"), "no-store");
  const std::string html = cuerpo(r);
  EXPECT_NE(html.find("<title>Prueba de Velmora</title>"), std::string::npos);
  EXPECT_NE(html.find("Este código ya no sirve"), std::string::npos);
  EXPECT_EQ(html.find("Tu celular llegó"), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos) << "the phone's page needs nothing from outside";
}

TEST(PaginaDelCelular, CadaResultado) {
  main::EstadoServidor e;
  e.plantillas = plantillas::entorno();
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
    EXPECT_NE(cuerpo(r).find(std::string("<h1>") + titulo + "</h1>"), std::string::npos) << resultado;
  }
}

TEST(Paginas, TablaYTextosParaLaIa) {
  ASSERT_EQ(PAGINAS.size(), 17u);
  EXPECT_EQ(PROMPT_FACTURA_COMPRA.size(), 848u);
  EXPECT_EQ(PROMPT_CARTA.size(), 859u);
  EXPECT_FALSE(PROMPT_FACTURA_COMPRA.ends_with("\n"));
  EXPECT_EQ(std::count(PROMPT_FACTURA_COMPRA.begin(), PROMPT_FACTURA_COMPRA.end(), '\n'), 11);
  EXPECT_EQ(std::count(PROMPT_CARTA.begin(), PROMPT_CARTA.end(), '\n'), 10);

  const auto* menu = pagina_por_ruta("/menu");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->plantilla, "menu.html");
  EXPECT_EQ(menu->contexto(), (Contexto{{"mesa", nucleo::ValorRespuesta::nulo()}}));
  EXPECT_EQ(pagina_por_ruta("/llevar")->contexto(), (Contexto{{"mesa", nucleo::ValorRespuesta::texto("LLEVAR")}}));
  EXPECT_EQ(pagina_por_ruta("/admin")->contexto(),
            (Contexto{{"prompt_compra", nucleo::ValorRespuesta::texto(std::string(PROMPT_FACTURA_COMPRA))}}));
  EXPECT_EQ(pagina_por_ruta("/asistente/producto/ia")->contexto(),
            (Contexto{{"prompt", nucleo::ValorRespuesta::texto(std::string(PROMPT_FACTURA_COMPRA))}}));
  EXPECT_EQ(pagina_por_ruta("/asistente/producto/menu")->contexto(),
            (Contexto{{"prompt", nucleo::ValorRespuesta::texto(std::string(PROMPT_CARTA))}}));
  EXPECT_TRUE(pagina_por_ruta("/mozo")->contexto().empty());
  for (std::string_view ruta : {"/mozo/", "/Mozo", "/mozo?x=1", "", "/"}) EXPECT_FALSE(pagina_por_ruta(ruta)) << ruta;
}

}  // namespace
}  // namespace servidor::app
