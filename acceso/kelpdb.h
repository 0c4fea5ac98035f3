// kelp.db, the small file beside pos.db that travels with it in every
// backup: the layout version of the file (4) and the cut-off date from which
// reports count.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The cut-off date, read-only, never creating the file: none when the file
// does not exist, has no kelp_corte or no date in it (the earliest of
// several rows); the date's refusal when the stored text is not a date; a
// tab, "kelp.db: " and SQLite's text for a database failure.
puro::Resultado<std::optional<puro::tiempo::Fecha>, std::string> fecha_de_corte(const std::filesystem::path& ruta_base);

// None when the kelp.db at `ruta` (taken from a backup) is fit to be put in
// place, else why not ("no se pudo abrir: ...", "está CORRUPTA (...)", "es de
// otra versión del programa (la 5; este programa usa la 4)", ...). Only
// kelp_corte and kelp_esquema may stand in it: our features keep no other
// table there. Read-only; a `copia` that nothing else uses (unpacked,
// staged) is opened immutable, so nothing is left beside it.
std::optional<std::string> validar_kelpdb(const std::filesystem::path& ruta, bool copia = false);

// The access tables an earlier layout kept in kelp.db (aparatos, avisos,
// recuperacion_codigo, recuperacion_codigo_pendiente, recuperacion_preguntas)
// that still stand there, in name order. Nothing moves or drops them.
puro::Resultado<std::vector<std::string>, nucleo::ErrorSqlite> tablas_anteriores(const nucleo::Conexion& c);

// "data/kelp.db todavía tiene tablas de una versión anterior (a, b)".
std::string aviso_tablas_anteriores(const std::vector<std::string>& nombres);

// The date of a text written exactly as "%Y-%m-%d" writes it, or
// `la fecha de corte no es una fecha ("...")` with the text quoted.
puro::Resultado<puro::tiempo::Fecha, std::string> leer_fecha_corte(std::string_view texto);

}  // namespace acceso::kelpdb
