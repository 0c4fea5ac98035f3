// The customer's side of the tables: the two pages a phone opens (the
// table's menu, the bill of an account number), the diner token that is a
// customer's only credential, and the routes that take an order, call the
// waiter and set the invoice receptor. The order and the receptor are also
// open to the staff (waiter, cash desk, administrator) by their session.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>

#include "caja/rutas/servicio.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/valor_py.h"

namespace caja::rutas {

Manejo vista_mesa, vista_cuenta_cliente, sesion_actual, mi_cuenta;
Manejo nuevo_pedido, api_sesion_llamar, api_sesion_receptor;

// The diner the request's "X-Comensal-Token" names, a ready 403 refusal
// ({error, motivo}: "sin_token", "cuenta_cerrada"), or the lookup's error.
using Comensal = std::variant<nucleo::FilaPy, nucleo::RespuestaApi, nucleo::ErrorNegocio>;
Comensal comensal_del_token(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);
// The same, refused with "otra_sesion" unless the diner's session is the
// one the path names (`id_sesion` without its leading zeros).
Comensal comensal_de_la_sesion(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion,
                               std::string_view id_sesion);

// The most lines one order may bring, far above what any table asks for at
// once: a longer list is refused before anything is written, so that no
// single order holds the write lock, and then the board and the bill, for
// seconds.
inline constexpr std::size_t kLineasPorPedido = 500;

// The dict's entries less every one keyed exactly "precio_cobrado".
puro::DictPy quitar_precio_cobrado(puro::DictPy entradas);

}  // namespace caja::rutas
