// Charging a table: every pending line of a session, of one diner or of a
// group of diners becomes one recorded sale, in one write transaction on a
// connection of its own. Nothing is charged without the open cash shift;
// the lines are marked paid under a guard that tells a concurrent charge or
// cancellation apart, and the session closes once nothing is left. After
// the commit each charged line feeds the "descuento" baseline.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/api.h"
#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::mesas::cobro {

struct ReceptorCobro {
  puro::ValorPy documento;  // as received: its stripped str() names the client
  puro::ValorPy razon_social;
  puro::ValorPy tipo_documento;
};

// What the charge route hands over, built from the body and the caller.
struct SolicitudCobro {
  bool modo_cuenta = false;        // true: the whole charge goes to id_cuenta_destino
  int64_t id_cuenta_destino = 0;   // only in account mode
  std::optional<int64_t> id_turno_caja;  // the shift the cashier believes open
  std::optional<int64_t> id_usuario_cobra;
  std::optional<int64_t> propina;  // whole guaraníes, >= 0; none sent is no tip
  std::optional<std::string> rol_cobra;
  std::optional<puro::ValorPy> pagos;  // as received; only in payments mode
  std::optional<ReceptorCobro> receptor;
  std::optional<puro::ValorPy> consumo_esperado;  // an Int or a finite Float, as received
};

struct ResultadoCobro {
  nucleo::ValorRespuesta venta;  // the sale's summary, also the receipt's document
  std::vector<int64_t> lineas_pagadas;
  int64_t id_venta = 0;
  std::vector<nucleo::api::LineaCobrada> cobradas;  // what the discount signal reads
};

// Which pending lines of the session are charged.
struct FiltroCobro {
  std::optional<int64_t> id_comensal;
  std::vector<int64_t> grupo;  // two or more distinct diners
};

// The core on an open session; it takes the write lock first and never
// commits. Refusals (nothing written once the caller rolls back):
//   CajaCerrada  "No hay ninguna caja abierta, así que no se cobró nada: ..."
//                "La caja se cerró mientras se cobraba (turno #{id}), ..."
//   Valor        "Sesión {id} no existe", "Ese comensal no es de esta sesión",
//                "No hay líneas pendientes para cobrar",
//                "La cuenta cambió mientras se cobraba. ..." (consumo_esperado),
//                the tip while the local has it off, the receiver's document
//                kind, and the sale's own (payments, accounts, amounts)
//   CuentaCambio "{n} de {m} línea(s) se cancelaron mientras se cobraba. ...",
//                "Otro cobro se adelantó: {n} de {m} línea(s) ya se cobraron. ..."
puro::Resultado<ResultadoCobro, nucleo::ErrorNegocio> cobrar_lineas(nucleo::ConexionBd& sesion, int64_t id_sesion,
                                                                   const FiltroCobro& filtro,
                                                                   const SolicitudCobro& solicitud);

// The three charges on a connection of their own, with the signals after
// the commit. The group refuses fewer than two diners and a repeated one
// before opening anything.
puro::Resultado<ResultadoCobro, nucleo::ErrorNegocio> cobro_de_sesion(const std::filesystem::path& ruta_bd,
                                                                     int64_t id_sesion,
                                                                     const SolicitudCobro& solicitud);
puro::Resultado<ResultadoCobro, nucleo::ErrorNegocio> cobro_de_comensal(const std::filesystem::path& ruta_bd,
                                                                       int64_t id_sesion, int64_t id_comensal,
                                                                       const SolicitudCobro& solicitud);
puro::Resultado<ResultadoCobro, nucleo::ErrorNegocio> cobro_de_grupo(const std::filesystem::path& ruta_bd,
                                                                    int64_t id_sesion,
                                                                    const std::vector<int64_t>& id_comensales,
                                                                    const SolicitudCobro& solicitud);

// {"venta": the sale, "lineas_pagadas": the ids}.
nucleo::ValorRespuesta respuesta_cobro(const ResultadoCobro& resultado);

// Where a recorded sale will be handed to electronic invoicing; until that
// work exists a charged sale stays 'sin_dte' and this does nothing.
void encolar_para_facturar(const std::filesystem::path& ruta_bd, int64_t id_venta);

}  // namespace caja::mesas::cobro
