// What is still missing before the first day of sales, measured afresh on
// every call and never stored: nine facts about the restaurant's own data,
// and the one flag the administration home reads.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace servidor::gestion {

// (fact, measured) in answer order: plato_vendible, caja_abierta,
// cliente_por_qr, qr_origen, respaldo_escribible, usuario_y_local,
// formas_de_cobro, equipo, modalidad_elegida.
using HechosPuestaEnMarcha = std::array<std::pair<std::string_view, bool>, 9>;

// The settings cell when it holds text, stripped as Python's str.strip()
// does; "" for any other cell or a column the row lacks.
std::string texto_de_configuracion(const nucleo::FilaPy& configuracion, std::string_view columna);

// The settings row, the staff menu of «Salón», the open cash shift, four
// existence queries on one connection and the write probe of the backup
// folder (which only ever makes its fact false). The first failing read
// ends it; nothing is answered in part.
puro::Resultado<HechosPuestaEnMarcha, nucleo::ErrorNegocio> hechos_puesta_en_marcha(
    const std::filesystem::path& ruta_bd);

// {"hechos": {fact: bool, ...}, "falta": whether a fact that counts is
// false}. caja_abierta never counts.
nucleo::ValorRespuesta respuesta_puesta_en_marcha(const HechosPuestaEnMarcha& hechos);

}  // namespace servidor::gestion
