// What every phone pays for the menu: 300 products with two tags and three
// suggestions each, with and without a photo and a current thumbnail. The
// menu takes the photo's version and size from memory; what filling that
// memory costs once (a walk of every photo) is measured apart.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "nucleo/apoyo_bench.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/memoria_fotos.h"
#include "nucleo/menu.h"
#include "plataforma/memoria.h"

namespace {

constexpr int kProductos = 300;

// The catalogue, with a photo and its current thumbnail for every dish
// when asked.
std::string lote(bool con_fotos, int bytes_foto) {
  std::string sql = "BEGIN IMMEDIATE;" + nucleo::apoyo::lote_de_catalogo(kProductos);
  if (con_fotos)
    sql += "INSERT INTO fotos_producto (id_producto, webp, ancho, alto, bytes, version) SELECT id, zeroblob(" +
           std::to_string(bytes_foto) + "), 1280, 960, " + std::to_string(bytes_foto) +
           ", printf('%016x', id) FROM productos;"
           "INSERT INTO miniaturas_producto (id_producto, webp, ancho, alto, bytes, version, version_foto) "
           "SELECT id_producto, zeroblob(15000), 288, 216, 15000, 'm' || version, version FROM fotos_producto;";
  return sql + "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
}

void ArmarMenu(benchmark::State& estado, bool con_fotos, int bytes_foto) {
  nucleo::apoyo::BaseArmada c(lote(con_fotos, bytes_foto));
  if (!c.lista) {
    estado.SkipWithError(c.error.c_str());
    return;
  }
  // The first menu fills the photos' memory, measured apart below.
  if (!nucleo::productos::armar_menu(c.ruta, false, 1)) {
    estado.SkipWithError("no se armó el menú");
    return;
  }
  for (auto _ : estado) {
    auto r = nucleo::productos::armar_menu(c.ruta, false, 1);
    if (!r || r->si_lista()->size() != kProductos) {
      estado.SkipWithError("menú incompleto");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_CAPTURE(ArmarMenu, sin_fotos, false, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArmarMenu, fotos_de_150_KB, true, 150000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArmarMenu, fotos_de_3_MB, true, 3145728)->Unit(benchmark::kMillisecond);

// What the route adds to the operation before any byte goes out: the
// answer's JSON text.
void EscribirMenu(benchmark::State& estado) {
  nucleo::apoyo::BaseArmada c(lote(true, 150000));
  if (!c.lista) {
    estado.SkipWithError(c.error.c_str());
    return;
  }
  auto menu = nucleo::productos::armar_menu(c.ruta, false, 1);
  if (!menu) {
    estado.SkipWithError("no se armó el menú");
    return;
  }
  for (auto _ : estado) {
    auto texto = nucleo::serializar_json(*menu);
    if (!texto) {
      estado.SkipWithError("el menú no se pudo escribir");
      break;
    }
    benchmark::DoNotOptimize(texto);
  }
}
BENCHMARK(EscribirMenu)->Unit(benchmark::kMillisecond);

// The customers' menu of the database named by VELMORA_BASE_MENU:
// tools/carga_menu fills a server through its routes and times, in the
// same run, its route and this call on that server's own file, with the
// server's allocator settings.
void ArmarMenuDeLaBase(benchmark::State& estado) {
  plataforma::memoria::retener_montones();
  const char* ruta = std::getenv("VELMORA_BASE_MENU");
  if (!ruta) {
    estado.SkipWithError("falta VELMORA_BASE_MENU");
    return;
  }
  if (!nucleo::productos::armar_menu(ruta, false, 1)) {
    estado.SkipWithError("no se armó el menú");
    return;
  }
  for (auto _ : estado) {
    auto r = nucleo::productos::armar_menu(ruta, false, 1);
    if (!r) {
      estado.SkipWithError("no se armó el menú");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(ArmarMenuDeLaBase)->Unit(benchmark::kMillisecond);

// The first menu after start-up or a restore: the photos read again.
void ArmarMenuSinMemoria(benchmark::State& estado, int bytes_foto) {
  nucleo::apoyo::BaseArmada c(lote(true, bytes_foto));
  if (!c.lista) {
    estado.SkipWithError(c.error.c_str());
    return;
  }
  for (auto _ : estado) {
    nucleo::memoria_fotos::olvidar([](const std::string&) { return true; });
    auto r = nucleo::productos::armar_menu(c.ruta, false, 1);
    if (!r || r->si_lista()->size() != kProductos) {
      estado.SkipWithError("menú incompleto");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_CAPTURE(ArmarMenuSinMemoria, fotos_de_150_KB, 150000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArmarMenuSinMemoria, fotos_de_3_MB, 3145728)->Unit(benchmark::kMillisecond);

}  // namespace
