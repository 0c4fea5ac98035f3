// Rendering a page the size of base.html from its cached compiled form, with
// a context like the waiter's screen gets: what every page request pays.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "servidor/plantillas.h"

namespace servidor::plantillas {
namespace {

using jinja::Valor;

// Appends n copies unchanged; zero or a negative n gives an empty string. The {n} inside the
// repeated texts is not filled in, so the copies are identical.
std::string repetir(std::string_view s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A frame shaped like base.html: head, styles, the shared script with the
// server's data in it, the sprite, two dialogs and the page's blocks.
std::string base() {
  // The repeated lines add bulk as plain template text: a single brace opens no Jinja tag, and a
  // closing pair outside an expression is just text. The real tags are the few calls and blocks
  // between them, so the render mixes long literal stretches with function calls and the tojson
  // filter.
  return "<!DOCTYPE html>\n<html lang=\"es\" data-tema-pantalla=\"{% block tema_pantalla %}{% endblock %}\">\n"
         "<head>\n<meta charset=\"UTF-8\">\n<title>{% block title %}Velmo-lab{% endblock %}</title>\n"
         "<script>\nconst ICONOS_DUOTONO = new Set({{ iconos_nombres()|tojson }});\n"
         "const ICONO_FALTANTE = {{ iconos_dibujo_faltante()|tojson }};\n" +
         repetir("function tema_{n}(p) { try { return localStorage.getItem('velmo_tema_' + p) === 'oscuro' ? "
                 "'oscuro' : 'claro'; } catch (e) { return 'claro'; } }\n",
                 40) +
         "</script>\n<style>.ico{width:1.25em;height:1.25em;vertical-align:-.25em}</style>\n"
         "<link rel=\"stylesheet\" href=\"{{ url_for('static', filename='tailwind.css') }}\">\n<style>\n" +
         repetir(".btn-primary{background:#A45C42;color:#fff;border:1px solid #1C1917;border-radius:3px;"
                 "box-shadow:3px 3px 0 #1C1917;min-height:56px}\n",
                 60) +
         "</style>\n{% block head %}{% endblock %}\n</head>\n"
         "<body class=\"{% block body_class %}bg-velmo-cream text-velmo-dark{% endblock %} antialiased\">\n"
         "{{ sprite_iconos() }}\n"
         "<dialog id=\"dialogoConfirmar\"><p id=\"dialogoEyebrow\">Confirmar</p><button>{{ ico('flecha-izquierda') }}"
         " Volver</button><button id=\"dialogoAceptar\">Confirmar</button></dialog>\n"
         "<dialog id=\"avisoSistema\"><p>{{ ico('alerta', 'w-6 h-6', 'Aviso') }}</p></dialog>\n<script>\n"
         "const UNIDADES_ENTRADA = {{ unidades_entrada()|tojson }};\n" +
         repetir("async function api_{n}(ruta, opciones) { const r = await fetch(ruta, Object.assign({headers: "
                 "{'X-Auth-Token': localStorage.getItem('velmo_token') || ''}}, opciones || {})); if (!r.ok) "
                 "throw new Error(await r.text()); return r.json(); }\n",
                 120) +
         "</script>\n{% block content %}{% endblock %}\n</body>\n</html>\n";
}

// The child page fills tema_pantalla, title and content, and leaves head and body_class at the
// defaults of base.html. Its body covers what a render has to do besides copying text: a macro
// call per table, nested loops, icons with positional and keyword arguments, an include that reads
// paso from the enclosing with, and a map written through tojson.
std::string pagina() {
  return "{% extends 'base.html' %}\n{% block tema_pantalla %}caja{% endblock %}\n"
         "{% block title %}Mozo — Velmo-lab{% endblock %}\n"
         "{% macro tarjeta(mesa) -%}\n<div class=\"card\" data-mesa=\"{{ mesa.numero }}\">"
         "{{ ico('mesa', 'w-5 h-5') }} Mesa {{ mesa.numero }}{% if mesa.abierta %} · {{ mesa.mozo|default('—') }}"
         "{% endif %}</div>\n{%- endmacro %}\n"
         "{% block content %}\n<main>\n{% for mesa in mesas %}{{ tarjeta(mesa) }}{% endfor %}\n"
         "{% for c in categorias %}<section><h2>{{ ico(c.icono, 'w-6 h-6') }} {{ c.nombre }}</h2>\n"
         "{% for p in c.productos %}<button data-id=\"{{ p.id }}\" class=\"{% if loop.first %}primero{% endif %}\">"
         "{{ p.nombre }} <b>{{ p.precio }}</b>{% if p.agotado %} {{ ico('prohibido', etiqueta='Agotado') }}{% endif %}"
         "</button>\n{% endfor %}</section>\n{% endfor %}\n"
         "{% with paso = 2 %}{% include '_comentario.html' %}{% endwith %}\n"
         "<script>const CONFIG = {{ config|tojson }};</script>\n</main>\n{% endblock %}\n";
}

// The keys must match the names that pagina() reads. The quotes in the product names and the angle
// brackets in nombre_local give the HTML escaping and the tojson filter characters to rewrite.
Valor contexto() {
  std::vector<Valor> mesas;
  // Thirty tables, of which every third is open, so ten cards print the part inside the if.
  for (int i = 1; i <= 30; ++i) {
    mesas.push_back(Valor::de_mapa({{"numero", Valor::de_entero(i)},
                                    {"abierta", Valor::de_bool(i % 3 == 0)},
                                    {"mozo", i % 2 ? Valor::de_texto("Rosa Benítez") : Valor::nada()}}));
  }
  std::vector<Valor> categorias;
  // One icon per category; the array is indexed by c, so it must hold at least as many names as
  // the loop below has turns.
  const char* iconos[] = {"hamburguesa", "pizza", "vaso", "ensalada", "torta", "papas-fritas"};
  // Declared outside both loops so that ids run on from one category to the next: 6 categories of
  // 14 products give 1 to 84. Seven of them, 11 to 77 in steps of 11, are sold out, and prices go
  // from 25500 to 67000.
  int id = 1;
  for (int c = 0; c < 6; ++c) {
    std::vector<Valor> productos;
    for (int p = 0; p < 14; ++p, ++id) {
      productos.push_back(Valor::de_mapa({{"id", Valor::de_entero(id)},
                                          {"nombre", Valor::de_texto("Lomito árabe \"especial\" #" + std::to_string(id))},
                                          {"precio", Valor::de_entero(25000 + 500 * id)},
                                          {"agotado", Valor::de_bool(id % 11 == 0)}}));
    }
    categorias.push_back(Valor::de_mapa({{"nombre", Valor::de_texto("Categoría " + std::to_string(c))},
                                         {"icono", Valor::de_texto(iconos[c])},
                                         {"productos", Valor::de_lista(std::move(productos))}}));
  }
  return Valor::de_mapa({{"mesas", Valor::de_lista(std::move(mesas))},
                         {"categorias", Valor::de_lista(std::move(categorias))},
                         {"config", Valor::de_mapa({{"nombre_local", Valor::de_texto("Lo de Rosa <Asunción>")},
                                                    {"mesas_del_local", Valor::de_texto("1-30")},
                                                    {"modalidad", Valor::de_texto("mesas")}})}});
}

Fuente fuente() {
  // The loader hands out views into these strings, so the map must outlive the environment and
  // stay unchanged; the lambda's shared pointer keeps it alive. std::less<> lets find take a
  // string_view without building a string.
  auto textos = std::make_shared<std::map<std::string, std::string, std::less<>>>();
  (*textos)["base.html"] = base();
  (*textos)["mozo.html"] = pagina();
  (*textos)["_comentario.html"] = "<footer>{{ ico('comentario') }} Paso {{ paso }}</footer>";
  // The patch table is empty, so the templates are compiled just as written above and the signing
  // scripts are not added.
  return Fuente{[textos](std::string_view n) -> std::optional<std::string_view> {
                  auto it = textos->find(n);
                  if (it == textos->end()) return std::nullopt;
                  return it->second;
                },
                {}};
}

// The environment and the context are built before the loop and stay out of the timing. Nothing is
// rendered beforehand, so the first turn also loads and compiles the three templates, and later
// turns use the kept forms.
void BM_RenderizarPaginaCompilada(benchmark::State& state) {
  auto e = entorno(fuente());
  Valor ctx = contexto();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = e->renderizar("mozo.html", ctx);
    // A template that fails to load or render ends the run with the engine's message instead of
    // reporting the time of a failure.
    if (!r.ok()) {
      state.SkipWithError(r.error().texto().c_str());
      return;
    }
    // Adds up the rendered output over all turns, so the reported throughput is in bytes of
    // finished page.
    bytes += r->size();
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  // The size of the base.html source before rendering, shown beside the times to judge them
  // against the template's length.
  state.counters["plantilla_base"] = static_cast<double>(base().size());
}
BENCHMARK(BM_RenderizarPaginaCompilada);

// For comparison: what each request would pay if the page were parsed anew.
void BM_CompilarPlantillaBase(benchmark::State& state) {
  // The source text is built once outside the loop, so that only compilar is timed. It covers
  // base.html alone: neither the child page nor the included footer is compiled here.
  auto e = entorno(fuente());
  std::string texto = base();
  for (auto _ : state) {
    auto p = e->compilar("base.html", texto);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_CompilarPlantillaBase);

}  // namespace
}  // namespace servidor::plantillas
