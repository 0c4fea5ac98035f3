// Whether the loss an approved count reveals is out of the ordinary for its
// ingredient. Each applied count line is one point of the ingredient's
// history of approved counts; between two points the kitchen used stock
// (sales net of returns), and the unexplained loss of the later point,
// divided by that use, is the interval's share. A loss is anomalous when
// its share is above twice the median of the (up to six) earlier shares and
// above 5 %. Shares stay exact fractions; floats appear only in the alert.
//
// The check of one applied line runs after the approval's commit, on a
// connection of its own; its callers drop its result.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/fraccion.h"
#include "puro/resultado.h"

namespace nucleo {

// cantidad_con_unidad_texto of a base quantity ("2,5 kg"), its error as
// ErrorNegocio.
puro::Resultado<std::string, ErrorNegocio> cantidad_base_con_unidad(int64_t cantidad_base, std::string_view unidad);

}  // namespace nucleo

namespace nucleo::diferencia_conteo {

using puro::fraccion::FraccionPy;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// One applied line of an approved count, in history order.
struct LineaConteoAprobada {
  std::string fecha_conteo;
  std::optional<std::string> que_paso;  // set on adjustments: their loss is explained
  int64_t id = 0;
  int64_t id_sesion = 0;
  int64_t cantidad_movimiento = 0;  // the signed movement applying it made; 0 without one
};

// The stretch between a history point and the one before it.
struct Intervalo {
  int64_t consumo = 0;              // base units used (sales minus returns)
  std::optional<FraccionPy> razon;  // unexplained loss / consumo, none unless consumo > 0
};

struct DiferenciaConteo {
  bool tiene_intervalo = false;  // false for the first point
  int64_t consumo = 0;
  std::optional<FraccionPy> razon;
  std::optional<FraccionPy> mediana;  // none with fewer than 3 earlier shares
  int64_t faltante = 0;               // the unexplained loss in base units
  int64_t muestras = 0;               // earlier shares gathered, 0 to 6
  bool anomala = false;
};

// The approved lines of the ingredient (approved session, approved quantity
// and count time set), oldest first, ties by line id.
Res<std::vector<LineaConteoAprobada>> lineas_aprobadas(Conexion& conexion, int64_t id_ingrediente);

// Sales minus returns of the ingredient with fecha in (desde, hasta], as
// the texts compare; negative when returns outweigh sales.
Res<int64_t> consumo_entre(Conexion& conexion, int64_t id_ingrediente, std::string_view desde, std::string_view hasta);

// The loss nobody explained: the movement's negative part, 0 for a line
// with que_paso.
Res<int64_t> faltante_de(const LineaConteoAprobada& linea);

// The interval ending at `posicion`; none for position 0.
// REQUIRES: posicion < historia.size().
Res<std::optional<Intervalo>> intervalo(Conexion& conexion, int64_t id_ingrediente,
                                        std::span<const LineaConteoAprobada> historia, std::size_t posicion);

// The analysis of the point at `posicion`, with the earlier shares taken
// newest first, intervals without consumption skipped.
// REQUIRES: posicion < historia.size().
Res<DiferenciaConteo> analizar_linea(Conexion& conexion, int64_t id_ingrediente,
                                     std::span<const LineaConteoAprobada> historia, std::size_t posicion);

// a.num * b.den against b.num * a.den (denominators are positive).
std::strong_ordering comparar_fracciones(const FraccionPy& a, const FraccionPy& b);
// razon > 2 * mediana and razon > 5/100.
bool supera_lo_habitual(const FraccionPy& razon, const FraccionPy& mediana);
// statistics.median of the fractions. REQUIRES: not empty.
FraccionPy mediana(std::vector<FraccionPy> razones);
FraccionPy por_cien(const FraccionPy& razon);
// The share as a percentage with at most one decimal, half up ("12,5",
// "50", "5,1" for 0.0505). REQUIRES: razon >= 0.
std::string porcentaje_texto(const FraccionPy& razon);
// The sentence the owner reads beside a "merma" alert.
Res<std::string> texto_merma(const DiferenciaConteo& analisis, std::string_view ingrediente, std::string_view unidad);

// The loss check of one applied line: none when the line is not an applied
// point of its ingredient's history; otherwise its analysis, after writing
// a "merma" alert when it is anomalous.
Res<std::optional<DiferenciaConteo>> revisar_faltante_de_linea(const std::filesystem::path& ruta, int64_t id_linea);

}  // namespace nucleo::diferencia_conteo
