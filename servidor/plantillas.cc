#include "servidor/plantillas.h"

#include <algorithm>
#include <array>
#include <string>

#include "nucleo/rutas.h"
#include "puro/cantidades.h"
#include "puro/diagnostico.h"
#include "puro/utf8.h"
#include "servidor/recursos.h"
#include "transversal/iconos.h"

namespace servidor::plantillas {

using jinja::Argumentos;
using jinja::Resultado;
using jinja::TipoError;
using jinja::Valor;

namespace {

// Rows land here together with the templates they patch, each written
// {"name", R"d(find)d", R"d(replace)d", "note"} so that the Jinja2 oracle in
// tools/oraculo can read the table too. Templates are written in their
// patched form; only the frame's row stays, so that the mechanism runs on
// every page.
constexpr std::array<Parche, 1> kParches{{
    // The signing script replaces fetch before any other script of the page
    // runs, so every request of a paired device goes out signed.
    {"base.html", R"x(</title>
)x", R"x(</title>
<script type="importmap">{"imports": {"@noble/hashes/crypto": "/static/vendor/noble-hashes-1.0.0/esm/cryptoBrowser.js"}}</script>
<script src="/static/firma/firma.js"></script>
)x", "firma de los aparatos antes que todo script"},
}};

// A name the main set refuses without looking: an empty piece (leading,
// trailing or doubled slash), a "." or ".." piece, or a backslash.
bool nombre_rechazado(std::string_view nombre) {
  if (nombre.find('\\') != std::string_view::npos) return true;
  std::size_t desde = 0;
  for (;;) {
    std::size_t barra = nombre.find('/', desde);
    std::string_view pieza = nombre.substr(desde, barra == std::string_view::npos ? std::string_view::npos : barra - desde);
    if (pieza.empty() || pieza == "." || pieza == "..") return true;
    if (barra == std::string_view::npos) return false;
    desde = barra + 1;
  }
}

bool termina_en(std::string_view s, std::string_view fin) { return s.size() >= fin.size() && s.substr(s.size() - fin.size()) == fin; }

// The text of a value as the functions read their text arguments.
std::string texto_argumento(const Valor& v) {
  return v.tipo() == Valor::Tipo::Texto ? std::string(v.texto()) : jinja::texto_de(v);
}

// The units the number readers of the pages know, in the order they are
// looked up; the maps are written sorted by name.
constexpr std::array<std::string_view, 5> kNombresUnidades = {"kg", "g", "litro", "ml", "unidad"};

// One entry per unit, with the value `dato` makes of its row.
template <class F>
Resultado<Valor> mapa_de_unidades(F dato) {
  std::vector<Valor::Entrada> m;
  for (std::string_view nombre : kNombresUnidades) {
    auto u = puro::cantidades::buscar_unidad(nombre);
    if (!u.ok()) return jinja::error(TipoError::OperacionInvalida, u.error().mensaje);
    m.emplace_back(std::string(nombre), dato(**u));
  }
  std::sort(m.begin(), m.end(), [](const Valor::Entrada& x, const Valor::Entrada& y) { return x.first < y.first; });
  return Valor::de_mapa(std::move(m));
}

// For the functions that take no argument at all.
template <class F>
jinja::Funcion sin_argumentos(F f) {
  return [f](const Argumentos& a) -> Resultado<Valor> {
    if (auto e = a.limitar(0)) return std::move(*e);
    return f();
  };
}

}  // namespace

const std::span<const Parche> PARCHES_PLANTILLAS = kParches;

puro::Resultado<std::string, std::string> aplicar_parches(std::span<const Parche> tabla, std::string_view nombre,
                                                          std::string texto) {
  for (const Parche& p : tabla) {
    if (p.plantilla != nombre) continue;
    std::size_t veces = 0;
    std::size_t donde = std::string::npos;
    if (!p.buscar.empty()) {
      for (std::size_t k = texto.find(p.buscar); k != std::string::npos; k = texto.find(p.buscar, k + p.buscar.size())) {
        if (veces == 0) donde = k;
        ++veces;
      }
    }
    if (veces != 1) {
      return puro::falla("el parche de kelp sobre " + std::string(nombre) + " (" + std::string(p.nota) +
                         ") no calza: su texto aparece " + std::to_string(veces) + " veces");
    }
    texto.replace(donde, p.buscar.size(), p.reemplazo);
  }
  return texto;
}

puro::Resultado<std::string, std::string> aplicar_parches(std::string_view nombre, std::string texto) {
  return aplicar_parches(PARCHES_PLANTILLAS, nombre, std::move(texto));
}

Fuente fuente_incorporada() {
  return Fuente{[](std::string_view nombre) { return recursos::buscar("plantillas", nombre); }, PARCHES_PLANTILLAS};
}

Resultado<std::optional<std::string>> leer_plantilla(const Fuente& fuente, std::string_view nombre) {
  using Texto = std::optional<std::string>;
  if (nombre.size() >= 7 && nombre.substr(0, 7) == "acceso/") {
    auto t = fuente.buscar(nombre);
    if (!t || !puro::utf8::es_valido(*t)) return Texto();
    return Texto(std::string(*t));
  }
  if (nombre_rechazado(nombre)) return Texto();
  auto t = fuente.buscar(nombre);
  if (!t) return Texto();
  if (!puro::utf8::es_valido(*t)) return jinja::error(TipoError::OperacionInvalida, "no se pudo leer la plantilla");
  auto parchado = aplicar_parches(fuente.parches, nombre, std::string(*t));
  if (!parchado) return jinja::error(TipoError::OperacionInvalida, std::move(parchado).error());
  return Texto(std::move(parchado).valor());
}

Resultado<std::optional<std::string>> leer_plantilla(std::string_view nombre) {
  return leer_plantilla(fuente_incorporada(), nombre);
}

bool escape_por_nombre(std::string_view nombre) {
  std::string bajo(nombre);
  for (char& c : bajo) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return termina_en(bajo, ".html") || termina_en(bajo, ".htm") || termina_en(bajo, ".xml") || termina_en(bajo, ".xhtml");
}

void formatear_valor(const Valor& valor, bool escapar, std::string& salida) {
  if (valor.tipo() == Valor::Tipo::Nada) {
    salida += "None";
  } else if (valor.tipo() == Valor::Tipo::Booleano) {
    salida += valor.booleano() ? "True" : "False";
  } else {
    jinja::formatear_por_defecto(valor, escapar, salida);
  }
}

std::string codificar_ruta(std::string_view nombre) {
  return nucleo::rutas::codificar_por_ciento(nombre, "_.-~!$&'()*+,/:;=@");
}

// Read as the Python function url_for(endpoint, **valores): a keyword given
// an undefined value is given all the same, and its text is empty.
Resultado<Valor> url_for(const Argumentos& args) {
  if (args.posicionales.size() > 1) return jinja::error(TipoError::DemasiadosArgumentos, "too many arguments");
  if (args.posicionales.empty()) {
    return jinja::error(TipoError::FaltaArgumento, "url_for() missing 1 required positional argument: 'endpoint'");
  }
  std::string endpoint = texto_argumento(args.posicionales[0]);
  if (endpoint != "static") {
    return jinja::error(TipoError::OperacionInvalida, "url_for(" + puro::diagnostico::citar(endpoint) + ") no está traducido: sólo 'static'");
  }
  if (auto e = args.limitar(1, {"filename"})) return std::move(*e);
  const Valor* archivo = args.nombrado("filename");
  if (archivo == nullptr) return jinja::error(TipoError::FaltaArgumento, "missing keyword argument 'filename'");
  return Valor::de_texto("/static/" + codificar_ruta(texto_argumento(*archivo)));
}

std::optional<std::string> texto_opcional(const Valor* valor) {
  if (valor == nullptr || !jinja::es_verdadero(*valor)) return std::nullopt;
  return texto_argumento(*valor);
}

// Read as the Python function ico(nombre, clase=None, etiqueta=None): the
// name has no default, so a call without it fails before anything else is
// looked at.
Resultado<Valor> ico(const Argumentos& args) {
  if (args.posicionales.empty()) {
    return jinja::error(TipoError::FaltaArgumento, "ico() missing 1 required positional argument: 'nombre'");
  }
  if (auto e = args.limitar(3, {"clase", "etiqueta"})) return std::move(*e);
  const Valor& n = args.posicionales[0];
  std::string nombre = n.es_indefinido() || n.tipo() == Valor::Tipo::Nada ? std::string("None") : texto_argumento(n);
  auto opcional = [&](std::string_view clave, std::size_t posicion) -> std::optional<std::string> {
    if (const Valor* v = args.nombrado(clave)) return texto_opcional(v);
    if (posicion < args.posicionales.size()) return texto_opcional(&args.posicionales[posicion]);
    return std::nullopt;
  };
  std::optional<std::string> clase = opcional("clase", 1);
  std::optional<std::string> etiqueta = opcional("etiqueta", 2);
  return Valor::seguro(transversal::iconos::svg_icono(nombre, clase, etiqueta));
}

Resultado<Valor> unidades_entrada() {
  return mapa_de_unidades([](const puro::cantidades::UnidadMedida& u) {
    return Valor::de_entero(static_cast<std::int64_t>(u.decimales));
  });
}

Resultado<Valor> unidades_fisicas() {
  return mapa_de_unidades([](const puro::cantidades::UnidadMedida& u) {
    return Valor::de_lista({Valor::de_texto(std::string(u.dimension)), Valor::de_entero(u.factor)});
  });
}

std::shared_ptr<const jinja::Entorno> entorno(Fuente fuente) {
  auto e = std::make_shared<jinja::Entorno>();
  e->fijar_cargador([f = std::move(fuente)](std::string_view nombre) { return leer_plantilla(f, nombre); });
  e->fijar_escape(escape_por_nombre);
  e->fijar_formateador(formatear_valor);
  // The constant results are built once and shared by every render.
  e->agregar_funcion("url_for", url_for);
  e->agregar_funcion("ico", ico);
  e->agregar_funcion("sprite_iconos", sin_argumentos([sprite = Valor::seguro(transversal::iconos::sprite())] { return sprite; }));
  std::vector<Valor> nombres;
  for (std::string_view n : transversal::iconos::nombres()) nombres.push_back(Valor::de_texto(std::string(n)));
  e->agregar_funcion("iconos_nombres", sin_argumentos([lista = Valor::de_lista(std::move(nombres))] { return lista; }));
  e->agregar_funcion("iconos_dibujo_faltante", sin_argumentos([dibujo = Valor::de_texto(std::string(
                                                                   transversal::iconos::DIBUJO_FALTANTE))] { return dibujo; }));
  e->agregar_funcion("unidades_entrada", sin_argumentos(unidades_entrada));
  e->agregar_funcion("unidades_fisicas", sin_argumentos(unidades_fisicas));
  e->agregar_filtro("tojson", tojson);
  return e;
}

std::shared_ptr<const jinja::Entorno> entorno() { return entorno(fuente_incorporada()); }

}  // namespace servidor::plantillas
