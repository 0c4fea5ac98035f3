// The administration's money map and its reports: financial accounts,
// expenses of both doors and their categories, the summary of the business
// now, the paid sales per day, the real cost of goods sold and the income
// statement; with the readers of a report period from the query string that
// the analysis endpoints share.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "caja/rutas/marco.h"
#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/servicios.h"
#include "puro/tiempo.h"

namespace caja::rutas {

using ManejoAdministracion = nucleo::RespuestaApi(nucleo::Servicios&, const nucleo::PeticionHttp&);

ManejoAdministracion api_crear_cuenta, api_listar_cuentas, api_editar_cuenta, api_listar_gastos, api_registrar_gasto,
    api_crear_categoria_gasto, api_listar_categorias_gastos, api_recategorizar_gasto_de_caja;
ManejoAdministracion api_admin_resumen, api_admin_ventas_dia, api_admin_costo_real, api_admin_estado_resultados;

using FechaOpcional = std::optional<puro::tiempo::Fecha>;

// The query argument as a date, "%d/%m/%Y" first, then "%Y-%m-%d"; none when
// absent or empty. Valor "'<name>' inválida (<repr>): usá dd/mm/aaaa o
// aaaa-mm-dd" for anything else.
puro::Resultado<FechaOpcional, nucleo::ErrorNegocio> fecha_de_consulta(const Contexto& c, std::string_view nombre);
// desde and hasta, each read in turn, then both or neither: Valor "desde y
// hasta van juntos". Their order is the report's to judge.
puro::Resultado<std::pair<FechaOpcional, FechaOpcional>, nucleo::ErrorNegocio> rango_desde_hasta(const Contexto& c);
// Python's int() of a text (blanks around, a sign, single underscores
// between digits): Valor "invalid literal for int() with base 10: <repr>",
// or FueraDeRango beyond 64 bits.
puro::Resultado<int64_t, nucleo::ErrorNegocio> entero_de_texto(std::string_view texto);
// The argument as Python's int() reads it, the default when absent; Valor
// "invalid literal for int() ..." or FueraDeRango beyond 64 bits.
puro::Resultado<int64_t, nucleo::ErrorNegocio> entero_de_consulta(const Contexto& c, std::string_view nombre,
                                                                 int64_t defecto);

}  // namespace caja::rutas
