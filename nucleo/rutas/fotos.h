// The core routes of product photos and thumbnails: serving them, and the
// uploads with what they refuse before the body is read.
// Each is a route handler as the route table names it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/servicios.h"

namespace nucleo::rutas {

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

}  // namespace nucleo::rutas
