// The summary job over three years of history (apoyo_bench.h), with each
// sale's fecha_local stamped as the sale recording does.
//
// "PrimeraCorrida": one run on a copy where nothing is summarised yet: it
// stores the 1,110 days from 1 July 2021 to yesterday one transaction each,
// rolls the 36 complete months up, checks its sample and audits the sales.
// "CorridaSinFaltantes": a run right after it, with nothing missing: the
// sample check (two days and one month recomputed from the live rows) and
// the audit. It must cost at most 1/50 of the first run.
//
// "ConsolidarMes": the roll-up of one month from its day rows, the month's
// rows deleted again outside the timing. "primero_solo": July 2021 where
// only its own days are stored, as when it was the first month ever rolled
// up; "primero" and "ultimo": July 2021 and June 2024 with the three years
// stored. None may cost more than twice another: no step walks the detail
// rows of other months.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "caja/precalculo/apoyo_bench.h"
#include "caja/precalculo/cobertura.h"
#include "caja/precalculo/dia.h"
#include "caja/precalculo/trabajo.h"
#include "nucleo/apoyo_bench.h"
#include "puro/tiempo.h"

namespace {

namespace fs = std::filesystem;
namespace pre = caja::precalculo;
using pre::apoyo::kHoy;
using pre::apoyo::lote;
using puro::tiempo::Fecha;

// fecha_local of every sale: a day's sales lie between 08:00 and 19:00 local
// time, so the offset at noon UTC is the day's.
std::string con_fecha_local() {
  std::string sql = "BEGIN;";
  for (Fecha d{2021, 7, 1}; d < Fecha{2024, 7, 1}; d = *puro::tiempo::sumar_dias(d, 1)) {
    const auto desfase = puro::tiempo::desfase_paraguay({d, 12 * 3600, 0});
    const std::string dia = pre::texto_dia(d);
    sql += "UPDATE ventas SET fecha_local = datetime(fecha_venta, '" + std::to_string(desfase) +
           " seconds') WHERE fecha_venta >= '" + dia + " 00:00:00' AND fecha_venta < '" + dia + " 23:59:59';";
  }
  return sql + "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
}

int64_t contar(const fs::path& ruta, const std::string& sql) {
  auto s = nucleo::abrir_conexion(ruta);
  if (!s) return -1;
  sqlite3_stmt* st = nullptr;
  int64_t n = -1;
  if (sqlite3_prepare_v2(s->conexion.db(), sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}

bool resumida_entera(const fs::path& ruta) {
  return contar(ruta, "SELECT count(*) FROM resumen_dia WHERE desconfiado = 0") == 1110 &&
         contar(ruta, "SELECT count(*) FROM resumen_mes WHERE desconfiado = 0") == 36;
}

std::string borrar_mes(const std::string& mes) {
  std::string sql;
  for (const char* t : {"resumen_mes_plato", "resumen_mes_nombre", "resumen_mes_turno", "resumen_mes_mov", "resumen_mes"})
    sql += std::string("DELETE FROM ") + t + " WHERE mes = '" + mes + "';";
  return sql;
}

// The history without summaries, a copy summarised by one run, and a copy
// of that with July 2021's days only.
struct Historia {
  nucleo::apoyo::BaseArmada cruda{pre::apoyo::kHistoria};
  fs::path resumida = cruda.dir / "resumida.db";
  fs::path primer_mes = cruda.dir / "primer_mes.db";
  std::string error;

  Historia() {
    puro::tiempo::HoraFijaDelHilo hora(kHoy);
    if (!cruda.lista) {
      error = cruda.error;
      return;
    }
    if (!lote(cruda.ruta, con_fecha_local())) {
      error = "no se puso fecha_local";
      return;
    }
    fs::copy_file(cruda.ruta, resumida);
    pre::ejecutar_precalculo(resumida);
    if (!resumida_entera(resumida)) {
      error = "la corrida no resumió la historia";
      return;
    }
    lote(resumida, "PRAGMA wal_checkpoint(TRUNCATE)");
    fs::copy_file(resumida, primer_mes);
    std::string solo_julio;
    for (const char* t : {"resumen_dia_plato", "resumen_dia_nombre", "resumen_dia_turno", "resumen_dia_mov", "resumen_dia"})
      solo_julio += std::string("DELETE FROM ") + t + " WHERE dia >= '2021-08-01';";
    for (const char* t : {"resumen_mes_plato", "resumen_mes_nombre", "resumen_mes_turno", "resumen_mes_mov", "resumen_mes"})
      solo_julio += std::string("DELETE FROM ") + t + ";";
    if (!lote(primer_mes, solo_julio + "VACUUM;")) error = "no se armó la copia de julio de 2021";
  }
};

const Historia& historia() {
  static const Historia h;
  return h;
}

void PrimeraCorrida(benchmark::State& estado) {
  puro::tiempo::HoraFijaDelHilo hora(kHoy);
  const Historia& h = historia();
  if (!h.error.empty()) return estado.SkipWithError(h.error.c_str());
  const fs::path copia = h.cruda.dir / "primera.db";
  for (auto _ : estado) {
    estado.PauseTiming();
    fs::remove(copia);
    fs::copy_file(h.cruda.ruta, copia);
    estado.ResumeTiming();
    pre::ejecutar_precalculo(copia);
    estado.PauseTiming();
    const bool bien = resumida_entera(copia);
    estado.ResumeTiming();
    if (!bien) return estado.SkipWithError("la corrida no resumió la historia");
  }
}
BENCHMARK(PrimeraCorrida)->Iterations(3)->Unit(benchmark::kMillisecond);

void CorridaSinFaltantes(benchmark::State& estado) {
  puro::tiempo::HoraFijaDelHilo hora(kHoy);
  const Historia& h = historia();
  if (!h.error.empty()) return estado.SkipWithError(h.error.c_str());
  for (auto _ : estado) pre::ejecutar_precalculo(h.resumida);
  if (!resumida_entera(h.resumida) || contar(h.resumida, "SELECT count(*) FROM resumen_avisos") != 0)
    estado.SkipWithError("la corrida tocó lo resumido o avisó algo");
}
BENCHMARK(CorridaSinFaltantes)->Unit(benchmark::kMillisecond);

void ConsolidarMes(benchmark::State& estado, bool solo_su_mes, const char* mes) {
  puro::tiempo::HoraFijaDelHilo hora(kHoy);
  const Historia& h = historia();
  if (!h.error.empty()) return estado.SkipWithError(h.error.c_str());
  const fs::path& ruta = solo_su_mes ? h.primer_mes : h.resumida;
  const auto dias = pre::dias_del_mes(mes);
  for (auto _ : estado) {
    estado.PauseTiming();
    const bool borrado = lote(ruta, borrar_mes(mes));
    estado.ResumeTiming();
    if (!borrado || !pre::consolidar_mes(ruta, mes, dias)) return estado.SkipWithError("no se consolidó");
  }
  if (contar(ruta, std::string("SELECT dias FROM resumen_mes WHERE mes = '") + mes + "'") !=
      static_cast<int64_t>(dias.size()))
    estado.SkipWithError("el mes no quedó");
}
BENCHMARK_CAPTURE(ConsolidarMes, primero_solo, true, "2021-07")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ConsolidarMes, primero, false, "2021-07")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ConsolidarMes, ultimo, false, "2024-06")->Unit(benchmark::kMicrosecond);

}  // namespace
