// The figures of one period by the keys the summary comparison gives its
// rows: the sales, the charges and the average ticket, each dish's revenue
// and margin, each ingredient's average purchase price and its count
// deviation. The same keys are looked up in every earlier window, so that a
// row's history is its key's value window after window.
#pragma once

#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caja/comparacion/periodos.h"
#include "caja/comparacion/variacion.h"

namespace caja::comparacion {

// A key missing from the map: the period has no data for that figure.
struct MedicionPeriodo {
  MapaDeCifras mapa;
  bool hay_cobros = false;  // at least one paid sale
};

// A figure key of one dish or ingredient: the family's prefix ("vendido:",
// "margen:", "precio_compra:") and the id in decimal.
std::string clave_con_id(std::string_view prefijo, int64_t id);

// On a session of its own over [desde_utc, hasta_utc): "ventas", "cobros"
// and "ticket" (round(ventas / cobros), ties to even) when there was a paid
// sale; "precio_compra:<id>" per ingredient bought (a float to 2
// decimals); "vendido:<id>" per dish sold (to the guaraní, halves away from
// zero) and "margen:<id>" unless its revenue is 0; "desvio:<id>" per
// ingredient of the real-cost report with a "valor_desvio".
Res<MedicionPeriodo> medir_ventana(const std::filesystem::path& ruta_bd, std::string_view desde_utc,
                                   std::string_view hasta_utc);

// medir_ventana over the period's days.
Res<MedicionPeriodo> medir_periodo(const std::filesystem::path& ruta_bd, const PeriodoComparado& periodo);

// Every period on one session, each summary, the purchases and the
// products read once for all of them, every row given to each period that
// holds it: each map is the one medir_periodo gives. Its failure is not
// medir_periodo's period by period (one period's failure fails all, a
// period longer than one statement of summary keys is refused).
Res<std::vector<MedicionPeriodo>> medir_en_una_pasada(const std::filesystem::path& ruta_bd,
                                                      const std::vector<PeriodoComparado>& periodos);

// medir_periodo of each period, in the order given, on one session: each
// summary, the purchases and the products are read once for all of them,
// every row given to each period that holds it, so that each map is the one
// medir_periodo gives. When anything fails the periods are measured one by
// one, which gives the first failing period's own error.
Res<std::vector<MedicionPeriodo>> medir_periodos(const std::filesystem::path& ruta_bd,
                                                 const std::vector<PeriodoComparado>& periodos);

// The key's value in one window. A dish's "vendido:" is Int 0 in a window
// that had charges but none of the dish, and none in a window without any
// charge; any other key is none when the map lacks it.
std::optional<NumeroExacto> valor_en_ventana(const MedicionPeriodo& cifras, std::string_view clave);

}  // namespace caja::comparacion
