// An administrator's or manager's correction of one ingredient's stock,
// written as the quantity there really is beside the stock the screen
// showed (and the movement id up to which it showed it). It is recorded as
// a count of one line, opened, recorded and closed at once and, for the
// role admin, approved at once by the same person; so the stock moves by
// the difference the user saw, through the reconciliation of every count,
// and movements recorded after the screen was loaded stay counted. Any
// other role's adjustment waits for review like a count. One request is one
// idempotency key: a replay answers the first adjustment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::conteos {

// "pérdida o merma", "corrección de conteo", and "otro ajuste" for anything
// else.
std::string_view texto_que_paso(std::string_view que_paso);

// The ingredient's stock right after the movement numbered `version`: the
// current stock minus its later movements. Interno without the ingredient.
puro::Resultado<int64_t, ErrorNegocio> stock_en_version(Conexion& conexion, int64_t version, int64_t id_ingrediente);

// The adjustment's answer from its session and first line: "id_sesion",
// "estado", "id_linea", "id_ingrediente", "ingrediente", "unidad",
// "que_paso", "motivo", "fecha_conteo", "cantidad_nueva", "estimado_visto",
// "version_visto", "movimiento" ({"id", "tipo", "cantidad"} or null),
// "stock_actual", "reenviado".
puro::Resultado<ValorRespuesta, ErrorNegocio> respuesta_ajuste(Conexion& conexion, int64_t id_sesion, bool reenviado);

// None when the key is unused; the earlier answer (resent) when it belongs
// to an adjustment of this ingredient; Valor "Esa operación ya se registró
// sobre otro insumo..." otherwise.
puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> ajuste_ya_registrado(Conexion& conexion,
                                                                                 std::string_view clave,
                                                                                 int64_t id_ingrediente);

// What the entry checked, for the transaction.
struct PedidoAjuste {
  std::string idempotency_key;  // stripped
  int64_t id_ingrediente = 0;
  puro::ValorPy cantidad_nueva;
  puro::ValorPy estimado_visto;
  std::string que_paso;  // "perdida", "correccion_conteo" or "otro"
  int64_t version_visto = 0;
  int64_t id_usuario = 0;
  std::string motivo;  // stripped; empty is stored as NULL
  std::optional<std::string> rol;
};

// The whole adjustment in one transaction on a connection of its own;
// `lista_mermas` receives the applied line when it lowered the stock.
puro::Resultado<ValorRespuesta, ErrorNegocio> registrar_ajuste_por_cantidad(const std::filesystem::path& ruta,
                                                                            const PedidoAjuste& pedido,
                                                                            std::vector<int64_t>& lista_mermas);

// The entry of the route: checks the request's fields in order, runs the
// transaction and, after its commit, the loss check.
puro::Resultado<ValorRespuesta, ErrorNegocio> ajustar_por_cantidad_nueva(
    const std::filesystem::path& ruta, const puro::ValorPy& id_ingrediente, const puro::ValorPy& cantidad_nueva,
    const puro::ValorPy& estimado_visto, const puro::ValorPy& version_visto, const puro::ValorPy& que_paso,
    const puro::ValorPy& motivo, const puro::ValorPy& idempotency_key, std::optional<int64_t> id_usuario,
    const std::optional<std::string>& rol);

}  // namespace nucleo::conteos
