// The table sessions' own database operations: each opens a connection of
// its own, takes the write lock right before its first write, and commits on
// success or rolls back on any failure. Every change of the responsible
// waiter is one update guarded by the holder it expects and by the session
// being open; a change that lost a race changes nothing, is explained by
// re-reading the session and leaves no log row.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "caja/mesas/sesiones.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/valor_py.h"

namespace caja::db {

using Ruta = std::filesystem::path;
template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// The staff opening: closes empty sessions, checks the channel, reads the
// open cash shift, chooses the responsible, inserts the session and logs
// 'nacio'. A table already open is Valor "La mesa {mesa} ya tiene una sesión
// abierta (#{id})"; nothing is left behind by any failure.
Res<int64_t> insertar_sesion(const Ruta& ruta_bd, const std::string& mesa, const std::string& tipo,
                             const nucleo::ValorSql& nota, const puro::ValorPy& canal, const mesas::Quien& quien);

// From the pool to the user: {id_sesion, id_usuario, responsable, mesa,
// tipo}; otherwise the text of mesas::explicar_toma_fallida as Valor.
Res<nucleo::ValorRespuesta> tomar_mesa(const Ruta& ruta_bd, int64_t id_sesion, int64_t id_usuario,
                                       const std::optional<std::string>& rol);

// From the user back to the pool: {id_sesion, id_usuario: null}; "La mesa
// {id} no existe", "Esa mesa ya se cerró", "Esa mesa es de {nombre}: sólo la
// puede soltar quien la tiene", "Esa mesa ya no tiene responsable: está en
// el pool".
Res<nucleo::ValorRespuesta> soltar_mesa(const Ruta& ruta_bd, int64_t id_sesion, int64_t id_usuario,
                                        const std::optional<std::string>& rol);

// From the expected holder (none: the pool) to an active waiter:
// {id_sesion, id_usuario, responsable, id_usuario_antes}.
Res<nucleo::ValorRespuesta> reasignar_mesa(const Ruta& ruta_bd, int64_t id_sesion, int64_t id_usuario,
                                           std::optional<int64_t> id_usuario_antes, const mesas::Quien& quien);

// mesas::cerrar_mesas_vacias on a connection of its own; how many closed.
Res<int64_t> limpiar_mesas_vacias(const Ruta& ruta_bd);

// The first open session whose mesa is the text, whatever its kind: id,
// mesa, estado, fecha_apertura.
Res<std::optional<nucleo::FilaPy>> sesion_abierta_por_mesa(const Ruta& ruta_bd, std::string_view mesa);

// The session's display title (mesas::titulo_de_sesion); "Sesión {id} no
// existe".
Res<std::string> titulo_de_sesion_por_id(const Ruta& ruta_bd, int64_t id_sesion);

// Moves an open account without table, which no diner opened by QR and
// nothing paid fixed, to another active channel: {id_sesion, id_canal,
// canal, lineas_sin_repreciar (its live lines, which keep their prices)}.
Res<nucleo::ValorRespuesta> cambiar_canal(const Ruta& ruta_bd, const puro::ValorPy& canal, int64_t id_sesion);

}  // namespace caja::db
