// The restaurant's own settings: row id = 1 of configuracion_local, read as
// the record ConfiguracionLocal (20 of its columns, in a fixed order, with
// fallback values when the row is missing), and the small operations on
// request bodies that the settings writers share. Nothing is cached: every
// read sees the last committed change.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::configuracion {

// The record: always the 20 entries of configuracion_por_defecto, in its
// order, with the cells as read from the row.
using ConfiguracionLocal = nucleo::FilaPy;

// The fallback record, which is also the list of the keys the settings
// update accepts: nombre_local Null, taxa_servicio_porcentaje 0.0, ...,
// minutos_mesa_vacia 10, moneda "PYG", ruido_ventanas 8, ruido_factor 2.0.
const ConfiguracionLocal& configuracion_por_defecto();

// Reads the record on its own session (COMMIT after the read, ROLLBACK after
// a failed one).
puro::Resultado<ConfiguracionLocal, nucleo::ErrorNegocio> cargar_configuracion(const std::filesystem::path& ruta_bd);
// The same, for the main package.
puro::Resultado<ConfiguracionLocal, nucleo::ErrorNegocio> cargar_configuracion_externa(
    const std::filesystem::path& ruta_bd);

// The record inside an open session; the fallback record without row 1.
puro::Resultado<ConfiguracionLocal, nucleo::ErrorNegocio> leer_configuracion(const nucleo::Conexion& conexion);

// Whether the trigger ("inicio", "cierre_caja") is listed in the record's
// backup_disparadores: a comma-separated text whose pieces count stripped of
// Python's white space, compared byte for byte.
bool disparador_en_lista(const ConfiguracionLocal& configuracion, std::string_view nombre);
puro::Resultado<bool, nucleo::ErrorNegocio> disparador_de_backup_activo(const std::filesystem::path& ruta_bd,
                                                                        std::string_view nombre);

// The value of the body's first entry with the key, or null.
const puro::ValorPy* buscar_campo(const puro::DictPy& entradas, std::string_view clave);
// Replaces the value of the first entry with the key, keeping its place;
// nothing changes when no entry has it.
void reemplazar_campo(puro::DictPy& entradas, std::string_view clave, puro::ValorPy valor);

// (value or '').strip(): a falsy value gives "", a text itself stripped; any
// other truthy value is Interno "AttributeError: '{tipo}' object has no
// attribute 'strip'".
puro::Resultado<std::string, nucleo::ErrorNegocio> texto_o_vacio(const puro::ValorPy& valor);

}  // namespace caja::configuracion
