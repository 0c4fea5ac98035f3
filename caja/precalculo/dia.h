// One local day's summary computed from the live rows and stored, and the
// two date operations the summaries share: a day's UTC bounds and a month's
// dates.
//
// A day is summarised only when every value it sums is an exact whole number
// in its unit; otherwise it is "not summarisable": nothing is written and the
// readers keep taking that day live. Failures of the database or of the
// arithmetic are errors, a separate thing.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "caja/precalculo/celdas.h"
#include "nucleo/conexion.h"
#include "nucleo/filas.h"
#include "puro/tiempo.h"

namespace caja::precalculo {

// A day's (or, summed, a month's) summary in memory. Each list holds one
// entry per key in the order its key first appeared.
struct ResumenCalculado {
  // cobros, total_cent, comision_cent, propina_cent, lineas, cmv_cent,
  // movimientos: the columns of resumen_dia.
  std::array<int64_t, 7> totales{};

  struct Plato {
    int64_t id_producto = 0;
    std::string vendido_por;
    int64_t id_turno = 0;
    std::array<int64_t, 4> valores{};  // lineas, base, ing, cos_cent
    friend bool operator==(const Plato&, const Plato&) = default;
  };
  struct Nombre {
    int64_t id_producto = 0;
    std::string ult_fecha;
    int64_t ult_id = 0;
    std::optional<std::string> ult_desc;
    friend bool operator==(const Nombre&, const Nombre&) = default;
  };
  struct Turno {
    int64_t id_turno = 0;
    std::array<int64_t, 2> valores{};  // cobros, total_cent
    friend bool operator==(const Turno&, const Turno&) = default;
  };
  struct Mov {
    int64_t id_ingrediente = 0;
    std::string tipo;
    std::array<int64_t, 2> valores{};  // n, base
    friend bool operator==(const Mov&, const Mov&) = default;
  };

  std::vector<Plato> plato;
  std::vector<Nombre> nombre;
  std::vector<Turno> turno;
  std::vector<Mov> mov;
  std::string ini_utc, fin_utc;  // empty in a sum of days

  // Add element by element into the entry of the key, or append it; a sum
  // beyond 64 bits is FueraDeRango.
  Res<puro::Nada> sumar_plato(const Plato& p);
  Res<puro::Nada> sumar_turno(const Turno& t);
  Res<puro::Nada> sumar_mov(const Mov& m);
  // The entry of the product becomes `n` when `n` is later: the greater
  // ult_fecha byte by byte, then the greater ult_id; a tie keeps the entry.
  void tomar_nombre(Nombre n);

  friend bool operator==(const ResumenCalculado&, const ResumenCalculado&) = default;
};

// Why a day cannot be summarised; only the fact is ever used.
struct NoResumible {
  std::string motivo;
};

using CalculoDia = std::variant<ResumenCalculado, NoResumible>;

// The UTC texts of 00:00 Paraguay time on the date and on the next date.
// Interno with the conversion's diagnostic form outside years 1 to 9999;
// FueraDeRango for a date without a next date.
Res<std::pair<std::string, std::string>> limites_utc_del_dia(puro::tiempo::Fecha fecha);

// Every date of the month "YYYY-MM", in order; the year (first four
// characters) and month (sixth and seventh) are each 1 when not a number.
// Empty for a month outside 1 to 12 or a year outside 1 to 9999, which only
// a planted summary row can give.
std::vector<puro::tiempo::Fecha> dias_del_mes(std::string_view mes);

// A money cell in guaraníes as hundredths: NULL, NaN and a value that is not
// a whole number of hundredths are not summarisable (none); a text, a blob or
// an infinite float is the error fraccion_de_celda gives; beyond 64 bits,
// FueraDeRango.
Res<std::optional<int64_t>> plata_a_centesimos(const nucleo::ValorSql& celda);

// A cell that must already be an integer of hundredths; none for any other.
std::optional<int64_t> entero_de_centesimos(const nucleo::ValorSql& celda);

// The day from its paid sales, their lines (placed by the sale's
// fecha_venta) and its 'venta', 'devolucion' and 'compra' movements. Reads
// only, on the session and inside its transaction when it has one.
Res<CalculoDia> calcular_dia(nucleo::ConexionBd& conexion, puro::tiempo::Fecha fecha);

// Inserts the day's resumen_dia row and its detail rows.
// REQUIRES: the session's write transaction is open; the caller rolls back
// after an error.
Res<puro::Nada> guardar_dia(nucleo::ConexionBd& conexion, puro::tiempo::Fecha fecha, const ResumenCalculado& resumen);

// Computes and stores the day on a session of its own that holds the write
// lock from before its first read until its commit, so no write of the day
// slips between the computation and the insert. A day that already has a
// row (trusted or not), or that is not summarisable, is left as it is and
// answers success.
Res<puro::Nada> resumir_dia(const std::filesystem::path& ruta, puro::tiempo::Fecha fecha);

}  // namespace caja::precalculo
