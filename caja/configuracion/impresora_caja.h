// The cash desk's own receipt printer, kept in the impresora_caja_* columns
// of the settings row: read as the record ImpresoraConfigurada (the same
// eight keys that describe a station's printer) and changed from a body.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::configuracion {

// nombre_impresora, ip, puerto, tipo, nombre_windows, ancho_mm, sin_tildes,
// mac, in this order.
using ImpresoraConfigurada = nucleo::FilaPy;

// Without row 1: Null name, IP and port, type "red", Null queue, width 80,
// sin_tildes 0, Null MAC.
const ImpresoraConfigurada& impresora_caja_por_defecto();

puro::Resultado<ImpresoraConfigurada, nucleo::ErrorNegocio> leer_impresora_caja(const std::filesystem::path& ruta_bd);

// Validates the body's printer keys (others are ignored), writes them, and
// answers the record read back. An IP sent without a port brings the port
// 9100 (NULL for an empty IP); a changed IP forgets the learnt MAC.
puro::Resultado<ImpresoraConfigurada, nucleo::ErrorNegocio> guardar_impresora_caja(const std::filesystem::path& ruta_bd,
                                                                                   const puro::ValorPy& cuerpo);

// (column, value) pairs, written in one UPDATE of row 1.
using CambiosDeImpresora = std::vector<std::pair<std::string, puro::ValorPy>>;
puro::Resultado<puro::Nada, nucleo::ErrorNegocio> escribir_impresora_caja(const std::filesystem::path& ruta_bd,
                                                                          CambiosDeImpresora cambios);

}  // namespace caja::configuracion
