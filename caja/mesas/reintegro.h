// What the kitchen cannot deliver of a paid line. The kitchen files a notice
// (no_entregados_item) for a quantity it will not serve; the cash desk then
// settles it by a refund (reintegros_item, whose cubre_aviso_base is the
// part that answers a notice) or by a decision not to refund
// (no_reintegrados_item). Until it is settled the kitchen may withdraw its
// newest notice, and the cash shift cannot close. Quantities are base units
// of the line's selling unit ('unidad' or 'kg').
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "caja/mesas/sesiones.h"

namespace caja::mesas {

// A quantity typed in the line's selling unit as base units, above zero;
// the quantity reader's refusals name `campo`.
Res<int64_t> cantidad_de_linea_a_base(const puro::ValorPy& cantidad, std::string_view vendido_por,
                                      const std::string& campo);

}  // namespace caja::mesas

namespace caja::mesas::reintegro {

// Inside the caller's transaction (never commits): a notice for `cantidad`
// (none: all the kitchen still owes, cantidad_base - (av + re - cu)), stored
// only for a paid line the kitchen still owes and a quantity above 0 and at
// most what it owes. Stored: {estado: "avisado", reconciliado: false, aviso
// (the row), cantidad_avisada (in the unit)}. Nothing stored: none, or, when
// a quantity was given for a paid line still waiting or cooking, Valor "A
// cocina le quedan {cantidad con unidad} de esa línea: no se puede avisar
// más que eso". REQUIRES: cantidad, when given, lives as long as the call.
Res<std::optional<nucleo::ValorRespuesta>> avisar_no_entregado(nucleo::ConexionBd& sesion, int64_t id_detalle,
                                                              std::string_view vendido_por,
                                                              const puro::ValorPy* cantidad, const Quien& quien);

// A line's refund state: {id_detalle, estado_pago, vendido_por, cantidad,
// avisado (notices not yet settled, at least 0), reintegrado,
// no_reintegrado (all four floats in the unit), monto_reintegrado, estado}.
// estado is 'avisado_pendiente' while something is reported and unsettled,
// else 'total' when the refunds cover the line, 'parcial' when some refund
// exists, else 'normal'. "Línea {id} no existe".
Res<nucleo::ValorRespuesta> estado_reintegro(const std::filesystem::path& ruta_bd, int64_t id_detalle);
Res<nucleo::ValorRespuesta> estado_de_linea(const nucleo::Conexion& conexion, int64_t id_detalle);

// What stops a cash shift from closing, over the whole database.
struct PendientesDeReintegro {
  int64_t lineas = 0;      // paid lines with notices beyond what refunds and non-refunds settled
  int64_t reintegros = 0;  // refunds whose stock outcome is still undecided
};
Res<PendientesDeReintegro> contar_pendientes_de_reintegro(const nucleo::Conexion& conexion);

}  // namespace caja::mesas::reintegro
