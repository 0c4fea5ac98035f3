// What the data download spends before its first byte goes out: the package
// written (both databases copied online and packed) and its check (unpacked
// and integrity_check of each), the same check every backup gets. Beside the
// whole preparation, each part alone, on a new database and on one of 25 MB
// of sales-like rows with two indexes (integrity_check walks every index
// entry, so rows cost it more than blobs of the same size).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "acceso/kelpdb.h"
#include "acceso/paquete.h"
#include "base/nueva.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"
#include "servidor/datos/rutas.h"

namespace servidor::datos {
namespace {

namespace fs = std::filesystem;

struct Datos {
  pruebas::CarpetaTemporal t;
  fs::path base = t / "pos.db";
  fs::path paquete = t / "datos.tar";
  std::string error;

  explicit Datos(int filas) {
    if (!base::nueva::crear_desde_contrato(base)) {
      error = "no se armó la base";
      return;
    }
    if (filas > 0)
      pruebas::ejecutar_en_base(
          base, "CREATE TABLE relleno (id INTEGER PRIMARY KEY, plato TEXT, monto INTEGER, fecha TEXT, nota TEXT); "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(filas) +
                    ") INSERT INTO relleno SELECT i, printf('Plato %d', i % 300), abs(random() % 200000), "
                    "datetime(1700000000 + i * 37, 'unixepoch'), hex(randomblob(20)) FROM n; "
                    "CREATE INDEX relleno_fecha ON relleno (fecha, monto); "
                    "CREATE INDEX relleno_plato ON relleno (plato);");
    auto kelp = acceso::kelpdb::asegurar_kelpdb(base);
    if (!kelp) {
      error = kelp.error();
      return;
    }
    kelp->cerrar();
    if (!acceso::paquete::armar_paquete(base, paquete)) error = "no se armó el paquete";
  }
};

const Datos& datos(int filas) {
  static std::map<int, std::unique_ptr<Datos>> hechos;
  auto& d = hechos[filas];
  if (!d) d = std::make_unique<Datos>(filas);
  return *d;
}

void Preparacion(benchmark::State& s) {
  const Datos& d = datos(static_cast<int>(s.range(0)));
  if (!d.error.empty()) return s.SkipWithError(d.error.c_str());
  s.counters["MB"] = static_cast<double>(fs::file_size(d.base)) / (1 << 20);
  for (auto _ : s) {
    auto lista = preparar_descarga(d.base);
    if (!lista) return s.SkipWithError(lista.error().c_str());
    fs::remove_all(lista->carpeta);
  }
}
BENCHMARK(Preparacion)->Arg(0)->Arg(190000)->Unit(benchmark::kMillisecond);

void SoloElPaquete(benchmark::State& s) {
  const Datos& d = datos(static_cast<int>(s.range(0)));
  if (!d.error.empty()) return s.SkipWithError(d.error.c_str());
  const fs::path salida = d.t / "otro.tar";
  for (auto _ : s)
    if (!acceso::paquete::armar_paquete(d.base, salida)) return s.SkipWithError("no se armó");
  fs::remove(salida);
}
BENCHMARK(SoloElPaquete)->Arg(0)->Arg(190000)->Unit(benchmark::kMillisecond);

void SoloLaVerificacion(benchmark::State& s) {
  const Datos& d = datos(static_cast<int>(s.range(0)));
  if (!d.error.empty()) return s.SkipWithError(d.error.c_str());
  for (auto _ : s)
    if (auto motivo = acceso::paquete::verificar_respaldo(d.paquete)) return s.SkipWithError(motivo->c_str());
}
BENCHMARK(SoloLaVerificacion)->Arg(0)->Arg(190000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace servidor::datos
