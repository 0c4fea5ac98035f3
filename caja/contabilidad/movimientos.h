// Cash-drawer movements: cash that leaves or enters the drawer of the open
// shift outside a sale (retiro, ingreso, gasto, reintegro). Each one lands
// in the open cash shift found by the insert itself, moves that shift's
// cash account by the same amount with a ledger row, and is written at
// most once per idempotency key: a repeated key answers the earlier
// movement, whatever the repetition carried.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::contabilidad {

using Ruta = std::filesystem::path;
template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

struct MovimientoRegistrado {
  nucleo::FilaPy fila;
  bool reenviado = false;
};

// What a movement carries besides its connection.
struct PedidoMovimiento {
  puro::ValorPy monto;
  puro::ValorPy motivo;
  std::optional<int64_t> id_usuario;
  std::optional<std::string> rol;
  std::optional<int64_t> id_turno;
  std::optional<puro::ValorPy> id_categoria;
  std::optional<int64_t> id_cuenta;
  puro::ValorPy idempotency_key;
};

// The route's entry: tipo must be 'retiro', 'ingreso' or 'gasto'; the rest
// runs on a connection of its own, committed on success.
Res<MovimientoRegistrado> registrar_movimiento_turno(const Ruta& ruta_bd, const puro::ValorPy& tipo,
                                                     const PedidoMovimiento& pedido);

// Inside the caller's connection (the write lock taken here when not yet
// held); the commit or rollback is the caller's. With no open shift (or not
// the given one, or not of the given account) CajaCerrada.
Res<MovimientoRegistrado> registrar_movimiento_caja(nucleo::ConexionBd& sesion, std::string_view tipo,
                                                    const PedidoMovimiento& pedido);

// The earlier movement of the key, or none; one of another shift than the
// given id_turno is Valor "Esa operación ya se registró en otro turno de
// caja (#{}): ...".
Res<std::optional<nucleo::FilaPy>> movimiento_ya_registrado(const nucleo::Conexion& conexion,
                                                            const std::optional<std::string>& idempotency_key,
                                                            std::optional<int64_t> id_turno);

// Every column in order, then "reenviado": true when it was a repetition.
nucleo::ValorRespuesta movimiento_a_respuesta(nucleo::FilaPy fila, bool reenviado);

// The shift's movements with the user's name (null when gone), by id.
Res<nucleo::ValorRespuesta> listar_movimientos_turno(const Ruta& ruta_bd, int64_t id_turno);

}  // namespace caja::contabilidad
