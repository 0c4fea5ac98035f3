// The core routes of recipes, prepared items, product photos and menus.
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

// Product photos and thumbnails.
RespuestaApi api_ver_foto_producto(Servicios& s, const PeticionHttp& p);
RespuestaApi api_ver_miniatura_producto(Servicios& s, const PeticionHttp& p);
RespuestaApi api_subir_foto_producto(Servicios& s, const PeticionHttp& p);
RespuestaApi api_subir_miniatura_producto(Servicios& s, const PeticionHttp& p);
RespuestaApi api_quitar_foto_producto(Servicios& s, const PeticionHttp& p);

// What the two uploads refuse before their body is read: a declared length
// over the photo's or the thumbnail's largest file, with 400.
std::optional<RespuestaApi> antes_de_subir_foto(const PeticionHttp& p);
std::optional<RespuestaApi> antes_de_subir_miniatura(const PeticionHttp& p);

// The Content-Length the request declares: trimmed, an optional "+", then
// decimal digits within 64 bits; none for anything else or no header.
std::optional<uint64_t> largo_declarado(const PeticionHttp& p);
// 200 image/webp with an ETag of the version and a cache life of a year
// when the query's "v" names that version, else 60 seconds.
RespuestaApi respuesta_foto(const PeticionHttp& p, std::string webp, const std::string& version);

// Menus.
RespuestaApi api_menu(Servicios& s, const PeticionHttp& p);
RespuestaApi api_menu_personal(Servicios& s, const PeticionHttp& p);
// The staff menu's id_canal: Unicode White_Space trimmed, an optional sign
// and ASCII digits within 64 bits.
std::optional<int64_t> canal_de_consulta(std::string_view texto);

}  // namespace nucleo::rutas
