// The operating reports of the administration page: purchases of a period,
// the proposals of one ingredient, the reasons log, clean-up suggestions,
// incomplete ingredients, suspicious margins, discounts and cancellations.
// Each route reads its own arguments in its own order (the first that
// fails is the one answered, before any database work) and answers its
// report's value as it is.
#pragma once

#include "servidor/gestion/analisis.h"

namespace servidor::gestion {

// GET /api/admin/compras-periodo (admin, gerencia): {"total", "compras",
// "ingredientes"}; without "total" for a gerencia session that may not see
// costs.
ManejoAnalisis api_admin_compras_periodo;
// GET /api/admin/ingredientes/<int:id_ingrediente>/propuestas: 404 "Ese
// ingrediente no existe" for an id that names none.
ManejoAnalisis api_propuestas_ingrediente;
// GET /api/admin/motivos, /limpieza/sugerencias, /ingredientes/incompletos,
// /margenes-sospechosos, /reporte-descuentos, /reporte-anulaciones (admin).
ManejoAnalisis api_admin_motivos, api_sugerencias_limpieza, api_ingredientes_incompletos, api_margenes_sospechosos,
    api_reporte_descuentos, api_reporte_anulaciones;

}  // namespace servidor::gestion
