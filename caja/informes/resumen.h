// The row of figures the administration page opens on: today's paid sales,
// the table sessions waiting too long for the kitchen, the open sessions,
// the ingredients at critical stock or with an incomplete record, and the
// dishes with a suspicious margin over the last 30 days.
#pragma once

#include <filesystem>
#include <string>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace caja::informes {

struct DatosResumen {
  nucleo::FilaPy ventas;  // n and t of today's paid sales
  nucleo::ValorSql demoradas;
  nucleo::ValorSql abiertas;
};

// The three queries of the summary on one connection; `inicio` is today's
// local midnight as a UTC text.
puro::Resultado<DatosResumen, nucleo::ErrorNegocio> datos_resumen_admin(const std::filesystem::path& ruta_bd,
                                                                        const std::string& inicio);

// {ventas_hoy, ventas_cantidad, cuentas_demoradas, mesas_abiertas,
// stock_critico, ingredientes_incompletos, margenes_sospechosos}; the first
// failure of any figure fails the whole.
puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio> resumen_admin(const std::filesystem::path& ruta_bd);

// Drops every margenes_sospechosos entry, keeping the others in order.
void quitar_margenes_sospechosos(nucleo::ValorRespuesta& resumen);

}  // namespace caja::informes
