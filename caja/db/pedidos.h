// Taking an order: one batch of lines for an open table session, sent once
// per idempotency key by a waiter, the cash desk or a customer. Its lines
// are priced in the session's channel, costed, take their stock, reach the
// kitchen board and the station tickets; a line whose product is not
// prepared is finished at once. The answer is the order's comanda, the
// document the tickets are printed from.
//
// The checks that only read (the key, the session, the items with their
// products and diners) run on the order's own connection before the write
// lock, so a refusal or a repeated key never waits for it. The writes run
// under the lock, in a transaction that orders waiting at the same moment
// share (nucleo/lote.h: a savepoint each, one COMMIT, no answer before it):
// the key is looked up again, the session and the items are checked again
// unless the order writes on its own connection and nothing was committed
// since its first checks (PRAGMA data_version), and the session's openness
// is part of the order's insert, so an order ends as a run made wholly under
// the lock would: a dish sold out or repriced while the order waited is
// refused or charged at its new price, and a key repeated by an order just
// before it answers that order. Costs and stock are read under the lock; the
// tickets' previews are drawn after the COMMIT.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "caja/cola/comandas.h"
#include "caja/db/sesiones.h"
#include "caja/mesas/sesiones.h"
#include "nucleo/conexion.h"
#include "nucleo/valor_respuesta.h"
#include "puro/valor_py.h"

namespace caja::db {

struct PedidoNuevo {
  int64_t id_sesion = 0;
  std::vector<puro::ValorPy> items;  // dicts; their precio_cobrado is never read
  puro::ValorPy nota;                // stored as a session's note is
  puro::ValorPy idempotency_key;     // None when the body has none
  mesas::Quien quien;                // none for a customer
};

// The station tickets of a new order, on its connection and inside its
// savepoint: the `impresion` entries, their previews drawn after the
// order's COMMIT, or an error that leaves the order in place
// (cola::encolar_comandas_sin_vistas; tests pass failing ones).
using EncolarComandas =
    std::function<Res<cola::ComandasEncoladas>(nucleo::ConexionBd&, const nucleo::ValorRespuesta&)>;

// The comanda: id_pedido, id_sesion, mesa (null for an account without
// table), cabecera (only then: its title), canal (null for «Salón», else its
// name), reenviado, nota, lineas (id_detalle, producto, cantidad_base,
// vendido_por, id_comensal, comensal, precio_cobrado, notas,
// modo_preparacion, id_estacion, va_a_cocina), and for a new order
// impresion. A key already used in this session answers that order rebuilt
// from its rows with reenviado true, writing nothing; in another session it
// is refused. Any failure leaves nothing behind.
Res<nucleo::ValorRespuesta> crear_pedido(const Ruta& ruta_bd, const PedidoNuevo& pedido);
Res<nucleo::ValorRespuesta> crear_pedido(const Ruta& ruta_bd, const PedidoNuevo& pedido,
                                         const EncolarComandas& encolar);

}  // namespace caja::db
