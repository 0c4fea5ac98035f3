// The QR codes printed on the tables: each opens the address made of the
// origin the owner saved (where the phones reach this PC) and the table's
// identifier.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/servicios.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace servidor::gestion {

struct QrDeMesa {
  std::string identificador;  // trimmed
  std::string url;
  std::string svg;
};

// The origin without its trailing slashes (every one), "/mesa/", and the
// identifier's UTF-8 bytes percent-encoded (ASCII letters, digits and
// "-._~" as they are): "Terraza 3" gives ".../mesa/Terraza%203".
std::string url_de_mesa(std::string_view origen, std::string_view identificador);

// One entry per identifier in order: str() of each value, trimmed, skipping
// the empty ones and repeats. An address too long for a QR code fails the
// whole list with Interno "DataOverflowError: el QR no entra".
puro::Resultado<std::vector<QrDeMesa>, nucleo::ErrorNegocio> generar_qr_mesas(std::string_view origen,
                                                                             const puro::ListaPy& identificadores);

// POST /api/admin/qr/svg {"identificadores": [...]}: the saved origin is
// checked before the body is read.
nucleo::RespuestaApi api_admin_qr_svg(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);

}  // namespace servidor::gestion
