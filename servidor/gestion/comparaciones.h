// The comparison routes of the analysis screen: each reads the two periods
// from the query once (leer_parametros_comparacion) and answers one
// comparison of current period A against period B. For admin only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "caja/comparacion/periodos.h"
#include "caja/rutas/marco.h"
#include "nucleo/error_negocio.h"
#include "puro/resultado.h"
#include "servidor/gestion/analisis.h"

namespace servidor::gestion {

// desde and hasta (both or neither), tipo ("rango" with dates, else "mes"
// when absent or empty), modo ("espejo" when absent or empty); A is the
// current period of tipo when no dates were given; c_desde and c_hasta are
// read only for modo "elegido", and then both are needed. The first failure
// in that order is the answer.
puro::Resultado<caja::comparacion::ParametrosComparacion, nucleo::ErrorNegocio> leer_parametros_comparacion(
    const caja::rutas::Contexto& c);

// "analisis-" + pestana + ("-" + corte) + "_" + A's first day + "_" + A's
// last day + ".csv", days "%d-%m-%Y". The query's pestana and corte go into
// a header: each of their bytes outside A-Z, a-z, 0-9, "-" and "_" is
// written "_".
std::string nombre_de_exportacion(std::string_view pestana, const std::optional<std::string>& corte,
                                  const caja::comparacion::ParametrosComparacion& p);

// GET /api/admin/comparacion/resumen, /ganancia, /impacto, /plato,
// /costo-ingrediente and GET /api/admin/menu/margen-en-baja.
ManejoAnalisis api_comparacion_resumen, api_comparacion_ganancia, api_comparacion_impacto, api_comparacion_plato,
    api_comparacion_costo_ingrediente, api_menu_margen_en_baja;
// GET /api/admin/comparacion/corte/<clave>: the cut is looked up before
// any period argument is read; 404 {"error": "Corte desconocido",
// "disponibles": the 22 cuts} for another key.
ManejoAnalisis api_comparacion_corte;
// GET /api/admin/comparacion/exportar?pestana=&corte=: the view as a CSV
// download named by nombre_de_exportacion; 404 with the export's message
// for a view it does not know.
ManejoAnalisis api_comparacion_exportar;

}  // namespace servidor::gestion
