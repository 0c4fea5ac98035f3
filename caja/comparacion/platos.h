// What every comparison reads of one period: what each product sold
// (quantity, revenue and cost, exactly), what each ingredient cost on
// average when it was bought, and the entries of the real-cost report; and
// the one loader of the per-dish data of both periods. Nothing here rounds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "caja/comparacion/fraccion.h"
#include "caja/comparacion/periodos.h"
#include "nucleo/conexion.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/tiempo_periodos.h"

namespace caja::precalculo {
struct VentaPlato;
}

namespace caja::comparacion {

// One product's sales in a period.
struct PlatoDelPeriodo {
  Fraccion cantidad;  // in the unit each line was sold by: base / its factor
  Fraccion ingresos;  // guaraníes
  Fraccion costo;     // guaraníes, as frozen on each line when sold
  Fraccion base;      // base units of the product's current unit
  std::string vendido_por;  // the product's current unit, str() of the cell
  nucleo::ValorRespuesta nombre;  // the last description sold, else nombre_plato, else Null
};

using PlatosDelPeriodo = std::map<int64_t, PlatoDelPeriodo>;

// An entry of a real-cost report list by its identifier.
using IndiceDeCosto = std::map<puro::i128, nucleo::ValorRespuesta::Dict>;

struct DatosPorPlato {
  PlatosDelPeriodo ventas_a, ventas_b;
  IndiceDeCosto real_a, real_b;  // the report's "platos" by id_producto
};

// A unit's factor to its base unit (kg 1,000,000, unidad 1,000...); a unit
// outside the unit table is Valor "Unidad desconocida: ...".
Res<Fraccion> factor_de_unidad(std::string_view unidad);

// Over [desde, hasta) UTC, on the caller's session. Only products that
// still exist and sold in the period appear. A unit outside the unit table
// is Valor "Unidad desconocida: ...". With `ventas`, also hands back the
// per-dish sales it read, for a report of the same period on the session;
// without `con_nombres` every nombre stays Null and no description is read.
Res<PlatosDelPeriodo> leer_platos_del_periodo(nucleo::ConexionBd& conexion, std::string_view desde,
                                              std::string_view hasta,
                                              std::vector<precalculo::VentaPlato>* ventas = nullptr,
                                              bool con_nombres = true);

// Per ingredient bought in [desde, hasta): what was paid over what was
// bought, per unit of measure (kg, litro, g, ml or unidad).
Res<std::map<int64_t, Fraccion>> precios_medios_de_compra(nucleo::ConexionBd& conexion, std::string_view desde,
                                                          std::string_view hasta);

// precios_medios_de_compra of each period from one reading of the
// purchases of the span from the first to the last, each line added to
// every period that holds its date.
Res<std::vector<std::map<int64_t, Fraccion>>> precios_medios_de_varios_periodos(
    nucleo::ConexionBd& conexion, const std::vector<puro::tiempo::RangoUtc>& periodos);

// leer_platos_del_periodo without names of each period, from its per-dish
// sales already read (precalculo::ventas_de_varios_periodos), the products
// read once.
Res<std::vector<PlatosDelPeriodo>> platos_de_varios_periodos(
    nucleo::ConexionBd& conexion, const std::vector<std::vector<precalculo::VentaPlato>>& ventas);

// The elements of the real-cost report's `lista` ("ingredientes" runs it
// with declared waste) by Python's int() of their `campo`; elements without
// one are left out, a later one replaces an earlier one. `ventas`: the
// period's per-dish sales when already read on the session.
Res<IndiceDeCosto> indice_de_costo_real(nucleo::ConexionBd& conexion, const puro::tiempo::RangoUtc& periodo,
                                        std::string_view lista, std::string_view campo,
                                        const std::vector<precalculo::VentaPlato>* ventas = nullptr);

// A's sales, B's, A's real-cost dishes and B's, on one session.
Res<DatosPorPlato> ventas_y_costos_por_plato(const std::filesystem::path& ruta_bd, const puro::tiempo::RangoUtc& a,
                                             const puro::tiempo::RangoUtc& b);

// The per-dish data of both periods of the parameters.
Res<DatosPorPlato> cargar_platos_de_ambos_periodos(const std::filesystem::path& ruta_bd,
                                                   const ParametrosComparacion& p);

}  // namespace caja::comparacion
