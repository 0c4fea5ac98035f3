// What the table benchmarks share: the loop over a database built once, the
// cost of one open and of one raw statement, to compare an operation with
// the opens and statements it makes.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/apoyo_bench.h"
#include "nucleo/conexion.h"

namespace caja::mesas::apoyo {

using nucleo::apoyo::BaseArmada;

// Under a loaded machine the least time of the repetitions says most.
inline double minimo(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The database of a benchmark's argument, built from lote(caso) on first use
// and kept for the rest of the run (each benchmark file its own).
template <class Lote>
const BaseArmada& base_del_caso(int caso, Lote&& lote) {
  static std::map<int, std::unique_ptr<BaseArmada>> bases;
  auto& b = bases[caso];
  if (!b) b = std::make_unique<BaseArmada>(lote(caso));
  return *b;
}

// Calls f(ruta) once per iteration; a database that was not built, or a
// call that answers false, stops the benchmark with an error.
template <class F>
void medir_sobre(benchmark::State& estado, const std::filesystem::path& ruta, bool base_lista, const std::string& error,
                 F&& f) {
  if (!base_lista) {
    estado.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : estado) {
    if (!f(ruta)) {
      estado.SkipWithError("falló");
      break;
    }
  }
}

// A session of the cash desk's kind opened (its connection lent by the
// file's pool, as every session's is), one read, closed.
inline bool abrir_con_primera_lectura(const std::filesystem::path& ruta) {
  auto s = nucleo::abrir_conexion(ruta);
  if (!s) return false;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s->conexion.db(), "SELECT 1 FROM configuracion_local WHERE id = 1", -1, &st, nullptr);
  benchmark::DoNotOptimize(sqlite3_step(st));
  sqlite3_finalize(st);
  return nucleo::cerrar_conexion(std::move(s).valor(), true).ok();
}

// The same on a new connection, in no pool: what every session paid before
// connections were pooled (the schema read on the first statement).
inline bool abrir_nueva_con_primera_lectura(const std::filesystem::path& ruta) {
  auto c = nucleo::abrir_configurada(ruta);
  if (!c) return false;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(c->db(), "SELECT 1 FROM configuracion_local WHERE id = 1", -1, &st, nullptr);
  benchmark::DoNotOptimize(sqlite3_step(st));
  sqlite3_finalize(st);
  return true;
}

// One statement prepared afresh each time on an open connection, as the cash
// desk's statements are, and stepped once or to its last row.
inline void consulta_cruda(benchmark::State& estado, const std::filesystem::path& ruta, bool base_lista,
                           const std::string& sql, const char* parametro, bool hasta_el_final) {
  auto s = nucleo::abrir_conexion(ruta);
  if (!base_lista || !s) {
    estado.SkipWithError("no se armó la base");
    return;
  }
  sqlite3* db = s->conexion.db();
  for (auto _ : estado) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (parametro) sqlite3_bind_text(st, 1, parametro, -1, SQLITE_STATIC);
    if (hasta_el_final) {
      while (sqlite3_step(st) == SQLITE_ROW) {
      }
    } else {
      benchmark::DoNotOptimize(sqlite3_step(st));
    }
    sqlite3_finalize(st);
  }
  (void)nucleo::cerrar_conexion(std::move(s).valor(), true);
}

}  // namespace caja::mesas::apoyo
