// The core routes of recipes and prepared items.
// Each is a route handler as the route table names it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/servicios.h"

namespace nucleo::rutas {

// Recipes of products and of prepared items.
RespuestaApi api_listar_receta(Servicios& s, const PeticionHttp& p);
RespuestaApi api_agregar_linea_receta(Servicios& s, const PeticionHttp& p);
RespuestaApi api_listar_receta_preparado(Servicios& s, const PeticionHttp& p);
RespuestaApi api_agregar_linea_receta_preparado(Servicios& s, const PeticionHttp& p);
RespuestaApi api_quitar_linea_receta(Servicios& s, const PeticionHttp& p);

// Prepared items.
RespuestaApi api_listar_preparados(Servicios& s, const PeticionHttp& p);
RespuestaApi api_crear_preparado(Servicios& s, const PeticionHttp& p);
RespuestaApi api_actualizar_preparado(Servicios& s, const PeticionHttp& p);
RespuestaApi api_restaurar_preparado(Servicios& s, const PeticionHttp& p);
RespuestaApi api_baja_preparado(Servicios& s, const PeticionHttp& p);
RespuestaApi api_archivar_preparado(Servicios& s, const PeticionHttp& p);
RespuestaApi api_costo_preparado(Servicios& s, const PeticionHttp& p);

}  // namespace nucleo::rutas
