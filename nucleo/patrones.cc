/*
 * Finds words that recur across product names and groups the products that share them.
 * aprender_patrones gathers the distinct longer words of all names, then collects for each word
 * the names that contain it or hold a similar one, and merges words that gather the same names.
 * sugerir_estaciones feeds it the catalogue's names and uses the returned indices to reach the
 * rows again, so names and rows must stay in step.
 */
#include "nucleo/patrones.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "nucleo/catalogo.h"
#include "nucleo/difflib.h"
#include "nucleo/ingredientes.h"
#include "nucleo/py/filas.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/texto.h"
#include "puro/pytexto.h"

namespace nucleo::patrones {

namespace {

// The lowest ratio at which two words count as alike, itself included.
constexpr double kParecido = 0.72;

}  // namespace

std::vector<PatronNombre> aprender_patrones(const std::vector<std::string>& nombres, std::size_t minimo) {
  const std::size_t n = nombres.size();
  std::vector<std::string> claves(n);
  std::vector<std::vector<std::string>> palabras_de(n);
  std::vector<std::string> vocabulario;
  for (std::size_t i = 0; i < n; ++i) {
    // The whole key is kept besides its words, because membership below also searches inside it.
    claves[i] = ingredientes::clave_significativa(texto::normalizar_texto(nombres[i]));
    for (std::string& p : ingredientes::palabras_significativas(claves[i]))
      if (puro::pytexto::contar_caracteres(p) > 3) palabras_de[i].push_back(std::move(p));
    vocabulario.insert(vocabulario.end(), palabras_de[i].begin(), palabras_de[i].end());
  }
  // Sorted and without repeats, so that the binary search below finds each word and a word's
  // position can stand for it.
  std::sort(vocabulario.begin(), vocabulario.end());
  vocabulario.erase(std::unique(vocabulario.begin(), vocabulario.end()), vocabulario.end());
  const std::size_t v = vocabulario.size();

  // Each name's words as positions in the vocabulary, each once.
  std::vector<std::vector<std::size_t>> numeros_de(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (const std::string& p : palabras_de[i])
      numeros_de[i].push_back(std::lower_bound(vocabulario.begin(), vocabulario.end(), p) - vocabulario.begin());
    std::sort(numeros_de[i].begin(), numeros_de[i].end());
    numeros_de[i].erase(std::unique(numeros_de[i].begin(), numeros_de[i].end()), numeros_de[i].end());
  }
  std::vector<std::u32string> puntos(v), ordenados(v);
  std::vector<std::size_t> largos(v);
  for (std::size_t k = 0; k < v; ++k) {
    puntos[k] = difflib::puntos_de(vocabulario[k]);
    ordenados[k] = puntos[k];
    std::sort(ordenados[k].begin(), ordenados[k].end());
    largos[k] = puntos[k].size();
  }
  // Twice the characters two words have in common (counted with their
  // repeats) over both lengths bounds their ratio from above, so a pair it
  // keeps under the threshold needs no ratio.
  auto puede_parecerse = [&](std::size_t a, std::size_t b) {
    // The shared characters cannot outnumber the shorter word's, so lengths alone rule out many
    // pairs: 4 and 8 characters give at most 8/12, about 0.67.
    if (2.0 * static_cast<double>(std::min(largos[a], largos[b])) / static_cast<double>(largos[a] + largos[b]) < kParecido)
      return false;
    std::size_t comunes = 0;
    // Both sides are sorted, so one merge pass counts the shared characters. "roma" and "amor"
    // share all 4 and pass with 1.0; only the ratio, which heeds order, can tell them apart.
    for (auto i = ordenados[a].begin(), j = ordenados[b].begin(); i != ordenados[a].end() && j != ordenados[b].end();) {
      if (*i < *j) ++i;
      else if (*j < *i) ++j;
      else ++comunes, ++i, ++j;
    }
    return 2.0 * static_cast<double>(comunes) / static_cast<double>(largos[a] + largos[b]) >= kParecido;
  };

  std::vector<PatronNombre> patrones;
  // From a member list to its pattern's position in patrones.
  std::map<std::vector<std::size_t>, std::size_t> por_miembros;
  std::vector<char> parecida(v);
  for (std::size_t w = 0; w < v; ++w) {
    // Indexed once per word and compared with the whole vocabulary; parecida is rewritten in full
    // on each round.
    difflib::Indexada indice(vocabulario[w]);
    for (std::size_t k = 0; k < v; ++k)
      parecida[k] = k == w || (puede_parecerse(k, w) && indice.ratio(puntos[k]) >= kParecido);
    std::vector<std::size_t> miembros;
    for (std::size_t i = 0; i < n; ++i) {
      // A plain substring search, so a word also matches inside a longer one, as "pollo" does in
      // "repollo".
      bool entra = claves[i].find(vocabulario[w]) != std::string::npos;
      for (std::size_t k : numeros_de[i]) entra = entra || parecida[k];
      if (entra) miembros.push_back(i);
    }
    if (miembros.size() < minimo) continue;
    if (auto it = por_miembros.find(miembros); it != por_miembros.end()) {
      PatronNombre& previo = patrones[it->second];
      // Of the words that gather the same names the shortest stays; on equal length, the
      // alphabetically earlier one, which came first.
      if (largos[w] < puro::pytexto::contar_caracteres(previo.palabra)) previo.palabra = vocabulario[w];
      continue;
    }
    // The key is copied and the position taken before the push below, which moves miembros away
    // and makes patrones grow.
    por_miembros.emplace(miembros, patrones.size());
    patrones.push_back({vocabulario[w], std::move(miembros)});
  }
  return patrones;
}

puro::Resultado<ValorRespuesta, ErrorNegocio> sugerir_estaciones(const std::filesystem::path& ruta) {
  const std::vector<FilaPy> filas = PROBAR(catalogo::productos_con_estacion(ruta));
  std::vector<std::string> nombres;
  nombres.reserve(filas.size());
  // A missing name becomes an empty string instead of being skipped, so index i means the same
  // product in nombres and filas.
  for (const FilaPy& f : filas) nombres.push_back(py::fila_texto(f, "nombre_plato").value_or(""));
  struct Grupo {
    std::string patron;
    ValorRespuesta::Lista productos;
  };
  std::vector<Grupo> grupos;
  // A pattern needs at least two products; one product may appear under several patterns.
  for (const PatronNombre& p : aprender_patrones(nombres, 2)) {
    Grupo g{p.palabra, {}};
    for (std::size_t i : p.indices) {
      ValorRespuesta::Dict d;
      for (const char* columna : {"id", "nombre_plato", "id_estacion", "estacion"})
        d.push_back({columna, valor_sql_a_py(filas[i].celda(columna))});
      g.productos.push_back(ValorRespuesta::dict(std::move(d)));
    }
    grupos.push_back(std::move(g));
  }
  // Larger groups come first, and groups of equal size go by their word.
  std::stable_sort(grupos.begin(), grupos.end(), [](const Grupo& a, const Grupo& b) {
    if (a.productos.size() != b.productos.size()) return a.productos.size() > b.productos.size();
    return a.patron < b.patron;
  });
  ValorRespuesta::Lista r;
  for (Grupo& g : grupos)
    r.push_back(ValorRespuesta::dict({{"patron", ValorRespuesta::texto(std::move(g.patron))},
                                      {"productos", ValorRespuesta::lista(std::move(g.productos))}}));
  return ValorRespuesta::lista(std::move(r));
}

}  // namespace nucleo::patrones
