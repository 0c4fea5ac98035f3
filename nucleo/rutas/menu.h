// The core routes of the menus: the dining room's and the staff's.
// Each is a route handler as the route table names it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/servicios.h"

namespace nucleo::rutas {

RespuestaApi api_menu(Servicios& s, const PeticionHttp& p);
RespuestaApi api_menu_personal(Servicios& s, const PeticionHttp& p);
// The staff menu's id_canal: Unicode White_Space trimmed, an optional sign
// and ASCII digits within 64 bits.
std::optional<int64_t> canal_de_consulta(std::string_view texto);

}  // namespace nucleo::rutas
