// The order message for one supplier with the quantities the owner typed:
// the request is checked against the database (the supplier exists, each
// ingredient is an active one of that supplier, each quantity is valid in
// its unit) and the same kind of message as the replenishment proposal is
// written, with its chat link. Nothing is stored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::reportes_inventario {

// The lines' ingredient ids as 64-bit ids, in order; FueraDeRango at the
// first that does not fit.
puro::Resultado<std::vector<int64_t>, ErrorNegocio> recoger_renglones_pedido(const std::vector<puro::Entero>& ids);

struct DatosPedido {
  // The supplier's nombre and telefono cells; none without that supplier.
  std::optional<std::pair<ValorSql, ValorSql>> proveedor;
  // Rows of id, nombre, unidad_medida, id_proveedor_preferido, activo of the
  // ingredients among `ids` that exist (whatever their state), by nombre.
  // Not read when there is no supplier.
  std::vector<FilaPy> ingredientes;
};

// On a connection of its own; only reads.
puro::Resultado<DatosPedido, ErrorNegocio> datos_pedido_proveedor(const std::filesystem::path& ruta,
                                                                  int64_t id_proveedor,
                                                                  const std::vector<int64_t>& ids);

// {mensaje, url_whatsapp} from the body's `id_proveedor` and `items` (1 to
// 500 objects {id_ingrediente, cantidad}); the lines follow the
// ingredients' names, not the request. Refusals in checking order: "Elegí
// un proveedor.", "Escribí la cantidad de al menos un ingrediente para
// armar el mensaje.", "El pedido tiene demasiados renglones: hasta 500 por
// mensaje.", "Falta el ingrediente de un renglón del pedido.", "Un
// ingrediente aparece dos veces en el pedido.", FueraDeRango for ids beyond
// 64 bits, "Ese proveedor no existe.", "Uno de los ingredientes del pedido
// no existe.", "{ingrediente} no es un ingrediente de {proveedor}.", and
// the quantity reader's messages under "La cantidad de {ingrediente}".
puro::Resultado<ValorRespuesta, ErrorNegocio> armar_pedido_proveedor(const std::filesystem::path& ruta,
                                                                    const puro::ValorPy& id_proveedor,
                                                                    const puro::ValorPy& items);

}  // namespace nucleo::reportes_inventario
