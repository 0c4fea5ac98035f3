// One report of the metric registry seen side by side for period A and
// period B: the metric runs once per period, the rows of the two answers
// pair (by their grouping columns, by position for the weekly series, or
// not at all for cash shifts, which never recur) and every measure of each
// pair is compared; the measures that are sums are also totalled.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caja/comparacion/periodos.h"
#include "caja/comparacion/variacion.h"
#include "nucleo/valor_respuesta.h"

namespace caja::comparacion {

// The 22 cuts, in their fixed order; each key is also its metric's key.
extern const std::array<DefinicionCorte, 22> CORTES;

// "clave", "orden" or "sin_par".
std::string_view texto_de_emparejar(Emparejar e);

// The cut whose key equals `clave` byte for byte, or none.
const DefinicionCorte* buscar_corte(std::string_view clave);

// The 22 keys in ascending byte order.
std::vector<std::string_view> claves_de_cortes();

// The pairing key of a row: per column "None" (missing or null), "t" + a
// text, "n" + an integral number, "f" + another number's text, or "?" + the
// JSON of anything else. So "3" never pairs with 3, while 3 and 3.0 do.
std::vector<std::string> clave_de_fila(const std::vector<std::string>& columnas,
                                       const nucleo::ValorRespuesta::Dict& fila);

struct ParCorte {
  std::optional<nucleo::ValorRespuesta::Dict> fila_a, fila_b;
  std::vector<std::pair<std::string, Variacion>> medidas;  // one per measure of the cut
  std::optional<int64_t> orden;                            // 1-based, only when pairing by position
};

struct CorteComparado {
  std::vector<ParCorte> pares;
  nucleo::ValorRespuesta respuesta;  // what the route answers
  nucleo::ValorRespuesta nombre;     // "nombre" of A's metric answer, Null when it is not a dict
};

// {"orden" (only with one), "fila_a", "fila_b", then each measure's dict}.
nucleo::ValorRespuesta par_de_corte_a_valor(const ParCorte& par);

// The comparison of two metric answers already at hand (A's and B's).
Res<CorteComparado> comparar_respuestas_de_corte(const DefinicionCorte& corte, const std::string& fuente,
                                                 const nucleo::ValorRespuesta& respuesta_a,
                                                 const nucleo::ValorRespuesta& respuesta_b,
                                                 const ParametrosComparacion& p);

// GET /api/admin/comparacion/corte/<clave>: runs the cut's metric for A,
// then for B (A's error wins), and compares them. The route answers
// `respuesta`.
Res<CorteComparado> comparar_corte(const std::filesystem::path& ruta_bd, const DefinicionCorte& corte,
                                   const ParametrosComparacion& p);

}  // namespace caja::comparacion
