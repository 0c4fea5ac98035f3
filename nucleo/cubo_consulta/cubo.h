// The sales cube: sums and counts over paid sales, of the sold lines or of
// the payments, grouped by up to four dimensions, filtered, over a range of
// local days and ordered, answered as one JSON text.
#pragma once

#include <filesystem>
#include <string>

#include "nucleo/cubo_consulta/peticion.h"

namespace nucleo::cubo_consulta {

// The answer: {"dimensiones", "escalas", "etiquetas", "filas", "hecho",
// "medidas", "total"} without blanks and with one line feed at the end. A
// request the cube refuses is refused before the database is opened.
Res<std::string> consultar_cubo(const std::filesystem::path& ruta_base, const ConsultaCubo& consulta);

}  // namespace nucleo::cubo_consulta
