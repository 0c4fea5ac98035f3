// The discounts staff gave on order lines: the totals per person and dish of
// the discounts still in force on paid lines, for a cash shift or a period,
// and the list of every discount record that took a line below its cost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

#include "caja/informes/metricas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"

namespace caja::informes {

// Which sales the discounts report covers.
struct SelectorDescuentos {
  struct Turno {  // the sales of one cash shift
    int64_t id_turno;
  };
  struct Dias {  // the sales of the last that many days ending today
    int64_t dias;
  };
  struct Periodo {  // the sales of the local days desde..hasta
    puro::tiempo::Fecha desde, hasta;
  };
  struct TurnoAbierto {};  // the sales of the newest open shift
  std::variant<Turno, Dias, Periodo, TurnoAbierto> cual;
};

// One {id_usuario, usuario, id_producto, nombre_plato, lineas,
// monto_descuento, bajo_costo_cantidad} per person and dish, the largest
// discount first. Only the latest discount record of each line counts, and
// only while the line's charged price is below its list price, on a paid
// sale, by a user that still exists. TurnoAbierto without an open shift,
// and Turno of a shift that does not exist, answer [].
Res<nucleo::ValorRespuesta> reporte_descuentos(const std::filesystem::path& ruta_bd,
                                               const SelectorDescuentos& selector);

// One {hora, persona, producto, id_detalle, precio_lista, precio_aplicado,
// motivo, cantidad, total_aplicado, costo_linea} per discount record flagged
// as below cost in the period (desde..hasta when both are given, else the
// last `dias` days), newest first, ties by the larger record id.
Res<nucleo::ValorRespuesta> descuentos_para_bandeja(const std::filesystem::path& ruta_bd,
                                                    std::optional<puro::tiempo::Fecha> desde,
                                                    std::optional<puro::tiempo::Fecha> hasta, int64_t dias);

}  // namespace caja::informes
