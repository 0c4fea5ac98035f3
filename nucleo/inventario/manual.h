// What the administrator does to one ingredient's stock by hand: a movement
// no other operation explains (goods that came in outside a purchase, or a
// loss), and the comparison of a shelf count with the stock the system
// holds, which only proposes the adjustment and writes nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::inventario {

// Writes one movement of `tipo` ('ajuste' or 'merma') of the quantity, read
// in the ingredient's unit and always positive, times `signo` (+1 or -1),
// without cost pair or reference; an empty nota is stored as NULL. The
// stock may go below zero. An archived ingredient counts.
// Refusals, with nothing written (all Valor): "tipo inválido" (before the
// database is opened), "Ingrediente inexistente", the quantity reader's
// messages under "La cantidad", "La cantidad se escribe en positivo: el
// signo lo pone el tipo de movimiento" for zero or less, and the ledger's
// for a stock beyond 64 bits.
puro::Resultado<puro::Nada, ErrorNegocio> movimiento_manual(const std::filesystem::path& ruta, int64_t id_ingrediente,
                                                           const puro::ValorPy& cantidad, std::string_view tipo,
                                                           std::string_view nota, int64_t signo);

// {"id_ingrediente", "nombre", "unidad", "stock_sistema", "stock_fisico",
// "diferencia", "ajuste_sugerido"}: the three quantities as floats in the
// unit; the proposal null when the count equals the stock, else
// {"cantidad": the signed difference as decimal text, "tipo": "ajuste" or
// "merma", "nota"}. The connection is closed before any arithmetic.
// Refusals: Valor "Ingrediente {id} no existe", the quantity reader's
// messages under "La cantidad del conteo físico", "El conteo físico no
// puede ser negativo"; FueraDeRango for a difference beyond 64 bits.
puro::Resultado<ValorRespuesta, ErrorNegocio> comparar_conteo_fisico(const std::filesystem::path& ruta,
                                                                    int64_t id_ingrediente,
                                                                    const puro::ValorPy& stock_fisico);

}  // namespace nucleo::inventario
