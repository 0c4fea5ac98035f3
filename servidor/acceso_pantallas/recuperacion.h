// Password recovery, the server side: the pages under "/recuperar" and the
// JSON routes under "/api/recuperacion/" with which an administrator who
// forgot the password sets a new one with the recovery code or the three
// answers, without logging in. Nobody needs a session on this road; what
// protects it is that it works only from the PC that runs the server, the
// recovery limiter (five wrong attempts in a row lock the user's recovery
// for 15 minutes) and the checks of the code and answers. Only active
// administrators have it.
//
// A right code or right answers earn a recovery permission (see
// permisos.h), which travels only in POST bodies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "servidor/acceso_pantallas/permisos.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::acceso_pantallas {

// Every pattern that begins with "/recuperar" or "/api/recuperacion/";
// one that names no recovery route answers 404 {"error": "no encontrado"}.
app::Respuesta atender_recuperacion(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                    std::string_view regla);

// "?usuario=" and the name's UTF-8 bytes percent-encoded (ASCII letters,
// digits and - _ . ! ~ * ' ( ) as they are, every other byte as "%" and two
// upper-case hexadecimal digits); empty for an empty name.
std::string consulta_usuario(std::string_view nombre);

// The permission of that token when it is valid now in that stage.
std::optional<PermisoRecuperacion> buscar_permiso(const main::EstadoServidor& estado, std::string_view token,
                                                  EtapaPermiso etapa);

}  // namespace servidor::acceso_pantallas
