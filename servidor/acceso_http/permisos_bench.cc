// The two lookups of the permission table that requests pay: whether a
// route is a staff route (the signature rule and the main-door gate), and
// which access rule a request names (the classification of every request).
// Both scan the 305 rows in order; a path that no row matches is the full
// scan, the worst case.
#include <benchmark/benchmark.h>

#include "acceso/auth/permisos.h"
#include "servidor/acceso_http/api.h"

namespace {

constexpr std::string_view kNinguna = "/api/admin/no-existe/7";

void RutaRequiereSesionSinFila(benchmark::State& estado) {
  for (auto _ : estado) benchmark::DoNotOptimize(acceso::auth::ruta_requiere_sesion("GET", kNinguna));
}
BENCHMARK(RutaRequiereSesionSinFila);

void ReglaDeRutaAccesoSinFila(benchmark::State& estado) {
  for (auto _ : estado) benchmark::DoNotOptimize(servidor::acceso_http::regla_de_ruta_acceso("GET", kNinguna));
}
BENCHMARK(ReglaDeRutaAccesoSinFila);

// A public row late in the table, for comparison.
void RutaRequiereSesionEstatico(benchmark::State& estado) {
  for (auto _ : estado) benchmark::DoNotOptimize(acceso::auth::ruta_requiere_sesion("GET", "/static/css/a.css"));
}
BENCHMARK(RutaRequiereSesionEstatico);

}  // namespace
