// The analysis screen's view on screen as a CSV download: one line per
// compared figure, "fila;a;b;dif;var_pct;metodo;motivo". A view is a tab
// (pestana) and an optional cut of it (corte); each picks the comparison
// its lines come from.
//
// A line's label that begins with a name from the data (a dish, an
// ingredient, a table, a person, a station...) is kept from running as a
// spreadsheet formula with a leading "'"; the program's own labels ("=
// Utilidad bruta (teórica)", "− Reintegros") keep their bytes.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "caja/comparacion/cortes.h"
#include "caja/comparacion/periodos.h"
#include "nucleo/valor_respuesta.h"

namespace caja::comparacion {

struct VistaDeCortes {
  std::string_view pestana, corte;
  std::vector<std::string_view> cortes;  // exported one after another
};

// The 14 views made of cuts, in the order they are looked up.
extern const std::array<VistaDeCortes, 14> VISTAS_DE_CORTES;

// A view the screen does not have: "vista desconocida: pestana='...'
// corte=None".
struct VistaDesconocida {
  std::string mensaje;
};

// The export rows of one cut comparison: per pair, its grouping columns'
// texts joined by a space (the metric's nombre when that is empty), " · "
// and each measure's key.
std::vector<nucleo::ValorRespuesta> filas_de_corte_para_exportar(const DefinicionCorte& corte,
                                                                 const CorteComparado& comparado);

// The export rows of the view, or why it is unknown.
Res<std::variant<nucleo::ValorRespuesta::Lista, VistaDesconocida>> filas_de_vista(
    const std::filesystem::path& ruta_bd, std::string_view pestana, const std::optional<std::string>& corte,
    const ParametrosComparacion& p);

struct ComparacionExportada {
  bool desconocida = false;
  std::string texto;  // the CSV text, or the unknown view's message
};

// GET /api/admin/comparacion/exportar: the CSV of the view (a byte-order
// mark, the header, CR LF after every line), or the unknown view's message
// with desconocida set (the route answers 404).
Res<ComparacionExportada> exportar_comparacion(const std::filesystem::path& ruta_bd, std::string_view pestana,
                                               const std::optional<std::string>& corte,
                                               const ParametrosComparacion& p);

}  // namespace caja::comparacion
