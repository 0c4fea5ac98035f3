// The owner's inbox (what waits for a decision today) and the supplier
// order: the replenishment proposal by itself and the order message for one
// supplier. For admin only; nothing is written.
#pragma once

#include <filesystem>

#include "nucleo/error_negocio.h"
#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/rutas.h"
#include "nucleo/servicios.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace servidor::gestion {

// The sold-out notices the inbox shows: those of the last 30 days.
inline constexpr int64_t kSegundosDeAgotados = 2592000;
// The new comments it shows, newest first.
inline constexpr int kComentariosDeLaBandeja = 50;

// {"reposicion", "alertas", "comentarios", "agotados", "bajo_costo"}, read
// in that order, each on a connection of its own: a change landing between
// two reads may show in one part only. The first read that fails is the
// answer; there is no partial inbox.
puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio> armar_bandeja(const std::filesystem::path& ruta);

// A copy of the body's value under the key, None when missing.
using nucleo::rutas::campo_del_cuerpo;

// GET /api/admin/bandeja, GET /api/admin/reposicion, POST
// /api/admin/reposicion/mensaje ({"id_proveedor", "items"} ->
// {"mensaje", "url_whatsapp"}).
nucleo::RespuestaApi api_admin_bandeja(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);
nucleo::RespuestaApi api_admin_reposicion(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);
nucleo::RespuestaApi api_admin_reposicion_mensaje(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);

}  // namespace servidor::gestion
