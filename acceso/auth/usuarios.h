// Staff users and their roles, in the business database: one row per person
// in usuarios (never deleted: retiring clears `activo`, so every record that
// points to a person keeps pointing to the same person) and the person's
// roles in usuario_roles, `usuarios.rol` mirroring the first of them in byte
// order. Every operation runs on the caller's access connection
// (acceso::instalacion::abrir_base_con_acceso); a failing statement is
// Interno "sqlite: {error}".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acceso/auth/lectores.h"
#include "nucleo/conexion.h"
#include "nucleo/valor_respuesta.h"
#include "puro/valor_py.h"

namespace acceso::auth {

// The fields of a new user as the request body carries them (absent ones
// as null).
struct DatosUsuarioNuevo {
  puro::ValorPy nombre;
  puro::ValorPy roles;
  puro::ValorPy pin;
  puro::ValorPy mesas_asignadas;
  puro::ValorPy cargo;
};

// Checks roles, name, password, tables and title in that order (the first
// refusal ends it before anything is written), then in one transaction of
// its own inserts the user with a fresh salt and their roles. A second
// active user of the same name is refused with the duplicate-name message
// and leaves no row. The new id.
ResAuth<int64_t> crear_usuario(nucleo::Conexion& c, const DatosUsuarioNuevo& datos);

// Replaces the user's roles and sets `usuarios.rol` to the first.
// REQUIRES: `roles` sorted and not empty; inside the caller's transaction.
ResAuth<puro::Nada> guardar_roles(nucleo::Conexion& c, int64_t id_usuario, const std::vector<std::string>& roles);

// The users (active only, or all with the retired after every active one)
// ordered by activo, primary role and name, each as an object with the keys
// activo, cargo, fecha_creacion, id, mesas_asignadas, nombre and roles. The
// password columns are never read.
ResAuth<nucleo::ValorRespuesta> listar_usuarios(nucleo::Conexion& c, bool con_retirados);

// Whether usuarios has any row, retired ones included.
ResAuth<bool> hay_usuarios(nucleo::Conexion& c);

// The name of the user with that id (retired included), none without row.
ResAuth<std::optional<std::string>> nombre_de_usuario(nucleo::Conexion& c, int64_t id_usuario);

inline constexpr std::string_view kMensajeUltimoAdmin =
    "Es el único admin activo que queda: si lo dás de baja o le sacás el rol de admin, nadie va a poder configurar "
    "el local. Creá o reactivá otro admin primero.";

// Valor kMensajeUltimoAdmin when no active user holds the role admin. Runs
// inside the caller's transaction after the change it guards was written.
ResAuth<puro::Nada> exigir_admin_activo(nucleo::Conexion& c);

// Deletes the user's sessions; how many there were.
ResAuth<int64_t> cerrar_sesiones_de_usuario(nucleo::Conexion& c, int64_t id_usuario);

// Whether `clave` is the password of that active user (a retired or unknown
// user answers false).
ResAuth<bool> comprobar_clave_de_usuario(nucleo::Conexion& c, int64_t id_usuario, std::string_view clave);

// On an empty cuentas_financieras, the four payment accounts of the first
// run, unconfirmed, in one immediate transaction: 4. Any account present: 0,
// nothing written.
ResAuth<int64_t> sembrar_cuentas_financieras(nucleo::Conexion& c);

// "Ya hay alguien activo que se llama '{nombre}'. ..."
std::string mensaje_nombre_repetido(std::string_view nombre);

// A fresh salt and the hash of `clave` with it.
struct ClaveGuardada {
  nucleo::Bytes hash;
  nucleo::Bytes sal;
};
ResAuth<ClaveGuardada> guardar_clave(std::string_view clave);

}  // namespace acceso::auth
