// The stock ledger: every change of an ingredient's stock_base is one row of
// movimientos_inventario written with it, so the stock after any movement
// can be recovered by subtracting the later ones (the counts rely on it).
// Consumption, returns, manual movements and purchases write through
// registrar_movimiento on their own connection and transaction; the count
// review through registrar_movimiento_leido, without a cost pair.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "nucleo/cantidades_plata.h"
#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"

namespace nucleo::inventario {

// (costo_valor, costo_por_base): costo_valor / costo_por_base hundredths of
// a guaraní per base unit, as the ingredient and its movements store it.
using ParCosto = cantidades_plata::CostoPar;

// Adds `cantidad` (signed; the sign rules of each kind are the caller's) to
// the ingredient's stock_base and writes its movement, inside the caller's
// transaction: "BEGIN IMMEDIATE" first when the session is not writing yet,
// never a COMMIT. Without `costo` both cost columns are NULL; an empty nota
// is stored as NULL.
// Refusals, with nothing written: Valor "El stock que quedaría se sale de lo
// que el sistema puede representar: la cantidad es demasiado grande para el
// stock que ya hay" when `cantidad`, or the stock it would leave, is outside
// the signed 64-bit range. An id without ingredient passes that check and
// fails on the foreign key (Interno); callers look the ingredient up first.
puro::Resultado<puro::Nada, ErrorNegocio> registrar_movimiento(ConexionBd& sesion, int64_t id_ingrediente,
                                                              const puro::Entero& cantidad, std::string_view tipo,
                                                              std::optional<int64_t> id_referencia,
                                                              std::optional<std::string_view> tipo_referencia,
                                                              std::optional<ParCosto> costo, std::string_view nota);

// The ingredient's average-cost pair, as consumption and returns record it
// on their movements; none when both cells are NULL (the schema forbids
// it). Interno "TypeError: 'NoneType' object is not subscriptable" without
// ingredient, "el par de costo a medias" with one NULL cell.
puro::Resultado<std::optional<ParCosto>, ErrorNegocio> leer_par_de_costo(ConexionBd& sesion, int64_t id_ingrediente);

// For the writers that record the cost pair on each movement (consumption
// and returns, once per ingredient of every line): the pair, as
// leer_par_de_costo reads it and with its refusals, and the stock the
// range check needs, in one read.
struct ParYStock {
  std::optional<ParCosto> costo;
  std::optional<int64_t> stock;
};
puro::Resultado<ParYStock, ErrorNegocio> leer_par_y_stock(ConexionBd& sesion, int64_t id_ingrediente);

// registrar_movimiento with the stock just read on this session (by
// leer_par_y_stock, or with the count review's own read), which the range
// check takes instead of reading it again; the new movement's id.
puro::Resultado<int64_t, ErrorNegocio> registrar_movimiento_leido(ConexionBd& sesion, const ParYStock& leido,
                                                                 int64_t id_ingrediente, const puro::Entero& cantidad,
                                                                 std::string_view tipo,
                                                                 std::optional<int64_t> id_referencia,
                                                                 std::optional<std::string_view> tipo_referencia,
                                                                 std::string_view nota);

// cantidad_base_a_valor (below) as an answer's float (Calculado).
puro::Resultado<ValorRespuesta, ErrorNegocio> valor_en_unidad(std::string_view unidad, const puro::Entero& cantidad);

}  // namespace nucleo::inventario

namespace nucleo {

// A quantity of base units shown in its unit, as the nearest double: the
// exact base / 10^d, d the digits of the unit's factor minus one (so 2500
// in unidad is 2.5). An unknown unit is Valor "Unidad desconocida: ...".
puro::Resultado<double, ErrorNegocio> cantidad_base_a_valor(const puro::Entero& cantidad_base,
                                                            std::string_view unidad);

}  // namespace nucleo
