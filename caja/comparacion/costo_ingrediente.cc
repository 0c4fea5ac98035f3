/*
 * Reads both periods' ingredient indexes in one database session and compares them in a separate
 * step that works on the indexes alone, so the comparison can run without a database.
 * calcular_costo_ingrediente turns each period into a UTC range, reads, then compares;
 * comparar_costo_ingrediente runs the same path and keeps only the answer. Answer rows and export
 * rows are filled in one pass over a single ordered id list, so position i is the same ingredient
 * in both.
 */
#include "caja/comparacion/costo_ingrediente.h"

#include <algorithm>
#include <array>

#include "caja/errores.h"
#include "caja/informes/valores.h"
#include "caja/ordenes.h"
#include "nucleo/registros.h"

namespace caja::comparacion {
namespace {

using nucleo::ValorRespuesta;
using Dict = ValorRespuesta::Dict;

constexpr std::string_view kFuente = "contabilidad._cadena_de_costo (uso/costo teórico siempre; real con dos conteos)";
// This order is the order of the keys in each answer row and of the values in each export row. The
// "costo" prefix also decides the unit, so a new money value needs a key that starts that way.
constexpr std::array<std::string_view, 6> kValores = {"uso_teorico",   "uso_real",        "costo_teorico",
                                                     "costo_real",    "merma_declarada", "diferencia_de_conteo"};

// The pointer refers into the index, which must outlive it; null means the ingredient is absent
// from that period.
const Dict* entrada(const IndiceDeCosto& indice, puro::i128 id) {
  const auto en = indice.find(id);
  return en != indice.end() ? &en->second : nullptr;
}

}  // namespace

Res<std::pair<IndiceDeCosto, IndiceDeCosto>> costos_de_ingredientes(const std::filesystem::path& ruta_bd,
                                                                    const puro::tiempo::RangoUtc& a,
                                                                    const puro::tiempo::RangoUtc& b) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<std::pair<IndiceDeCosto, IndiceDeCosto>> {
    IndiceDeCosto de_a = PROBAR(indice_de_costo_real(c, a, "ingredientes", "id_ingrediente"));
    IndiceDeCosto de_b = PROBAR(indice_de_costo_real(c, b, "ingredientes", "id_ingrediente"));
    return std::pair(std::move(de_a), std::move(de_b));
  });
}

Res<CostoIngredienteComparado> comparar_indices_de_ingredientes(const IndiceDeCosto& a, const IndiceDeCosto& b,
                                                                const ParametrosComparacion& p) {
  std::vector<puro::i128> ids;
  ids.reserve(a.size() + b.size());
  for (const auto& [id, _] : a) ids.push_back(id);
  for (const auto& [id, _] : b) ids.push_back(id);
  // unique drops only adjacent duplicates, so the sort must come first: 1, 4, 9 and 1, 4, 7, 9
  // become 1, 4, 7, 9 before the display order is applied.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  ordenes::orden_de_ingredientes_de_dos_periodos(ids, a, b);

  CostoIngredienteComparado r;
  r.filas.reserve(ids.size());
  ValorRespuesta::Lista filas;
  filas.reserve(ids.size());
  for (puro::i128 id : ids) {
    const Dict* fa = entrada(a, id);
    const Dict* fb = entrada(b, id);
    // A's entry wins for the name and unit. Every id came from one of the two indexes, so fb is
    // set whenever fa is null.
    const Dict& propia = fa ? *fa : *fb;
    const ValorRespuesta& nombre = informes::valor_de_clave(propia, "ingrediente");
    const ValorRespuesta& unidad = informes::valor_de_clave(propia, "unidad");
    const std::string unidad_de_uso = unidad.si_texto() ? *unidad.si_texto() : "None";

    const std::string motivos = motivos_de_filas(fa, fb);

    FilaCostoIngrediente fila{nombre.si_texto() ? *nombre.si_texto() : std::string(), {}};
    Dict d{{"id_ingrediente", ValorRespuesta::entero(puro::desde_i128(id))},
           {"ingrediente", nombre},
           {"unidad", unidad}};
    for (std::string_view clave : kValores) {
      const auto va = numero_de(fa, clave), vb = numero_de(fb, clave);
      Variacion v = PROBAR(variacion(va, vb, clave.starts_with("costo") ? "Gs." : unidad_de_uso, "observado",
                                     std::string(kFuente)));
      // The entries' own reasons replace the one variacion chose only when a side is missing and
      // there is text to show.
      if ((!va || !vb) && !motivos.empty()) v.motivo_sin_pct = motivos;
      d.push_back({std::string(clave), variacion_a_dict(v)});
      // The move must come after variacion_a_dict has read v.
      fila.valores.emplace_back(std::string(clave), std::move(v));
    }
    filas.push_back(ValorRespuesta::dict(std::move(d)));
    r.filas.push_back(std::move(fila));
  }
  r.respuesta = ValorRespuesta::dict({
      {"periodos", describir_periodos(p)},
      {"filas", ValorRespuesta::lista(std::move(filas))},
      {"no_mide", ValorRespuesta::texto(std::string(kNoMideCostoIngrediente))},
  });
  return r;
}

Res<CostoIngredienteComparado> calcular_costo_ingrediente(const std::filesystem::path& ruta_bd,
                                                          const ParametrosComparacion& p) {
  // Both ranges are worked out before a session is opened, so an invalid period fails without
  // touching the database.
  const puro::tiempo::RangoUtc a = PROBAR(rango_utc_del_periodo(p.a));
  const puro::tiempo::RangoUtc b = PROBAR(rango_utc_del_periodo(p.b));
  const auto [de_a, de_b] = PROBAR(costos_de_ingredientes(ruta_bd, a, b));
  return comparar_indices_de_ingredientes(de_a, de_b, p);
}

Res<ValorRespuesta> comparar_costo_ingrediente(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p) {
  return std::move(PROBAR(calcular_costo_ingrediente(ruta_bd, p)).respuesta);
}

}  // namespace caja::comparacion
