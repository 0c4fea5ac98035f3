// What a session still owes, as SQL shared by the closing rules, the boards,
// the bill and the reports, and the two rules by which a session closes by
// itself: once nothing is pending, and once it stayed without any order for
// minutos_mesa_vacia minutes. Both work on the caller's connection and never
// commit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace caja::mesas {

// Three FROM clauses over the session named by the SQL expression
// `expr_sesion` ("sesiones_mesa.id" in an update, "s.id" in a query).
struct SqlPendientes {
  std::string sin_cobrar;    // live lines not paid
  std::string por_entregar;  // lines the kitchen owes, or ready and not delivered
  std::string llamados;      // pending calls
};
SqlPendientes sql_pendientes_de_sesion(std::string_view expr_sesion);

// Five select-list columns: falta_cobrar, renglones_sin_cobrar,
// falta_entregar, falta_atender, pidio_cuenta.
std::string sql_resumen_pendientes(std::string_view expr_sesion);

// The condition, for an order line `dp`, that refunds and settlements
// without refund leave some of its quantity to serve.
std::string sql_queda_por_cocinar();

// Four select-list columns over an order line `dp`, in base units: av (its
// kitchen notices not withdrawn), re (its refunds), cu (the part of the
// refunds that covers a notice) and nr (its settlements without refund).
std::string sql_cuentas_de_entrega();

// The condition, for an order line `dp`, that the kitchen still owes it: not
// finished and sql_queda_por_cocinar.
std::string sql_linea_por_cocinar();

// The condition, for an order line `dp`, that it still has to reach the
// table: owed by the kitchen (not finished and not wholly covered by refunds
// and settlements without refund) or finished and waiting for a waiter.
std::string sql_linea_debida_por_cocina();

// A line's delivery state: 'en_cocina', 'listo', 'entregado' or NULL.
std::string sql_estado_entrega();

// Closes the session when it is open, has an order and nothing is pending;
// whether it closed it. Takes the write lock.
puro::Resultado<bool, nucleo::ErrorNegocio> cerrar_sesion_si_completa(nucleo::ConexionBd& sesion, int64_t id_sesion);

// Closes the open sessions without any order opened minutos_mesa_vacia
// minutes ago or more; how many. A read decides first, so the write lock is
// taken only when something closes (every board read starts here).
// The settings are read on the same connection: they live in the same file.
puro::Resultado<int64_t, nucleo::ErrorNegocio> cerrar_mesas_vacias(nucleo::ConexionBd& sesion);

}  // namespace caja::mesas
