// The QR state of the tables (GET /api/admin/qr/estado): what the
// administration page needs to print the tables' QR codes, namely the
// address phones should open, whether the saved one still matches this
// PC, and which tables exist.
#pragma once

#include <string>
#include <string_view>

#include "nucleo/servicios.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::despacho_nucleo {

// Roles ["admin"]. {"origen_cliente", "nombre_local", "ip_detectada",
// "sugerido", "coincide", "mesas_con_sesion", "mesas_del_local",
// "mesas_declaradas"}.
nucleo::RespuestaApi api_admin_qr_estado(const main::EstadoServidor& estado, nucleo::Servicios& servicios);

// The host name of a URL text as Python's urllib.parse.urlsplit reads it,
// lower-cased (a zone after "%" kept as written); the empty text when there
// is none or the text does not read.
std::string host_de_url(std::string_view url);

}  // namespace servidor::despacho_nucleo
