/*
 * Turns the text of a pasted menu or purchase into a JSON answer, reading the database but not
 * writing to it. Both entry points parse the text, accept either a bare list or an object with
 * "items", and go through the elements in paste order, adding notices to one shared list. A menu
 * gives one row per element, with the reason in "motivo" when it cannot be loaded, while a
 * purchase sends each line to "items" or to "errores". PROBAR unwraps a result or leaves the
 * function with its error, so what passes through it ends the whole request. The menu's rows are
 * written last, because writing them moves the names and prices out of the dishes that suggestions
 * and groups read.
 */
#include "nucleo/interpretar.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "nucleo/binario.h"
#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/catalogo.h"
#include "nucleo/claves.h"
#include "nucleo/cubo_consulta/peticion.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/ingredientes/resolucion.h"
#include "nucleo/ingredientes/vista.h"
#include "nucleo/patrones.h"
#include "nucleo/py.h"
#include "nucleo/productos.h"
#include "nucleo/py/filas.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/texto.h"
#include "puro/pytexto.h"
#include "puro/tiempo_periodos.h"

namespace nucleo::interpretar {
namespace {

using json_pegado::ValorPegado;
using puro::falla;
using Tipo = ValorPegado::Tipo;

// Returns a pointer into `objeto`, valid only as long as the parsed tree lives. Null means "not an
// object" or "no such key"; a key written with null gives a pointer to a None value, so callers
// test for both.
const ValorPegado* buscar(const ValorPegado& objeto, std::string_view clave) {
  const auto* d = std::get_if<std::vector<json_pegado::EntradaPegada>>(&objeto.dato);
  if (!d) return nullptr;
  for (const auto& e : *d)
    if (e.clave == clave) return &e.valor;
  return nullptr;
}

// A text or a literal number (counted as the text it was written with).
const std::string* texto_de(const ValorPegado& v) {
  // An integer is neither of the two kinds, so a name pasted as 5 counts as no text while 2.5
  // gives "2.5".
  if (const auto* s = std::get_if<std::string>(&v.dato)) return s;
  if (const auto* n = std::get_if<json_pegado::NumeroJson>(&v.dato)) return &n->texto;
  return nullptr;
}

// One pasted element, loadable or not. Its place in the list of dishes is its place in the paste,
// and suggestions and groups refer to it by that index.
struct Plato {
  std::string nombre;
  std::string descripcion;
  // No value means the dish can be loaded; suggestions and groups skip any dish that has one.
  std::optional<std::string> motivo;
  // Null when the price could not be read. It is filled even if the dish is refused for something
  // else, as for a product that already exists.
  ValorRespuesta precio = ValorRespuesta::nulo();
  // A mark only: a description that is too long does not set `motivo`.
  bool descripcion_larga = false;
  bool ya_existe = false;
  bool repetido = false;
};

// The price as a whole number of guaraníes, or the reason there is none.
puro::Resultado<puro::Entero, std::string> precio_de(const ValorPegado* valor) {
  // A missing key and an explicit null are the same case here.
  if (!valor || valor->tipo() == Tipo::None) return falla(std::string("no se leyó el precio"));
  // Text is refused even when it looks like a number: "38000" in quotes ends here with the message
  // of numero_pegado.
  auto numero = numero_pegado(*valor, "el precio");
  if (!numero) return falla(std::move(numero).error().mensaje);
  // Whole floats only; the integer of one beyond 2^53 is that float's, as
  // int(float(x)) gives.
  auto entero = entero_exacto_de_float(*numero);
  // 38000.0 and 3.8e4 both become 38000; 38000.5 has no exact integer and stops here.
  if (!entero) return falla(std::string("el precio tiene que ser en guaraníes enteros, sin decimales"));
  // Comparing after the conversion also catches -0.0, which is zero by now.
  if (*entero <= 0) return falla(std::string("el precio tiene que ser mayor que cero"));
  return std::move(*entero);
}

// `existentes` maps normalised names to names as stored. `vistos` carries the normalised names of
// earlier dishes from one call to the next, so calls must follow the paste order for "the first
// one" to be right.
Plato leer_plato(const ValorPegado& elemento, std::size_t numero, const std::unordered_map<std::string, std::string>& existentes,
                 std::set<std::string>& vistos, std::vector<std::string>& avisos) {
  Plato p;
  // The element still gives a row, with no name and a null price, so that later indices do not
  // shift.
  if (elemento.tipo() != Tipo::Dict) {
    p.motivo = "el renglón " + std::to_string(numero) + " no es un plato (tiene que ser un objeto, no " +
               json_pegado::nombre_tipo(elemento) + ")";
    return p;
  }
  avisar_campos_ignorados(elemento, {"nombre", "precio", "descripcion"}, avisos);
  // A missing name, a null and a kind that is not text all leave the name empty, and the chain
  // below reports them as one case.
  if (const ValorPegado* n = buscar(elemento, "nombre"))
    if (const std::string* t = texto_de(*n)) p.nombre = std::string(puro::pytexto::strip(*t));
  const ValorPegado* descripcion = buscar(elemento, "descripcion");
  const std::string* descripcion_texto = descripcion ? texto_de(*descripcion) : nullptr;
  // Null for a missing description, a null and a wrong kind alike; the chain below uses
  // `descripcion` itself to tell the wrong kind apart.
  if (descripcion_texto) {
    p.descripcion = std::string(puro::pytexto::strip(*descripcion_texto));
    p.descripcion_larga = !productos::validar_descripcion(puro::ValorPy::Str(p.descripcion));
  }
  // Kept aside rather than put in `motivo` at once, because the price is the last reason in the
  // order of precedence below.
  std::optional<std::string> motivo_precio;
  auto precio = precio_de(buscar(elemento, "precio"));
  if (precio) p.precio = ValorRespuesta::entero(std::move(precio).valor());
  else motivo_precio = std::move(precio).error();

  // The key on which "Café con leche" meets a stored "Cafe con Leche".
  const std::string clave = texto::normalizar_texto(p.nombre);
  // An empty name is not looked up: a stored product without a name would otherwise match each
  // nameless dish.
  auto existente = p.nombre.empty() ? existentes.end() : existentes.find(clave);
  p.ya_existe = existente != existentes.end();
  p.repetido = !p.nombre.empty() && vistos.count(clave) > 0;
  // Only the first reason that applies is shown: name, description, existing product, repetition,
  // price. A second "empanada" with price 0 is therefore reported as repeated, not as badly
  // priced. The final branch moves in an empty optional when the price was fine, which leaves the
  // dish loadable.
  if (p.nombre.empty()) p.motivo = "falta el nombre";
  else if (descripcion && descripcion->tipo() != Tipo::None && !descripcion_texto)
    p.motivo = std::string("la descripción tiene que ser texto, no ") + json_pegado::nombre_tipo(*descripcion);
  else if (p.ya_existe) p.motivo = "ya tenés «" + existente->second + "» entre tus productos";
  else if (p.repetido) p.motivo = "está repetido en lo que pegaste: se carga sólo el primero";
  else p.motivo = std::move(motivo_precio);
  // Must come after the count above, or each dish would find itself. The name is recorded whatever
  // the reason, so a dish refused for its description still makes a later one of the same name
  // repeated.
  if (!p.nombre.empty()) vistos.insert(clave);
  return p;
}

// For each pasted dish (none for those that cannot be loaded), the
// category its neighbours in the name patterns point to.
puro::Resultado<std::vector<ValorRespuesta>, ErrorNegocio> sugerir_categorias(const std::filesystem::path& ruta,
                                                                             const std::vector<Plato>& platos) {
  // One slot per dish, null until a category is chosen; interpretar_menu pairs them by index.
  std::vector<ValorRespuesta> r(platos.size(), ValorRespuesta::nulo());
  const catalogo::CategoriasYProductos leidas = PROBAR(catalogo::categorias_y_productos(ruta));
  const auto& categorias = leidas.categorias;
  const auto& productos = leidas.productos;
  if (categorias.empty()) return r;
  // All names go into one list in three stretches: categories in [0, c), products in [c, c +
  // n_productos), dishes after that. With 2 categories and 3 products, the first dish has index 5.
  const std::size_t c = categorias.size(), n_productos = productos.size();
  std::vector<std::string> nombres;
  nombres.reserve(c + n_productos + platos.size());
  // A row without a name still takes its place as an empty text; skipping it would shift the index
  // of every name behind it.
  for (const FilaPy& f : categorias) nombres.push_back(py::fila_texto(f, "nombre").value_or(""));
  for (const FilaPy& f : productos) nombres.push_back(py::fila_texto(f, "nombre_plato").value_or(""));
  for (const Plato& p : platos) nombres.push_back(p.nombre);
  const std::vector<patrones::PatronNombre> aprendidos = patrones::aprender_patrones(nombres, 2);
  // The patterns each name belongs to.
  std::vector<std::vector<std::size_t>> patrones_de(nombres.size());
  // Turns the result round: a pattern lists its names, and the loop below needs the patterns of
  // one name.
  for (std::size_t k = 0; k < aprendidos.size(); ++k)
    for (std::size_t i : aprendidos[k].indices) patrones_de[i].push_back(k);
  // The category rows by id.
  std::map<int64_t, std::size_t> fila_de_id;
  // emplace keeps the first row if an id came twice; a row whose id is not an integer cannot
  // receive votes.
  for (std::size_t i = 0; i < c; ++i)
    if (const int64_t* id = categorias[i].celda("id").si_entero()) fila_de_id.emplace(*id, i);

  for (std::size_t k = 0; k < platos.size(); ++k) {
    if (platos[k].motivo) continue;
    // A set, so that a neighbour sharing two patterns with the dish counts once. The dish itself
    // and other pasted dishes fall in too, but their indices lie beyond both ranges tested below
    // and have no effect.
    std::set<std::size_t> vecinos;
    for (std::size_t patron : patrones_de[c + n_productos + k])
      vecinos.insert(aprendidos[patron].indices.begin(), aprendidos[patron].indices.end());
    std::vector<std::size_t> directas;
    std::map<std::size_t, int> votos;  // by category row
    for (std::size_t i : vecinos) {
      if (i < c) {
        // A category named like the dish is a candidate by itself, provided it has an id to answer
        // with.
        if (categorias[i].celda("id").si_entero()) directas.push_back(i);
      } else if (i < c + n_productos) {
        // A similar product votes for its category. One without a category, or with one that was
        // not read, casts no vote.
        if (const int64_t* id = productos[i - c].celda("id_categoria").si_entero())
          if (auto it = fila_de_id.find(*id); it != fila_de_id.end()) ++votos[it->second];
      }
    }
    std::optional<std::size_t> elegida;
    // A single matching category beats any number of votes. With none or several, the products
    // decide.
    if (directas.size() == 1) {
      elegida = directas.front();
    } else if (!votos.empty()) {
      auto mejor = std::max_element(votos.begin(), votos.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
      // max_element returns the first of equal maxima, so a tie has to be looked for apart. Votes
      // of 2 and 1 choose the first; votes of 1 and 1 count two at the maximum and leave the
      // suggestion null.
      const bool empate = std::count_if(votos.begin(), votos.end(), [&](const auto& v) { return v.second == mejor->second; }) > 1;
      if (!empate) elegida = mejor->first;
    }
    if (elegida)
      r[k] = ValorRespuesta::dict({{"id", valor_sql_a_py(categorias[*elegida].celda("id"))},
                                   {"nombre", valor_sql_a_py(categorias[*elegida].celda("nombre"))}});
  }
  return r;
}

// Python's repr of a pasted value once it is a request value (a literal
// number shows as the quoted text it was written with).
std::string repr_pegado(const ValorPegado& v) { return py::repr_o_error(json_pegado::valor_pegado_a_py(v)); }

// Takes the list by value so that a caller done with it can move it in and each text is moved on,
// not copied.
std::vector<ValorRespuesta> textos(std::vector<std::string> lista) {
  std::vector<ValorRespuesta> r;
  r.reserve(lista.size());
  for (std::string& t : lista) r.push_back(ValorRespuesta::texto(std::move(t)));
  return r;
}

// {"texto", "id_proveedor", "nombre"}, or null with maybe a notice.
puro::Resultado<ValorRespuesta, ErrorNegocio> leer_proveedor(const std::filesystem::path& ruta, const ValorPegado* valor,
                                                             std::vector<std::string>& avisos) {
  // Not giving a supplier is no error: missing, null and blank text all give null without a
  // notice. Only a value of the wrong kind gets one.
  if (!valor || valor->tipo() == Tipo::None) return ValorRespuesta::nulo();
  const std::string* texto = texto_de(*valor);
  if (!texto) {
    avisos.push_back("No pude leer el proveedor " + repr_pegado(*valor) + ": queda vacío (se espera el nombre)");
    return ValorRespuesta::nulo();
  }
  const std::string limpio(puro::pytexto::strip(*texto));
  if (limpio.empty()) return ValorRespuesta::nulo();
  // The supplier's stored name is normalised in the same way below, so case, accents and doubled
  // blanks do not prevent a match.
  const std::string buscado = texto::normalizar_texto(limpio);
  ValorRespuesta id = ValorRespuesta::nulo(), nombre = ValorRespuesta::nulo();
  // Read only once there is a name to look for; a failure here ends the request instead of
  // becoming a notice.
  const ValorRespuesta proveedores = PROBAR(catalogo::listar_proveedores(ruta));
  if (const auto* lista = proveedores.si_lista())
    for (const ValorRespuesta& p : *lista) {
      const ValorRespuesta n = nucleo::valor_de_clave(&p, "nombre");
      if (n.si_texto() && texto::normalizar_texto(*n.si_texto()) == buscado) {
        id = nucleo::valor_de_clave(&p, "id");
        nombre = n;
        // The first match in list order wins.
        break;
      }
    }
  // With no match the pasted text is still returned, beside a null id and name, which differs from
  // the plain null of "no supplier given".
  return ValorRespuesta::dict(
      {{"texto", ValorRespuesta::texto(limpio)}, {"id_proveedor", std::move(id)}, {"nombre", std::move(nombre)}});
}

// {"texto", "iso"}, or null with maybe a notice.
puro::Resultado<ValorRespuesta, ErrorNegocio> leer_fecha(const ValorPegado* valor, const puro::tiempo::Reloj& reloj,
                                                         std::vector<std::string>& avisos) {
  if (!valor || valor->tipo() == Tipo::None) return ValorRespuesta::nulo();
  const std::string* texto = texto_de(*valor);
  // Empty both for blank text and for a value that is not text; the next line tests `texto` to
  // tell them apart, since blank text passes silently and the other deserves a notice.
  const std::string limpio = texto ? std::string(puro::pytexto::strip(*texto)) : std::string();
  if (texto && limpio.empty()) return ValorRespuesta::nulo();
  std::optional<puro::tiempo::Fecha> fecha;
  if (texto) {
    // The flag selects the form to read, and the second is tried only if the first fails, so both
    // 5/3/2024 and 2024-03-05 are taken.
    fecha = cubo_consulta::fecha_de_texto(limpio, true);
    if (!fecha) fecha = cubo_consulta::fecha_de_texto(limpio, false);
  }
  if (!fecha) {
    // Quotes the value as pasted, blanks included, not the stripped text.
    avisos.push_back("No pude leer la fecha " + repr_pegado(*valor) + ": queda vacía (se espera dd/mm/aaaa)");
    return ValorRespuesta::nulo();
  }
  char iso[16];
  // Zero-padded to the fixed ISO width, so 1/1/0001 gives "0001-01-01". snprintf cuts at the
  // buffer's size rather than writing past it.
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", fecha->anio, fecha->mes, fecha->dia);
  // Called for its verdict only: today is accepted and tomorrow is not. The answer below uses the
  // text already built.
  auto hoy = puro::tiempo::leer_fecha_no_futura(puro::ValorPy::Str(iso), reloj);
  if (!hoy) {
    avisos.push_back(std::move(hoy).error().mensaje + ". La fecha queda vacía");
    return ValorRespuesta::nulo();
  }
  return ValorRespuesta::dict({{"texto", ValorRespuesta::texto(limpio)}, {"iso", ValorRespuesta::texto(iso)}});
}

// Compared exactly, so "KG" and " kg" are refused. The message in leer_renglon spells the list out
// by hand and has to change along with this one.
constexpr std::string_view kUnidades[] = {"kg", "g", "ml", "litro", "unidad"};

// One line as {"nombre", "unidad", "cantidad", "precio_unitario",
// "resolucion"}, or the Valor message of its first failing step (the
// caller labels it). Any other failure is the outer error.
using RenglonLeido = puro::Resultado<ValorRespuesta, std::string>;
// Two levels of failure: the inner one belongs to this line and lets the others go on, the outer
// one ends the request. The checks run in the order unit, quantity, price, and the first to fail
// gives the only message.
puro::Resultado<RenglonLeido, ErrorNegocio> leer_renglon(const std::filesystem::path& ruta, const ValorPegado& renglon,
                                                         const std::string& nombre) {
  // Sorts a failure into its level: a Valor keeps just its text as the line's problem, any other
  // class goes out whole.
  auto mensaje = [](ErrorNegocio e) -> puro::Resultado<RenglonLeido, ErrorNegocio> {
    if (e.clase != ErrorNegocio::Clase::Valor) return falla(std::move(e));
    return RenglonLeido(falla(std::move(e.mensaje)));
  };
  const ValorPegado* unidad = buscar(renglon, "unidad");
  // Only real text is taken here, unlike for names, so a unit written as 1.5 is refused and quoted
  // as '1.5'.
  const std::string* u = unidad ? std::get_if<std::string>(&unidad->dato) : nullptr;
  if (!u || std::find(std::begin(kUnidades), std::end(kUnidades), *u) == std::end(kUnidades))
    return mensaje(ErrorNegocio::Valor("unidad inválida: " + (unidad ? repr_pegado(*unidad) : std::string("None")) +
                                       " (válidas: kg, g, litro, ml, unidad)"));

  const ValorPegado* cantidad = buscar(renglon, "cantidad");
  // A missing quantity becomes None and so gets the same "no puede quedar en blanco" message as a
  // null.
  const puro::ValorPy py_cantidad = cantidad ? json_pegado::valor_pegado_a_py(*cantidad) : puro::ValorPy::None();
  auto base = cantidad_a_base_por_nombre(py_cantidad, *u, {.campo = "la cantidad"});
  if (!base) return mensaje(cantidades_plata::error_cantidad_a_negocio(std::move(base).error()));
  // The text is built again from the base quantity, not copied from the paste: "1.50" kg comes
  // back as "1.5".
  auto texto_cantidad = ingredientes::cantidad_base_a_texto(*base, *u);
  if (!texto_cantidad) return mensaje(std::move(texto_cantidad).error());

  const ValorPegado* precio = buscar(renglon, "precio_unitario");
  if (!precio || precio->tipo() == Tipo::None) return mensaje(ErrorNegocio::Valor("falta el precio unitario"));
  auto x = numero_pegado(*precio, "el precio unitario");
  if (!x) return mensaje(std::move(x).error());
  // Zero is accepted, as are fractions, in contrast to a menu price.
  if (*x < 0) return mensaje(ErrorNegocio::Valor("el precio no puede ser negativo"));

  // Last, because it looks the name up in the database and a line already refused does not need
  // it. It goes through PROBAR and not through `mensaje`, so its failure ends the request whatever
  // its class.
  ValorRespuesta resolucion = PROBAR(ingredientes::resolver_ingrediente(ruta, nombre, *u));
  return RenglonLeido(ValorRespuesta::dict({{"nombre", ValorRespuesta::texto(nombre)},
                                            {"unidad", ValorRespuesta::texto(*u)},
                                            {"cantidad", ValorRespuesta::texto(std::move(*texto_cantidad))},
                                            {"precio_unitario", ValorRespuesta::calculado(*x)},
                                            {"resolucion", std::move(resolucion)}}));
}

}  // namespace

void avisar_campos_ignorados(const ValorPegado& valor, std::initializer_list<std::string_view> permitidas,
                             std::vector<std::string>& avisos) {
  const auto* d = std::get_if<std::vector<json_pegado::EntradaPegada>>(&valor.dato);
  if (!d) return;
  // The set gives the byte order and drops repeats within this object; the search below drops
  // those from earlier calls. A "categoria" key in thirty dishes gives one notice.
  std::set<std::string> ignoradas;
  for (const auto& e : *d)
    if (std::find(permitidas.begin(), permitidas.end(), e.clave) == permitidas.end()) ignoradas.insert(e.clave);
  for (const std::string& clave : ignoradas) {
    std::string aviso = "campo ignorado: '" + clave + "'";
    if (std::find(avisos.begin(), avisos.end(), aviso) == avisos.end()) avisos.push_back(std::move(aviso));
  }
}

puro::Resultado<double, ErrorNegocio> numero_pegado(const ValorPegado& valor, std::string_view campo) {
  // In this general conversion a literal with a fraction becomes its text, which would be refused
  // as not a number; the branch below replaces it with the number read from that text.
  puro::ValorPy py = json_pegado::valor_pegado_a_py(valor);
  if (const auto* literal = std::get_if<json_pegado::NumeroJson>(&valor.dato))
    // The reader only keeps valid literals; the body reader reads them as
    // Python's float() does.
    if (auto leido = leer_json(literal->texto)) py = std::move(*leido);
  auto numero = entrada::a_numero_finito(py, campo);
  // Made a Valor so that leer_renglon keeps it as the problem of one line.
  if (!numero) return falla(ErrorNegocio::Valor(std::move(numero).error()));
  return *numero;
}

puro::Resultado<ValorRespuesta, ErrorNegocio> interpretar_menu(const std::filesystem::path& ruta,
                                                              const puro::ValorPy& texto) {
  json_pegado::LecturaPegada leida = PROBAR(json_pegado::leer_json_pegado(texto));
  std::vector<std::string> avisos;
  if (leida.recortado) avisos.push_back("Se ignoró el texto que rodeaba al JSON");
  // Stays null when an object has no "items"; the check below treats that like an "items" that is
  // not a list.
  const ValorPegado* lista = nullptr;
  if (leida.valor.tipo() == Tipo::Dict) {
    avisar_campos_ignorados(leida.valor, {"items"}, avisos);
    lista = buscar(leida.valor, "items");
  } else {
    lista = &leida.valor;
  }
  const auto* elementos = lista ? std::get_if<std::vector<ValorPegado>>(&lista->dato) : nullptr;
  if (!elementos) return falla(ErrorNegocio::Valor("El JSON tiene que ser una lista de platos, o {\"items\": [...]}"));
  if (elementos->empty()) return falla(ErrorNegocio::Valor("El JSON no tiene ningún plato"));

  std::unordered_map<std::string, std::string> existentes;
  for (const FilaPy& f : PROBAR(catalogo::nombres_de_productos(ruta))) {
    const std::string nombre = py::fila_texto(f, "nombre_plato").value_or("");
    // If two products share a normalised name, the one read last is quoted in the message.
    existentes[texto::normalizar_texto(nombre)] = nombre;
  }
  std::vector<Plato> platos;
  std::set<std::string> vistos;
  // Counted from one for messages: the ninth element is "el renglón 9".
  for (std::size_t i = 0; i < elementos->size(); ++i)
    platos.push_back(leer_plato((*elementos)[i], i + 1, existentes, vistos, avisos));

  std::vector<ValorRespuesta> sugeridas = PROBAR(sugerir_categorias(ruta, platos));

  ValorRespuesta::Lista grupos;
  const ValorRespuesta categorias = PROBAR(catalogo::listar_categorias(ruta));
  // With no categories there is nothing to assign to a group, so "grupos" stays empty however
  // alike the dishes are.
  if (const auto* l = categorias.si_lista(); l && !l->empty()) {
    // Patterns are learned from the loadable dishes alone, so their indices count only those; this
    // list leads back to the paste. If dish 1 of four is refused, it holds 0, 2, 3, and a pattern
    // over 0 and 2 is answered as 0 and 3.
    std::vector<std::size_t> cargables;
    std::vector<std::string> nombres;
    for (std::size_t i = 0; i < platos.size(); ++i)
      if (!platos[i].motivo) {
        cargables.push_back(i);
        nombres.push_back(platos[i].nombre);
      }
    for (const patrones::PatronNombre& p : patrones::aprender_patrones(nombres, 2)) {
      ValorRespuesta::Lista indices;
      for (std::size_t i : p.indices) indices.push_back(ValorRespuesta::entero(static_cast<int64_t>(cargables[i])));
      grupos.push_back(ValorRespuesta::dict(
          {{"patron", ValorRespuesta::texto(p.palabra)}, {"indices", ValorRespuesta::lista(std::move(indices))}}));
    }
  }

  ValorRespuesta::Lista items;
  for (std::size_t i = 0; i < platos.size(); ++i) {
    // Not const, because the row is built by moving the dish's contents out; `platos` must not be
    // read for them afterwards.
    Plato& p = platos[i];
    const bool cargable = !p.motivo;
    items.push_back(ValorRespuesta::dict({
        {"nombre", ValorRespuesta::texto(std::move(p.nombre))},
        {"precio", std::move(p.precio)},
        {"descripcion", ValorRespuesta::texto(std::move(p.descripcion))},
        {"descripcion_larga", ValorRespuesta::booleano(p.descripcion_larga)},
        {"cargable", ValorRespuesta::booleano(cargable)},
        {"motivo", cargable ? ValorRespuesta::nulo() : ValorRespuesta::texto(std::move(*p.motivo))},
        {"ya_existe", ValorRespuesta::booleano(p.ya_existe)},
        {"repetido", ValorRespuesta::booleano(p.repetido)},
        {"categoria_sugerida", std::move(sugeridas[i])},
    }));
  }
  return ValorRespuesta::dict({
      {"items", ValorRespuesta::lista(std::move(items))},
      {"avisos", ValorRespuesta::lista(textos(std::move(avisos)))},
      {"grupos", ValorRespuesta::lista(std::move(grupos))},
      {"max_descripcion", ValorRespuesta::entero(int64_t{kMaxDescripcion})},
  });
}

puro::Resultado<ValorRespuesta, ErrorNegocio> interpretar_compra(const std::filesystem::path& ruta,
                                                                const puro::ValorPy& texto,
                                                                const puro::tiempo::Reloj& reloj) {
  json_pegado::LecturaPegada leida = PROBAR(json_pegado::leer_json_pegado(texto));
  std::vector<std::string> avisos;
  if (leida.recortado) avisos.push_back("Se ignoró el texto que rodeaba al JSON");
  // Both stay null when the paste is a bare list, which has no place for them.
  ValorRespuesta proveedor = ValorRespuesta::nulo(), fecha = ValorRespuesta::nulo();
  const ValorPegado* lista = nullptr;
  if (leida.valor.tipo() == Tipo::Dict) {
    // This order fixes the order of the notices: trimmed text, ignored keys of the object,
    // supplier, date, then the keys of each line.
    avisar_campos_ignorados(leida.valor, {"items", "proveedor", "fecha"}, avisos);
    proveedor = PROBAR(leer_proveedor(ruta, buscar(leida.valor, "proveedor"), avisos));
    fecha = PROBAR(leer_fecha(buscar(leida.valor, "fecha"), reloj, avisos));
    lista = buscar(leida.valor, "items");
  } else {
    lista = &leida.valor;
  }
  const auto* renglones = lista ? std::get_if<std::vector<ValorPegado>>(&lista->dato) : nullptr;
  if (!renglones)
    return falla(ErrorNegocio::Valor("El JSON tiene que ser una lista de renglones, o {\"items\": [...]}"));
  if (renglones->empty()) return falla(ErrorNegocio::Valor("El JSON no tiene ningún renglón"));

  ValorRespuesta::Lista items;
  std::vector<std::string> errores;
  for (std::size_t i = 0; i < renglones->size(); ++i) {
    const ValorPegado& r = (*renglones)[i];
    // Numbered by place in the paste. "items" leaves out refused lines, so its own indices do not
    // match these numbers.
    const std::string etiqueta = "Ítem " + std::to_string(i + 1);
    if (r.tipo() != Tipo::Dict) {
      errores.push_back(etiqueta + ": cada renglón tiene que ser un objeto, no " + json_pegado::nombre_tipo(r));
      continue;
    }
    // Before the checks, so a line that ends up refused still reports its ignored keys.
    avisar_campos_ignorados(r, {"nombre", "unidad", "cantidad", "precio_unitario"}, avisos);
    const ValorPegado* n = buscar(r, "nombre");
    const std::string* pegado = n ? texto_de(*n) : nullptr;
    const std::string nombre = pegado ? std::string(puro::pytexto::strip(*pegado)) : std::string();
    // Past this point `pegado` is not null, since only a pasted text can give a name; the error
    // label below relies on it.
    if (nombre.empty()) {
      errores.push_back(etiqueta + " (?): falta el nombre del ingrediente");
      continue;
    }
    RenglonLeido leido = PROBAR(leer_renglon(ruta, r, nombre));
    // The label quotes the name as pasted, blanks included, while the item carries it stripped.
    if (leido) items.push_back(std::move(leido).valor());
    else errores.push_back(etiqueta + " (" + *pegado + "): " + std::move(leido).error());
  }
  return ValorRespuesta::dict({{"items", ValorRespuesta::lista(std::move(items))},
                               {"errores", ValorRespuesta::lista(textos(std::move(errores)))},
                               {"avisos", ValorRespuesta::lista(textos(std::move(avisos)))},
                               {"proveedor", std::move(proveedor)},
                               {"fecha", std::move(fecha)}});
}

}  // namespace nucleo::interpretar
