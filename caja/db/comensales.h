// The diners' database operations: staff diners, the guest's check-in with
// its token, the token lookup and the invoice receiver a diner asks for.
// The check-in runs on one connection and one transaction: a failure leaves
// no session, diner or token behind.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "caja/db/sesiones.h"
#include "nucleo/conexion.h"

namespace caja::db {

// Hands out a new diner token; the server passes the system's generator,
// tests a deterministic one.
using GeneradorToken = std::function<Res<std::string>()>;

// The id of a new open session for the table (stored text and kind), and
// whether this call created it: when the table already has an open session
// that one is answered. Inside the caller's transaction; takes the write
// lock.
Res<std::pair<int64_t, bool>> crear_sesion_por_qr(nucleo::ConexionBd& sesion, const std::string& mesa,
                                                  const std::string& tipo, std::optional<int64_t> id_usuario_abre);

// A staff diner (none: a generated label) in an open session, numbered; its
// id. "La sesión {id} está cerrada" when it closed after being read.
Res<int64_t> insertar_comensal(const Ruta& ruta_bd, int64_t id_sesion, const std::optional<std::string>& nombre);

struct ComensalConToken {
  int64_t id_comensal;
  bool nuevo;
  std::string token;
};

// Claims the first staff diner whose label normalises as the name and has
// no token, or adds a new numbered diner; none when the session is no
// longer open. REQUIRES: the caller holds the write lock.
Res<std::optional<ComensalConToken>> sumar_comensal_con_token(nucleo::ConexionBd& sesion, int64_t id_sesion,
                                                             const std::string& nombre,
                                                             const std::string& nombre_normalizado,
                                                             const GeneradorToken& generar_token);

// The check-in record {id_sesion, id_comensal, etiqueta, nuevo_comensal,
// nueva_sesion, token, mesa, tipo, numero_cuenta}. `mesa` none: an account
// without table, always a new one.
Res<nucleo::ValorRespuesta> ingresar_comensal_por_qr(const Ruta& ruta_bd, const std::optional<std::string>& mesa,
                                                     const std::string& mesa_guardada, const std::string& tipo,
                                                     const std::string& nombre, const GeneradorToken& generar_token);

// id_comensal, etiqueta, id_sesion, mesa, tipo, numero_cuenta, estado and
// horas (the diner's age) of the token's diner, or none.
Res<std::optional<nucleo::FilaPy>> comensal_por_token(const Ruta& ruta_bd, const std::string& token);

// Stores the RUC and business name the diner asks for (an empty text as
// NULL) in an open session's diner: "El comensal {c} no es de la sesión {s}".
Res<puro::Nada> guardar_receptor_comensal(const Ruta& ruta_bd, int64_t id_sesion, int64_t id_comensal,
                                          const std::string& ruc, const std::string& razon_social);

// (session, diner) of the open account with that number, or none.
Res<std::optional<std::pair<int64_t, int64_t>>> sesion_por_numero_de_cuenta(const Ruta& ruta_bd, int64_t numero);

}  // namespace caja::db
