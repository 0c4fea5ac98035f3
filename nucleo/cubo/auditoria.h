// The audit of the derived sale fields (derivados.h): ventas.fecha_local and
// detalle_ventas.importe recomputed for some sales and compared with what is
// stored. A disagreement is only reported, as one notice in resumen_avisos;
// nothing is repaired. The summary job runs the sample audit last and
// ignores its outcome.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"

namespace nucleo::cubo {

struct DiferenciaDerivada {
  std::string campo;        // "ventas.fecha_local" or "detalle_ventas.importe"
  std::string guardado;     // the stored cell as repr_celda writes it
  int64_t id = 0;           // the sale's id, or the line's
  std::string recalculado;  // the recomputed value's text, or "None"
  friend bool operator==(const DiferenciaDerivada&, const DiferenciaDerivada&) = default;
};

// The sales that meet `condicion` (over the alias v of ventas, its "?" bound
// to `parametros`) and their lines, in id order: the date differences first,
// then the amount differences. An unreadable fecha_venta recomputes as no
// date; a date out of range is the error.
// REQUIRES: `condicion` is the program's own SQL, never request input.
puro::Resultado<std::vector<DiferenciaDerivada>, ErrorNegocio> revisar_derivados(
    ConexionBd& conexion, std::string_view condicion, std::span<const int64_t> parametros);

// As revisar_derivados; when there are differences, also writes the notice
// (periodo, "{n} diferencia(s) en lo derivado: " and the first 20, joined by
// "; ", cut to 2000 characters) in the session's write transaction.
puro::Resultado<std::vector<DiferenciaDerivada>, ErrorNegocio> avisar_diferencias(
    ConexionBd& conexion, std::string_view condicion, std::span<const int64_t> parametros, std::string_view periodo);

// The audit of a sample under the periodo "cubo muestra", on a session of
// its own committed at the end: the 200 latest sale ids and 200 more drawn
// from 1 to the greatest id by Knuth's MMIX generator started at `semilla`.
// Without the seed, the operating system's wall-clock time in nanoseconds
// since 1970 (never the clock a thread can fix) seeds it.
puro::Resultado<std::vector<DiferenciaDerivada>, ErrorNegocio> muestra_de_ventas(const std::filesystem::path& ruta);
puro::Resultado<std::vector<DiferenciaDerivada>, ErrorNegocio> muestra_de_ventas(const std::filesystem::path& ruta,
                                                                                 uint64_t semilla);

// A stored cell as Python's repr writes it: None, digits, a float's repr, a
// text in quotes, a blob as its byte values "[1, 255]".
std::string repr_celda(const ValorSql& celda);

}  // namespace nucleo::cubo
