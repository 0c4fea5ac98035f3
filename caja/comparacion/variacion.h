// One figure compared between the two periods: A's value, B's, the
// difference, the relative change (a fraction: 0.25 is 25 %) or, when there
// is none, why not, with the figure's unit, how it was measured and where
// it comes from. Every comparison answer writes its figures this way.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caja/comparacion/fraccion.h"
#include "caja/comparacion/periodos.h"
#include "caja/py.h"
#include "nucleo/valor_respuesta.h"

namespace caja::comparacion {

using py::NumeroExacto;

inline constexpr std::string_view kSinDatos = "sin datos en el período de comparación";
inline constexpr std::string_view kSinVentas = "sin ventas en el período de comparación";
inline constexpr std::string_view kEnCero = "en cero en el período de comparación: no hay base para un %";
// Where the real cost of a dish comes from.
inline constexpr std::string_view kFuenteCostoReal = "contabilidad._cadena_de_costo (dos conteos, costo promedio de HOY)";
inline constexpr std::string_view kMargenEnPuntos = "un margen se compara en puntos porcentuales, no en %";

struct Variacion {
  std::optional<NumeroExacto> a, b;
  std::optional<NumeroExacto> dif;      // a - b
  std::optional<NumeroExacto> var_pct;  // a Float, 4 decimals; only when b > 0
  // Absent unless a caller sets it; then a number or none.
  std::optional<std::optional<NumeroExacto>> dif_pp;
  std::string unidad, metodo, fuente;
  std::optional<std::string> motivo_sin_pct;
  std::shared_ptr<const Variacion> por_dia;  // the same figure per day
};

// A compared line of a statement: its key, its label and its figure.
struct LineaComparada {
  std::string clave;
  std::string etiqueta;
  Variacion variacion;
};

// Figures of one period by key text (looked up exactly).
using MapaDeCifras = std::map<std::string, NumeroExacto, std::less<>>;

// How a report cut pairs its rows between the periods.
enum class Emparejar { Clave, Orden, SinPar };

struct MedidaCorte {
  std::string clave;                  // the row column that holds it
  std::optional<std::string> unidad;  // none: each row's "unidad"
  bool aditiva = false;               // a sum: a missing group holds 0
};

struct DefinicionCorte {
  std::string clave;
  std::vector<std::string> columnas;
  std::vector<MedidaCorte> medidas;
  Emparejar emparejar = Emparejar::Clave;
};

// Two Ints: dif exact, var_pct = round(dif / b, 4) when b > 0. With a
// Float: dif = round(float(a) - float(b), 6), var_pct from the unrounded
// difference. Either side missing: kSinDatos; b <= 0 (or NaN): kSinVentas.
// FueraDeRango when the integer difference leaves 128 bits.
Res<Variacion> variacion(std::optional<NumeroExacto> a, std::optional<NumeroExacto> b, std::string unidad,
                         std::string metodo, std::string fuente);

Variacion armar_variacion(std::optional<NumeroExacto> a, std::optional<NumeroExacto> b,
                          std::optional<NumeroExacto> dif, std::optional<NumeroExacto> var_pct, std::string unidad,
                          std::string metodo, std::string fuente, std::optional<std::string> motivo_sin_pct);

// Null when absent, else an Int as an integer and a Float as a float.
nucleo::ValorRespuesta numero_opcional_a_valor(const std::optional<NumeroExacto>& n);

// "a", "b", "dif", "var_pct", "motivo_sin_pct", "unidad", "metodo",
// "fuente", then "dif_pp" and "por_dia" only when present.
nucleo::ValorRespuesta variacion_a_dict(const Variacion& v);
// The export row: "fila", "a", "b", "dif", "var_pct", "metodo", "motivo".
nucleo::ValorRespuesta variacion_a_fila(std::string fila, const Variacion& v);

// variacion with metodo "observado"; with `nota`, both values present and
// b <= 0, the reason is the note.
Res<Variacion> linea_con_base_cero(std::optional<NumeroExacto> a, std::optional<NumeroExacto> b, std::string unidad,
                                   std::string fuente, std::optional<std::string_view> nota);

// Margins in percent, compared in points: unit "%", no var_pct, dif_pp =
// dif, and kMargenEnPuntos as the reason whenever dif exists.
Res<Variacion> linea_de_margen(std::optional<NumeroExacto> a, std::optional<NumeroExacto> b, std::string fuente);

// When both values are present and the periods differ in length: por_dia
// compares a / A's days with b / B's days (a float quotient to 2 decimals)
// in the unit + "/día". Otherwise the line as it is.
Res<Variacion> agregar_por_dia(Variacion v, const ParametrosComparacion& p);

// The key's value in each map; a missing map or key is none, or Int 0 when
// `faltante_es_cero`.
std::pair<std::optional<NumeroExacto>, std::optional<NumeroExacto>> valores_de_ambos_periodos(
    const MapaDeCifras* mapa_a, const MapaDeCifras* mapa_b, std::string_view clave, bool faltante_es_cero);

// The row's value under the key as a number; none without a row, a key or
// a number.
std::optional<NumeroExacto> numero_de(const nucleo::ValorRespuesta::Dict* fila, std::string_view clave);

// One (measure key, Variacion) per measure of the cut, in its order, for a
// pair of rows of which at least one is present.
Res<std::vector<std::pair<std::string, Variacion>>> comparar_medidas_de_filas(
    const DefinicionCorte& corte, const std::string& fuente, const nucleo::ValorRespuesta::Dict* fila_a,
    const nucleo::ValorRespuesta::Dict* fila_b, const std::optional<std::string>& motivo_sin_par);

// round(costo_real / unidades) with halves to even; none without a row, a
// cost, or units (or with 0 units).
Res<std::optional<NumeroExacto>> costo_real_medio(const nucleo::ValorRespuesta::Dict* fila);

// The dish's real margin in A against B; a missing side takes the rows'
// "motivo" texts (A's, then B's) as its reason when there are any.
Res<Variacion> variacion_margen_real(const nucleo::ValorRespuesta::Dict* fila_a,
                                     const nucleo::ValorRespuesta::Dict* fila_b);

// The non-empty "motivo" texts of the rows there are, A's then B's, joined
// by "; ".
std::string motivos_de_filas(const nucleo::ValorRespuesta::Dict* fila_a, const nucleo::ValorRespuesta::Dict* fila_b);

}  // namespace caja::comparacion
