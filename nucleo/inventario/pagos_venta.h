// Where the money of a sale goes: one account for the whole amount, or
// payment lines split among accounts. Each payment is checked against its
// account (exists, active, cash only into the open shift's account) and
// gets the account's method, commission, net and settlement date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"
#include "puro/valor_py.h"

namespace nucleo::inventario {

// The cash desk's choice; exactly one of the two is given.
struct DestinoCobro {
  std::optional<int64_t> id_cuenta_destino;
  std::optional<puro::ValorPy> pagos;  // the payment lines as received
};

struct PagoPreparado {
  std::string metodo_pago;
  std::optional<std::string> fecha_liquidacion_estimada;  // UTC "%Y-%m-%d %H:%M:%S"
  int64_t id_cuenta_destino = 0;
  int64_t monto = 0;  // whole guaraníes
  double comision = 0.0;
  double monto_neto = 0.0;
};

using LineaDePago = std::pair<int64_t, int64_t>;  // (account, whole guaraníes)

// The lines of `pagos` in the order given, each checked (a dict with both
// keys, an integer account, a whole amount above zero, no account twice).
puro::Resultado<std::vector<LineaDePago>, ErrorNegocio> leer_lineas_de_pago(const puro::ValorPy& pagos);

puro::Entero sumar_importes_exactos(const std::vector<LineaDePago>& lineas);

// The pairs that pay `total` (the sale's total plus tip): one for a single
// account; the lines, which must add up to it, otherwise.
puro::Resultado<std::vector<LineaDePago>, ErrorNegocio> elegir_pagos(const DestinoCobro& destino, int64_t total);

// One payment checked against its account on the sale's connection.
puro::Resultado<PagoPreparado, ErrorNegocio> preparar_pago(Conexion& conexion, const LineaDePago& linea,
                                                          std::optional<int64_t> id_turno_caja);

inline const char* metodo_pago_efectivo() { return "efectivo"; }

// `n` days after `t`; FueraDeRango when the span or the date overflows.
puro::Resultado<puro::tiempo::FechaHora, ErrorNegocio> sumar_dias(const puro::tiempo::FechaHora& t, int64_t n);
std::string fecha_hora_texto(const puro::tiempo::FechaHora& t);

// The payment row, after the sale row exists.
puro::Resultado<puro::Nada, ErrorNegocio> escribir_pago(Conexion& conexion, int64_t id_venta, const PagoPreparado& pago);

// {id_cuenta_destino, metodo_pago, monto, comision_aplicada, monto_neto} per payment.
ValorRespuesta pagos_a_respuesta(const std::vector<PagoPreparado>& pagos);

}  // namespace nucleo::inventario
