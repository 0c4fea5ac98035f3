#include "nucleo/interpretar.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "nucleo/binario.h"
#include "nucleo/catalogo.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/patrones.h"
#include "nucleo/productos.h"
#include "nucleo/py/filas.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/texto.h"
#include "puro/pytexto.h"

namespace nucleo::interpretar {
namespace {

using json_pegado::ValorPegado;
using puro::falla;
using Tipo = ValorPegado::Tipo;

const ValorPegado* buscar(const ValorPegado& objeto, std::string_view clave) {
  const auto* d = std::get_if<std::vector<json_pegado::EntradaPegada>>(&objeto.dato);
  if (!d) return nullptr;
  for (const auto& e : *d)
    if (e.clave == clave) return &e.valor;
  return nullptr;
}

// A text or a literal number (counted as the text it was written with).
const std::string* texto_de(const ValorPegado& v) {
  if (const auto* s = std::get_if<std::string>(&v.dato)) return s;
  if (const auto* n = std::get_if<json_pegado::NumeroJson>(&v.dato)) return &n->texto;
  return nullptr;
}

struct Plato {
  std::string nombre;
  std::string descripcion;
  std::optional<std::string> motivo;
  ValorRespuesta precio = ValorRespuesta::nulo();
  bool descripcion_larga = false;
  bool ya_existe = false;
  bool repetido = false;
};

// The price as a whole number of guaraníes, or the reason there is none.
puro::Resultado<puro::Entero, std::string> precio_de(const ValorPegado* valor) {
  if (!valor || valor->tipo() == Tipo::None) return falla(std::string("no se leyó el precio"));
  auto numero = numero_pegado(*valor, "el precio");
  if (!numero) return falla(std::move(numero).error().mensaje);
  // Whole floats only; the integer of one beyond 2^53 is that float's, as
  // int(float(x)) gives.
  auto entero = entero_exacto_de_float(*numero);
  if (!entero) return falla(std::string("el precio tiene que ser en guaraníes enteros, sin decimales"));
  if (*entero <= 0) return falla(std::string("el precio tiene que ser mayor que cero"));
  return std::move(*entero);
}

Plato leer_plato(const ValorPegado& elemento, std::size_t numero, const std::unordered_map<std::string, std::string>& existentes,
                 std::set<std::string>& vistos, std::vector<std::string>& avisos) {
  Plato p;
  if (elemento.tipo() != Tipo::Dict) {
    p.motivo = "el renglón " + std::to_string(numero) + " no es un plato (tiene que ser un objeto, no " +
               json_pegado::nombre_tipo(elemento) + ")";
    return p;
  }
  avisar_campos_ignorados(elemento, {"nombre", "precio", "descripcion"}, avisos);
  if (const ValorPegado* n = buscar(elemento, "nombre"))
    if (const std::string* t = texto_de(*n)) p.nombre = std::string(puro::pytexto::strip(*t));
  const ValorPegado* descripcion = buscar(elemento, "descripcion");
  const std::string* descripcion_texto = descripcion ? texto_de(*descripcion) : nullptr;
  if (descripcion_texto) {
    p.descripcion = std::string(puro::pytexto::strip(*descripcion_texto));
    p.descripcion_larga = !productos::validar_descripcion(puro::ValorPy::Str(p.descripcion));
  }
  std::optional<std::string> motivo_precio;
  auto precio = precio_de(buscar(elemento, "precio"));
  if (precio) p.precio = ValorRespuesta::entero(std::move(precio).valor());
  else motivo_precio = std::move(precio).error();

  const std::string clave = texto::normalizar_texto(p.nombre);
  auto existente = p.nombre.empty() ? existentes.end() : existentes.find(clave);
  p.ya_existe = existente != existentes.end();
  p.repetido = !p.nombre.empty() && vistos.count(clave) > 0;
  if (p.nombre.empty()) p.motivo = "falta el nombre";
  else if (descripcion && descripcion->tipo() != Tipo::None && !descripcion_texto)
    p.motivo = std::string("la descripción tiene que ser texto, no ") + json_pegado::nombre_tipo(*descripcion);
  else if (p.ya_existe) p.motivo = "ya tenés «" + existente->second + "» entre tus productos";
  else if (p.repetido) p.motivo = "está repetido en lo que pegaste: se carga sólo el primero";
  else p.motivo = std::move(motivo_precio);
  if (!p.nombre.empty()) vistos.insert(clave);
  return p;
}

// For each pasted dish (none for those that cannot be loaded), the
// category its neighbours in the name patterns point to.
puro::Resultado<std::vector<ValorRespuesta>, ErrorNegocio> sugerir_categorias(const std::filesystem::path& ruta,
                                                                             const std::vector<Plato>& platos) {
  std::vector<ValorRespuesta> r(platos.size(), ValorRespuesta::nulo());
  const catalogo::CategoriasYProductos leidas = PROBAR(catalogo::categorias_y_productos(ruta));
  const auto& categorias = leidas.categorias;
  const auto& productos = leidas.productos;
  if (categorias.empty()) return r;
  const std::size_t c = categorias.size(), n_productos = productos.size();
  std::vector<std::string> nombres;
  nombres.reserve(c + n_productos + platos.size());
  for (const FilaPy& f : categorias) nombres.push_back(py::fila_texto(f, "nombre").value_or(""));
  for (const FilaPy& f : productos) nombres.push_back(py::fila_texto(f, "nombre_plato").value_or(""));
  for (const Plato& p : platos) nombres.push_back(p.nombre);
  const std::vector<patrones::PatronNombre> aprendidos = patrones::aprender_patrones(nombres, 2);
  // The patterns each name belongs to.
  std::vector<std::vector<std::size_t>> patrones_de(nombres.size());
  for (std::size_t k = 0; k < aprendidos.size(); ++k)
    for (std::size_t i : aprendidos[k].indices) patrones_de[i].push_back(k);
  // The category rows by id.
  std::map<int64_t, std::size_t> fila_de_id;
  for (std::size_t i = 0; i < c; ++i)
    if (const int64_t* id = categorias[i].celda("id").si_entero()) fila_de_id.emplace(*id, i);

  for (std::size_t k = 0; k < platos.size(); ++k) {
    if (platos[k].motivo) continue;
    std::set<std::size_t> vecinos;
    for (std::size_t patron : patrones_de[c + n_productos + k])
      vecinos.insert(aprendidos[patron].indices.begin(), aprendidos[patron].indices.end());
    std::vector<std::size_t> directas;
    std::map<std::size_t, int> votos;  // by category row
    for (std::size_t i : vecinos) {
      if (i < c) {
        if (categorias[i].celda("id").si_entero()) directas.push_back(i);
      } else if (i < c + n_productos) {
        if (const int64_t* id = productos[i - c].celda("id_categoria").si_entero())
          if (auto it = fila_de_id.find(*id); it != fila_de_id.end()) ++votos[it->second];
      }
    }
    std::optional<std::size_t> elegida;
    if (directas.size() == 1) {
      elegida = directas.front();
    } else if (!votos.empty()) {
      auto mejor = std::max_element(votos.begin(), votos.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
      const bool empate = std::count_if(votos.begin(), votos.end(), [&](const auto& v) { return v.second == mejor->second; }) > 1;
      if (!empate) elegida = mejor->first;
    }
    if (elegida)
      r[k] = ValorRespuesta::dict({{"id", valor_sql_a_py(categorias[*elegida].celda("id"))},
                                   {"nombre", valor_sql_a_py(categorias[*elegida].celda("nombre"))}});
  }
  return r;
}

}  // namespace

void avisar_campos_ignorados(const ValorPegado& valor, std::initializer_list<std::string_view> permitidas,
                             std::vector<std::string>& avisos) {
  const auto* d = std::get_if<std::vector<json_pegado::EntradaPegada>>(&valor.dato);
  if (!d) return;
  std::set<std::string> ignoradas;
  for (const auto& e : *d)
    if (std::find(permitidas.begin(), permitidas.end(), e.clave) == permitidas.end()) ignoradas.insert(e.clave);
  for (const std::string& clave : ignoradas) {
    std::string aviso = "campo ignorado: '" + clave + "'";
    if (std::find(avisos.begin(), avisos.end(), aviso) == avisos.end()) avisos.push_back(std::move(aviso));
  }
}

puro::Resultado<double, ErrorNegocio> numero_pegado(const ValorPegado& valor, std::string_view campo) {
  puro::ValorPy py = json_pegado::valor_pegado_a_py(valor);
  if (const auto* literal = std::get_if<json_pegado::NumeroJson>(&valor.dato))
    // The reader only keeps valid literals; the body reader reads them as
    // Python's float() does.
    if (auto leido = leer_json(literal->texto)) py = std::move(*leido);
  auto numero = entrada::a_numero_finito(py, campo);
  if (!numero) return falla(ErrorNegocio::Valor(std::move(numero).error()));
  return *numero;
}

puro::Resultado<ValorRespuesta, ErrorNegocio> interpretar_menu(const std::filesystem::path& ruta,
                                                              const puro::ValorPy& texto) {
  json_pegado::LecturaPegada leida = PROBAR(json_pegado::leer_json_pegado(texto));
  std::vector<std::string> avisos;
  if (leida.recortado) avisos.push_back("Se ignoró el texto que rodeaba al JSON");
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
    existentes[texto::normalizar_texto(nombre)] = nombre;
  }
  std::vector<Plato> platos;
  std::set<std::string> vistos;
  for (std::size_t i = 0; i < elementos->size(); ++i)
    platos.push_back(leer_plato((*elementos)[i], i + 1, existentes, vistos, avisos));

  std::vector<ValorRespuesta> sugeridas = PROBAR(sugerir_categorias(ruta, platos));

  ValorRespuesta::Lista grupos;
  const ValorRespuesta categorias = PROBAR(catalogo::listar_categorias(ruta));
  if (const auto* l = categorias.si_lista(); l && !l->empty()) {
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
  ValorRespuesta::Lista lista_avisos;
  for (std::string& a : avisos) lista_avisos.push_back(ValorRespuesta::texto(std::move(a)));
  return ValorRespuesta::dict({
      {"items", ValorRespuesta::lista(std::move(items))},
      {"avisos", ValorRespuesta::lista(std::move(lista_avisos))},
      {"grupos", ValorRespuesta::lista(std::move(grupos))},
      {"max_descripcion", ValorRespuesta::entero(int64_t{kMaxDescripcion})},
  });
}

}  // namespace nucleo::interpretar
