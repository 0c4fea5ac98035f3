// The writing side of line discounts: the price update guarded by the price
// read (so of two cashiers discounting one line the later is told, not
// obeyed) and its row in descuentos_linea, in one transaction on a
// connection of their own.
#pragma once

#include <cstdint>

#include "caja/configuracion/ajustes.h"
#include "caja/db/sesiones.h"

namespace caja::db {

// A discount's answer; requiere_confirmacion when it is
// {"requiere_confirmacion": "bajo_costo"}, which the route answers with 409.
struct Descuento {
  nucleo::ValorRespuesta respuesta;
  bool requiere_confirmacion = false;
};

// Sets the line's price to `precio_final` (not above its list price:
// "precio_final no puede superar precio_lista (un descuento no puede subir
// el precio)") and logs 'aplicar' (the line was at its list price) or
// 'modificar' with the amount below the list price. A price that times the
// quantity falls below the line's cost writes nothing and asks for
// confirmation while aviso_bajo_costo is on, unless confirmed.
// {id_detalle, operacion, precio_cobrado, monto_descuento, bajo_costo}.
Res<Descuento> descontar_linea(const Ruta& ruta_bd, int64_t id_detalle, int64_t precio_final,
                               const configuracion::ConfiguracionLocal& configuracion, bool confirmar_bajo_costo,
                               int64_t id_usuario, const nucleo::ValorSql& motivo);

// The line back to its list price, logged 'eliminar' with the discount
// removed (0 when it had none). {id_detalle, operacion: "eliminar",
// precio_cobrado, monto_descuento}.
Res<nucleo::ValorRespuesta> quitar_descuento_de_linea(const Ruta& ruta_bd, int64_t id_detalle, int64_t id_usuario,
                                                      const nucleo::ValorSql& motivo);

}  // namespace caja::db
