// The invoicing status the cash desk and the administration watch. This
// server sends nothing to a tax authority and keeps no fiscal journal: on
// an installation that never invoiced it says that nothing is pending, and
// on one with invoicing history it says nothing at all (not found), so the
// screens say the fiscal state was not verified instead of claiming it is
// in order.
#pragma once

#include <filesystem>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/respuesta_api.h"
#include "puro/resultado.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::gestion {

enum class ConsultaFiscal { Instalacion, SinConciliar };

// A bare connection to the live database: read-write, URI names, no mutex,
// none of the session's pragmas or SQL functions; a missing file is not
// created.
puro::Resultado<nucleo::Conexion, nucleo::ErrorNegocio> abrir_base_simple(const std::filesystem::path& ruta_bd);

// True when no sign of invoicing history exists: no fiscal.db beside the
// database, a host folder without continuity.db (no host folder counts as
// history), no taxpayer row, no truthy greatest numero_dte among the sales.
// A path the file system cannot answer for counts as history. Only reads.
puro::Resultado<bool, nucleo::ErrorNegocio> instalacion_sin_historial_fiscal(const main::EstadoServidor& estado);

// GET /api/facturacion/instalacion and /api/facturacion/sin-conciliar: the
// fixed answer of a clean installation, else no answer (the dispatch's 404).
nucleo::RespuestaApi atender_estado_fiscal(const main::EstadoServidor& estado, ConsultaFiscal cual);

}  // namespace servidor::gestion
