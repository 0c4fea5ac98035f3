// The change of one staff user: any subset of name, password, roles, title,
// tables and active flag, in one transaction, keeping an active
// administrator, refusing that an administrator retires themself, and
// ending the person's sessions when the password changes or they retire.
#pragma once

#include <cstdint>
#include <optional>

#include "acceso/auth/lectores.h"
#include "nucleo/conexion.h"
#include "nucleo/valor_respuesta.h"
#include "puro/valor_py.h"

namespace acceso::auth {

// What the request asks to change; absent fields are left alone. The access
// API passes a null name, password or role list as absent.
struct CambiosUsuario {
  std::optional<int64_t> actor;  // the signed-in user making the change
  std::optional<puro::ValorPy> roles;
  std::optional<puro::ValorPy> pin;
  std::optional<puro::ValorPy> nombre;
  std::optional<puro::ValorPy> cargo;            // null clears it
  std::optional<puro::ValorPy> mesas_asignadas;  // null clears it
  std::optional<bool> activo;
};

// Reads every given field first (a bad one ends it before the database is
// touched), then in one transaction, holding the write lock from its first
// read, updates the row, replaces the roles, checks the last administrator,
// refuses a self-retirement and closes the sessions a new password or a
// retirement ends. Answers {actualizado: true, id_usuario,
// sesiones_cerradas}. Nothing is written unless all of it succeeds.
ResAuth<nucleo::ValorRespuesta> actualizar_usuario(nucleo::Conexion& c, int64_t id_usuario,
                                                   const CambiosUsuario& cambios);

}  // namespace acceso::auth
