// What every operation pays before its work: open a session on the business
// database (the pragma batch, the SQL functions), run one prepared read (the
// first statement parses the whole schema) and close.
#include <benchmark/benchmark.h>

#include "base/nueva.h"
#include "nucleo/conexion.h"
#include "nucleo/filas.h"
#include "pruebas/apoyo.h"

namespace {

// A business database with the whole schema and its seed rows, built once.
struct Base {
  pruebas::CarpetaTemporal dir;
  std::filesystem::path ruta = dir / "pos.db";
  bool lista = base::nueva::crear_desde_contrato(ruta).ok();
};

const Base& base_completa() {
  static Base b;
  return b;
}

void AbrirLeerCerrar(benchmark::State& estado) {
  const auto& ruta = base_completa().ruta;
  for (auto _ : estado) {
    auto s = nucleo::abrir_conexion(ruta);
    if (!base_completa().lista || !s.ok()) {
      estado.SkipWithError("no abrió");
      break;
    }
    auto fila = nucleo::leer_una_fila(s->conexion, "SELECT modalidad_atencion FROM configuracion_local WHERE id = ?",
                                      {nucleo::ValorSql::entero(1)});
    benchmark::DoNotOptimize(fila);
    (void)nucleo::cerrar_conexion(std::move(s).valor(), true);
  }
}
BENCHMARK(AbrirLeerCerrar);

void AbrirYCerrar(benchmark::State& estado) {
  const auto& ruta = base_completa().ruta;
  for (auto _ : estado) {
    auto s = nucleo::abrir_conexion(ruta);
    benchmark::DoNotOptimize(s);
    if (s.ok()) (void)nucleo::cerrar_conexion(std::move(s).valor(), true);
  }
}
BENCHMARK(AbrirYCerrar);

// The same read on an open session, through the statement cache.
void LecturaCacheada(benchmark::State& estado) {
  auto s = nucleo::abrir_conexion(base_completa().ruta);
  if (!base_completa().lista || !s.ok()) {
    estado.SkipWithError("no abrió");
    return;
  }
  for (auto _ : estado) {
    auto st = s->conexion.preparar_cacheada("SELECT modalidad_atencion FROM configuracion_local WHERE id = 1");
    auto filas = nucleo::recoger_filas(st->get(), {"modalidad_atencion"});
    benchmark::DoNotOptimize(filas);
  }
}
BENCHMARK(LecturaCacheada);

}  // namespace
