/*
 * Two sorting routes serve the orders here. Where the comparison is a strict weak order,
 * ordenar_por_clave computes the keys up front and hands them to std::stable_sort. Where some
 * pairs cannot be compared, positions go through ordenar_estable, and sacar_en_orden in the header
 * then moves the elements. clave_de_cambio_relativo supplies the keys that the header's
 * orden_por_cambio_relativo compares along that second route.
 */
#include "caja/ordenes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "caja/errores.h"

namespace caja::ordenes {

using nucleo::FilaPy;
using nucleo::ValorSql;
using py::NumeroExacto;

namespace {

// Sorts a list by keys computed once per element.
template <class T, class Clave, class Antes>
void ordenar_por_clave(std::vector<T>& lista, Clave clave_de, Antes antes) {
  // decltype does not evaluate lista[0], so the key type can be named even for an empty list. The
  // index beside each key tells where its element stood.
  std::vector<std::pair<decltype(clave_de(lista[0])), size_t>> claves;
  if (lista.empty()) return;
  claves.reserve(lista.size());
  for (size_t i = 0; i < lista.size(); ++i) claves.emplace_back(clave_de(lista[i]), i);
  std::stable_sort(claves.begin(), claves.end(),
                   [&](const auto& a, const auto& b) { return antes(a.first, b.first); });
  std::vector<T> r;
  r.reserve(lista.size());
  // Each index occurs once in claves, so no element is moved from twice.
  for (auto& c : claves) r.push_back(std::move(lista[c.second]));
  lista = std::move(r);
}

bool es_cero(const NumeroExacto& n) {
  if (const auto* i = n.como_int()) return *i == 0;
  return *n.como_float() == 0.0;
}

}  // namespace

void orden_numerico_de_nombres(std::vector<std::string>& nombres) {
  ordenar_por_clave(nombres, [](const std::string& n) { return py::digitos_a_entero_grande(n); },
                    [](const puro::Entero& a, const puro::Entero& b) { return a < b; });
}

void orden_de_filas_por_nombre(std::vector<FilaPy>& filas) {
  ordenar_por_clave(filas, [](const FilaPy& f) { return nucleo::str_de_celda(f.celda("nombre")); },
                    std::less<std::string>());
}

void orden_de_ids_por_nombre_y_id(std::vector<int64_t>& ids, const std::map<int64_t, ValorSql>& nombres) {
  ordenar_por_clave(
      ids,
      [&](int64_t id) {
        const auto it = nombres.find(id);
        // The id inside the key settles equal names: 7 and 3, both "pan", come out as 3, 7
        // whatever their input order.
        return std::pair(it == nombres.end() ? std::string("None") : nucleo::str_de_celda(it->second), id);
      },
      std::less<std::pair<std::string, int64_t>>());
}

void orden_de_ids_por_nombre_conocido(std::vector<int64_t>& ids, const std::map<int64_t, ValorSql>& nombres) {
  std::vector<ValorSql> claves;
  claves.reserve(ids.size());
  for (int64_t id : ids) {
    const auto it = nombres.find(id);
    claves.push_back(it != nombres.end() ? it->second : ValorSql::texto(i64_a_texto_decimal(id)));
  }
  ids = sacar_en_orden(ids, [&](size_t a, size_t b) {
    const std::string* ta = claves[a].si_texto();
    const std::string* tb = claves[b].si_texto();
    // False in both directions when either cell is not text, so the pair ties. Such ties are not
    // transitive (a Null ties with "a" and with "b", yet "a" < "b"), which rules out
    // std::stable_sort here.
    return ta && tb && *ta < *tb;
  });
}

void orden_de_ingredientes_de_dos_periodos(std::vector<puro::i128>& ids,
                                           const std::map<puro::i128, nucleo::ValorRespuesta::Dict>& periodo_a,
                                           const std::map<puro::i128, nucleo::ValorRespuesta::Dict>& periodo_b) {
  auto nombre = [&](puro::i128 id) -> std::string {
    const nucleo::ValorRespuesta::Dict* d = nullptr;
    if (auto it = periodo_a.find(id); it != periodo_a.end())
      d = &it->second;
    else if (auto jt = periodo_b.find(id); jt != periodo_b.end())
      d = &jt->second;
    if (!d) return {};
    // Searching from the back lets the last of duplicate keys win. That entry decides even when
    // its value is not text.
    for (auto e = d->rbegin(); e != d->rend(); ++e)
      if (e->clave == "ingrediente") return e->valor.si_texto() ? *e->valor.si_texto() : std::string();
    return {};
  };
  ordenar_por_clave(ids, nombre, std::less<std::string>());
}

NumeroExacto clave_de_cambio_relativo(const std::optional<NumeroExacto>& d, const std::optional<NumeroExacto>& r) {
  if (!r || es_cero(*r)) {
    if (d && !es_cero(*d)) return NumeroExacto::Float(INFINITY);
    return NumeroExacto::Int(0);
  }
  if (!d) return NumeroExacto::Int(0);
  // Only d loses its sign, here and in the float branch below: d = -3 over r = -4 gives -0.75,
  // which sorts after 0.
  if (const auto* di = d->como_int()) {
    if (const auto* ri = r->como_int()) {
      // Python's int / int is exact at any size, abs() of the smallest
      // 128-bit integer included.
      auto q = py::dividir_enteros_grandes(boost::multiprecision::abs(puro::desde_i128(*di)), puro::desde_i128(*ri));
      return q ? NumeroExacto::Float(*q) : NumeroExacto::Int(0);
    }
  }
  const NumeroExacto magnitud =
      d->como_int() ? NumeroExacto::Float(std::fabs(py::numero_a_float(*d))) : NumeroExacto::Float(std::fabs(*d->como_float()));
  auto q = py::operar_numeros(magnitud, *r, 3);
  return q ? std::move(q).valor() : NumeroExacto::Int(0);
}

// Merges runs of width 1, 2, 4 and so on from posiciones into tmp, then swaps the two. Every pass
// copies each position once, so the result stays a permutation even under a contradictory
// comparison.
void ordenar_estable(std::vector<size_t>& posiciones, const std::function<bool(size_t, size_t)>& antes) {
  std::vector<size_t> tmp(posiciones.size());
  for (size_t ancho = 1; ancho < posiciones.size(); ancho *= 2) {
    for (size_t izq = 0; izq < posiciones.size(); izq += 2 * ancho) {
      // std::min cuts the runs at the end: with 5 positions and ancho 2, izq = 4 gives medio = fin
      // = 5, and the lone run is just copied.
      const size_t medio = std::min(izq + ancho, posiciones.size());
      const size_t fin = std::min(izq + 2 * ancho, posiciones.size());
      size_t i = izq, j = medio, k = izq;
      // Take from the right run only when its head goes strictly before.
      while (i < medio && j < fin) tmp[k++] = antes(posiciones[j], posiciones[i]) ? posiciones[j++] : posiciones[i++];
      while (i < medio) tmp[k++] = posiciones[i++];
      while (j < fin) tmp[k++] = posiciones[j++];
    }
    posiciones.swap(tmp);
  }
}

std::vector<size_t> posiciones_en_orden(size_t n, const std::function<bool(size_t, size_t)>& antes) {
  std::vector<size_t> posiciones(n);
  // Starting from 0, 1, 2... makes ties fall back to the original order.
  std::iota(posiciones.begin(), posiciones.end(), size_t{0});
  ordenar_estable(posiciones, antes);
  return posiciones;
}

}  // namespace caja::ordenes
