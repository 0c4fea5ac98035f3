// kelp.db, the small file beside pos.db that travels with it in every
// backup: the layout version of the file (4) and the cut-off date from which
// reports count.
#pragma once

#include <filesystem>
#include <string>

#include "nucleo/conexion.h"
#include "nucleo/error_sqlite.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"

namespace acceso::kelpdb {

inline constexpr int kVersionKelp = 4;

// "kelp.db" in the folder of the business database ("." when its path has
// no folder part).
std::filesystem::path ruta_kelpdb(const std::filesystem::path& ruta_base);

// Opens kelp.db beside `ruta_base`, creating it when missing, in WAL mode,
// and in one immediate transaction creates its two tables, upgrades a
// version-3 file to 4 (any other version stays), and stores `corte` only
// when the file holds no cut-off date yet.
puro::Resultado<nucleo::Conexion, nucleo::ErrorSqlite> abrir_kelpdb(const std::filesystem::path& ruta_base,
                                                                    puro::tiempo::Fecha corte);

// abrir_kelpdb with today's date in Paraguay; the error as text (the date
// failure's diagnostic form, or the database's text).
puro::Resultado<nucleo::Conexion, std::string> asegurar_kelpdb(const std::filesystem::path& ruta_base);

}  // namespace acceso::kelpdb
