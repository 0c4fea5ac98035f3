// Table sessions: a table of the dining room ('mesa', its number as text) or
// an account without table ('llevar', mesa "LLEVAR"), open until it closes
// by itself. This room holds the opening, the responsible waiter (chosen at
// the opening, then taken, released and reassigned, each change logged in
// cambios_responsable), and the readings of a session that other operations
// start from. Operations taking a ConexionBd work inside the caller's
// transaction and never commit.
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

namespace caja::mesas {

template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// Who is responsible for a new session and why: 'configuracion' (the one
// waiter whose assigned tables hold it), 'configuracion_ambigua' (several:
// nobody), 'la_abrio' (no assignment; the opener is an active waiter),
// 'sin_configuracion' (nobody).
struct EleccionResponsable {
  std::optional<int64_t> id_usuario;
  std::string motivo;
};

// Who acts: the request's user and role, when it has them.
struct Quien {
  std::optional<int64_t> id_usuario;
  std::optional<std::string> rol;
};

// Opens a table (mesa given, taken as it is) or an account without table
// (none), and answers the new session's id. The channel (none: «Salón») is
// checked before anything is read; a falsy note is stored as NULL.
Res<int64_t> abrir_sesion(const std::filesystem::path& ruta_bd, const std::optional<std::string>& mesa,
                          const puro::ValorPy& nota, const puro::ValorPy* canal, const Quien& quien);

// A session's or an order's note as stored: NULL when Python finds it false,
// else its SQL value (a list or dict is Interno, as binding it would be).
Res<nucleo::ValorSql> nota_a_parametro(const puro::ValorPy& nota);

// The active waiters whose assigned tables (the bounded lenient expansion)
// hold the table text exactly; else the opener when an active waiter (an id
// 0 counts as none).
Res<EleccionResponsable> elegir_responsable(const nucleo::Conexion& conexion, std::string_view mesa,
                                            std::optional<int64_t> id_usuario_abre);

// One row of cambios_responsable. REQUIRES: the caller holds the write lock.
Res<puro::Nada> registrar_cambio_responsable(nucleo::ConexionBd& sesion, int64_t id_sesion, std::string_view evento,
                                             std::optional<int64_t> id_usuario_antes,
                                             std::optional<int64_t> id_usuario_despues, const Quien& hizo,
                                             const std::optional<std::string>& motivo);

// Moves the session from `id_usuario_antes` (none: the pool) to the waiter
// `id_usuario`; the answer of caja::db::reasignar_mesa. "Falta el mozo al
// que se reasigna la mesa" for 0, "Esa mesa ya es de ese mozo" when the
// expected holder is the new one, both before reading anything.
Res<nucleo::ValorRespuesta> reasignar_mesa(const std::filesystem::path& ruta_bd, int64_t id_sesion,
                                           int64_t id_usuario, std::optional<int64_t> id_usuario_antes,
                                           const Quien& quien);

// Why taking the session changed nothing: "La mesa {id} no existe", "Esa
// mesa ya se cerró", "Esa mesa ya es tuya", "Esa mesa ya la tomó {nombre}".
Res<std::string> explicar_toma_fallida(const nucleo::Conexion& conexion, int64_t id_sesion, int64_t id_usuario);

// str() of a truthy cell, else the default.
std::string texto_o_por_defecto(const nucleo::ValorSql& celda, std::string_view por_defecto);

// The row (every column) of an open session: "Sesión {id} no existe", "La
// sesión {id} está {estado}".
Res<nucleo::FilaPy> leer_sesion(const nucleo::Conexion& conexion, int64_t id_sesion);

// mesa, tipo, numero_cuenta (the lowest of its diners, for an account
// without table) and canal_del_titulo, of any session; "Sesión {id} no
// existe".
Res<nucleo::FilaPy> datos_de_titulo(const nucleo::Conexion& conexion, int64_t id_sesion);

// The session of an order line; an unknown line is Interno "TypeError:
// 'NoneType' object is not subscriptable", as the logs have always read.
Res<int64_t> sesion_de_linea(const nucleo::Conexion& conexion, int64_t id_detalle);

// The open session of the table (kind 'mesa'), or none.
Res<std::optional<int64_t>> sesion_abierta_de_mesa(const nucleo::Conexion& conexion, std::string_view mesa);

}  // namespace caja::mesas
