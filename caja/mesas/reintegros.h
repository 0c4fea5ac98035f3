// The cash desk's answers to what the kitchen cannot deliver of a paid line:
// a refund of a quantity (cash out of the open shift as a 'reintegro'
// movement, in the same transaction), a decision not to refund with its
// reason, and later the stock outcome of a refund (the goods went back to
// stock, or were lost). Each writes at most once per idempotency key: a
// repeated key answers what the first request wrote.
#pragma once

#include <cstdint>
#include <filesystem>

#include "caja/mesas/reintegro.h"

namespace caja::mesas::reintegro {

// Refunds `cantidad` (in the line's unit) of a paid line. Checks first the
// key (text of at most 100 characters, not blank: "Falta la clave de la
// operación (idempotency_key)") and the reason (text or null, at most 200
// characters once trimmed); then, under the write lock: "La línea no
// existe", "Sólo se reintegra un ítem ya cobrado. Si todavía no se cobró,
// se cancela la línea.", the reason a refund without a kitchen notice
// needs, the quantity ("La cantidad a reintegrar", at most what is left to
// refund), the open cash shift (CajaCerrada "No hay caja abierta: abrí la
// caja para reintegrar. No se reintegró nada."). {id_reintegro, id_detalle,
// cantidad, cubre_aviso, monto, motivo, id_movimiento_caja, id_turno_caja,
// reenviado, linea (the line's refund state)}.
Res<nucleo::ValorRespuesta> reintegrar_item(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                            const puro::ValorPy& cantidad, const puro::ValorPy* motivo,
                                            const puro::ValorPy& idempotency_key, const Quien& quien);

// Settles without refund `cantidad` (none: all the kitchen reported and is
// still undecided) of what the kitchen reported: the key and the reason as
// for a refund, the reason required ("Falta el motivo: «No se reintegra»
// siempre dice por qué"); "Cocina no tiene nada avisado sin resolver en esa
// línea.", the quantity ("La cantidad que no se reintegra"), the open shift
// (CajaCerrada "No hay caja abierta: abrí la caja para resolverlo.").
// {id_no_reintegro, id_detalle, cantidad, motivo, id_turno_caja, reenviado,
// linea}.
Res<nucleo::ValorRespuesta> no_reintegrar_item(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                               const puro::ValorPy* cantidad, const puro::ValorPy* motivo,
                                               const puro::ValorPy& idempotency_key, const Quien& quien);

// The refund's goods went back to stock ('devuelto': the line's
// ingredients return, for all its refunds resolved so, this one included)
// or were lost ('merma'), once. {id_reintegro, id_detalle,
// resolucion_stock}. "Reintegro {id} no existe", "Ese reintegro ya se
// resolvió".
Res<nucleo::ValorRespuesta> resolver_reintegro(const std::filesystem::path& ruta_bd, int64_t id_reintegro,
                                               bool devuelto, const Quien& quien);

}  // namespace caja::mesas::reintegro
