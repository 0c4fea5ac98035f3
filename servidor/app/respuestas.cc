/*
 * Turns the program's values into finished answers, as compact JSON or as pages from the template
 * engine. A page answer converts its context into engine values, renders, and on failure reports
 * the cause on the server's side while the client gets the bare 500. The not-found and phone-test
 * answers are built on that same path, so a broken template turns them into a 500 as well.
 */
#include "servidor/app/respuestas.h"

#include <algorithm>

#include "nucleo/respuesta_error.h"
#include "puro/numeros.h"
#include "redes/probar_celular.h"
#include "servidor/main/estado.h"
#include "plataforma/salida.h"
#include "transversal/iconos.h"

namespace servidor::app {
namespace {

constexpr std::string_view kRedirigir1 =
    "<!doctype html>\n<html lang=en>\n<title>Redirecting...</title>\n<h1>Redirecting...</h1>\n"
    "<p>You should be redirected automatically to the target URL: <a href=\"";
constexpr std::string_view kRedirigir2 = "\">";
constexpr std::string_view kRedirigir3 = "</a>. If not, click the link.\n";

// Passes a missing float on as None instead of failing the page.
jinja::Valor flotante_o_nada(std::optional<double> x) {
  return x ? jinja::Valor::de_flotante(*x) : jinja::Valor::nada();
}

}  // namespace

ValorJson json_nulo() { return {}; }

ValorJson json_booleano(bool b) {
  ValorJson v;
  v.tipo = ValorJson::Tipo::Booleano;
  v.booleano = b;
  return v;
}

ValorJson json_entero(std::int64_t n) {
  ValorJson v;
  v.tipo = ValorJson::Tipo::Entero;
  v.entero = n;
  return v;
}

ValorJson json_texto(std::string s) {
  ValorJson v;
  v.tipo = ValorJson::Tipo::Texto;
  v.texto = std::move(s);
  return v;
}

ValorJson json_lista(std::vector<ValorJson> elementos) {
  ValorJson v;
  v.tipo = ValorJson::Tipo::Arreglo;
  v.arreglo = std::move(elementos);
  return v;
}

ValorJson json_objeto(std::vector<std::pair<std::string, ValorJson>> entradas) {
  // A stable sort keeps entries with equal keys in the order given; it does not remove them.
  std::stable_sort(entradas.begin(), entradas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  ValorJson v;
  v.tipo = ValorJson::Tipo::Objeto;
  v.objeto = std::move(entradas);
  return v;
}

Respuesta respuesta_json(std::uint16_t estado, const ValorJson& valor) {
  Respuesta r;
  r.estado = estado;
  r.cabeceras.poner("content-type", "application/json");
  r.cuerpo = plantillas::json_compacto(valor);
  return r;
}

Respuesta respuesta_error_json(std::uint16_t estado, std::string mensaje) {
  return respuesta_json(estado, json_objeto({{"error", json_texto(std::move(mensaje))}}));
}

// Converts recursively, so lists and dicts nested in a value go through the same rules as the
// value itself.
jinja::Valor valor_de_plantilla(const nucleo::ValorRespuesta& v) {
  using T = nucleo::ValorRespuesta::Tipo;
  switch (v.tipo()) {
    case T::Null: return jinja::Valor::nada();
    case T::Bool: return jinja::Valor::de_bool(*v.si_bool());
    case T::Int: {
      // An integer that fits 128 bits stays exact. A larger one is divided by 1 to get the nearest
      // thing the engine can hold, a float, and becomes None when it exceeds the float range too.
      if (auto n = puro::a_i128(*v.si_entero())) return jinja::Valor::de_entero(*n);
      return flotante_o_nada(puro::numeros::dividir_enteros_a_float(*v.si_entero(), 1));
    }
    case T::Centesimos:
    // Exact decimals lose their exactness only here, for display: 150 hundredths reach the
    // template as 1.5.
    case T::Racional: return flotante_o_nada(nucleo::float_de_exacto(v));
    case T::Calculado: return jinja::Valor::de_flotante(*v.si_calculado());
    case T::Str: return jinja::Valor::de_texto(*v.si_texto());
    case T::List: {
      std::vector<jinja::Valor> elementos;
      for (const auto& e : *v.si_lista()) elementos.push_back(valor_de_plantilla(e));
      return jinja::Valor::de_lista(std::move(elementos));
    }
    case T::Dict: {
      std::vector<jinja::Valor::Entrada> entradas;
      // Repeated keys are resolved before the conversion, so the engine's map receives each key
      // once.
      for (const auto& e : nucleo::entradas_sin_repetir(*v.si_dict()))
        entradas.emplace_back(*e.clave, valor_de_plantilla(*e.valor));
      return jinja::Valor::de_mapa(std::move(entradas));
    }
  }
  // Reached only by a type outside the cases above; the value then shows as None.
  return jinja::Valor::nada();
}

Respuesta responder_plantilla(const main::EstadoServidor& estado, std::string_view plantilla,
                              const Contexto& contexto, std::uint16_t codigo) {
  std::vector<jinja::Valor::Entrada> variables;
  variables.reserve(contexto.size());
  // Repeated names are passed on as they come and the map keeps the later one: `x` given as 1 and
  // then as 1/4 renders as 0.25.
  for (const auto& [nombre, valor] : contexto) variables.emplace_back(nombre, valor_de_plantilla(valor));
  std::string error;
  // A state without a template environment takes the same failure path as a template that does not
  // render, so a null pointer is never followed.
  if (!estado.plantillas) {
    error = "no hay entorno de plantillas";
  } else {
    auto html = estado.plantillas->renderizar(plantilla, jinja::Valor::de_mapa(std::move(variables)));
    if (html) {
      Respuesta r;
      r.estado = codigo;
      r.cabeceras.poner("content-type", "text/html; charset=utf-8");
      r.cuerpo = std::move(*html);
      return r;
    }
    error = html.error().texto();
  }
  // The detail goes to standard error and to the noted failure, not into the answer. `codigo` is
  // dropped here: a page asked for with 404 still ends as a 500.
  const std::string falla = "error al renderizar " + std::string(plantilla) + ": " + error;
  plataforma::salida::a_error_estandar(falla + "\n");
  // The dispatch logs it with the request's route, as every other 500.
  nucleo::anotar_falla_interna(falla);
  return error_interno();
}

Respuesta redirigir(std::string_view url) {
  // The escaped form is for the HTML body only; the Location header takes the address as given,
  // since entities such as &amp; mean nothing in a header.
  const std::string escapada = transversal::iconos::escapar_html(url);
  Respuesta r;
  r.estado = 302;
  r.cabeceras.poner("content-type", "text/html; charset=utf-8");
  // A line feed in the address could end the header early and start another. Such an address gets
  // no Location, and the page's link is what remains.
  if (nucleo::es_valor_de_cabecera(url)) r.cabeceras.poner("location", url);
  std::string cuerpo;
  // The address appears twice, as the link and as its text; the 64 spare bytes cover the two
  // closing pieces, which take 32.
  cuerpo.reserve(kRedirigir1.size() + 2 * escapada.size() + 64);
  cuerpo += kRedirigir1;
  cuerpo += escapada;
  cuerpo += kRedirigir2;
  cuerpo += escapada;
  cuerpo += kRedirigir3;
  r.cuerpo = std::move(cuerpo);
  return r;
}

Respuesta responder_no_encontrado(const main::EstadoServidor& estado, std::string_view ruta) {
  if (ruta.starts_with("/api/")) {
    // Built once, on the first call, and kept for the whole run, which is what lets the body below
    // be a view of it without a copy per answer.
    static const std::string kCuerpo = plantillas::json_compacto(json_objeto({{"error", json_texto("no encontrado")}}));
    Respuesta r;
    r.estado = 404;
    r.cabeceras.poner("content-type", "application/json");
    r.cuerpo = std::string_view(kCuerpo);
    return r;
  }
  return responder_plantilla(estado, "404.html", {}, 404);
}

Respuesta responder_prueba_celular(const main::EstadoServidor& estado, std::string_view nonce, std::string_view ip) {
  // The arrival is recorded before the page is rendered, so it counts even if the template then
  // fails.
  const auto resultado = redes::probar_celular::anotar_llegada(nonce, ip);
  const std::string_view palabra = redes::probar_celular::palabra(resultado);
  // Only NoVale gives 404; the other results, a repeated arrival included, give 200.
  Respuesta r = responder_plantilla(estado, "probar_celular_celular.html",
                                    {{"resultado", nucleo::ValorRespuesta::texto(std::string(palabra))}},
                                    resultado == redes::probar_celular::ResultadoLlegada::NoVale ? 404 : 200);
  // Set on whatever answer came back, the 500 included, because the same address can give a
  // different result on the next visit.
  r.cabeceras.poner("cache-control", "no-store");
  return r;
}

}  // namespace servidor::app
