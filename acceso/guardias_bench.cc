// What the guards cost where the system spends it. Phones sign every staff
// request, so the signature check is measured beside the bare write it
// cannot avoid, on the same connection to a prepared acceso.db: "BEGIN
// IMMEDIATE", the window's UPDATE and "COMMIT". The rate gate is measured
// with few and with many live keys: its cost must not grow with them.
// Both writers share one WAL file: run them with
// --benchmark_enable_random_interleaving=true so that neither meets the
// checkpoints more often than the other.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "acceso/cripto.h"
#include "acceso/firma.h"
#include "acceso/instalacion.h"
#include "acceso/ritmo.h"
#include "base/nueva.h"
#include "pruebas/apoyo.h"

namespace {

const acceso::azar::Bytes kClave(32, 0x3C);
constexpr std::string_view kRuta = "/api/sesion/12/pedido";
constexpr std::string_view kCuerpo = "{\"items\":[{\"id_producto\":4,\"cantidad\":2}],\"clave_idem\":\"a1b2\"}";

// A business database of the whole schema, a prepared acceso.db with one
// device, and the signature check's connection to it.
struct Lugar {
  pruebas::CarpetaTemporal dir;
  std::filesystem::path base = dir / "pos.db";
  std::filesystem::path acceso = dir / "acceso.db";
  bool listo = base::nueva::crear_desde_contrato(base).ok() && preparar();
  nucleo::Conexion c = abrir();

  bool preparar() {
    auto s = acceso::instalacion::abrir_base_con_acceso(base, acceso);
    return s.ok() && s->conexion
                         .ejecutar_lote("INSERT INTO acceso.aparatos (nombre, clave) VALUES ('caja', x'" +
                                        acceso::azar::a_hex(kClave) + "')")
                         .ok();
  }
  nucleo::Conexion abrir() {
    auto c = acceso::instalacion::abrir_con_acceso(acceso);
    if (!c.ok()) listo = false;
    return c.ok() ? std::move(c).valor() : nucleo::Conexion();
  }
};

Lugar& lugar() {
  static Lugar l;
  return l;
}

std::uint64_t siguiente_contador() {
  static std::uint64_t n = 0;
  return ++n;
}

void VerificarPedidoFirmado(benchmark::State& estado) {
  Lugar& l = lugar();
  const std::string resumen = acceso::azar::a_hex(acceso::cripto::sha256(acceso::cripto::bytes_de(kCuerpo)));
  std::vector<acceso::firma::AparatoFirmante> firmados;
  std::size_t siguiente = 0;
  for (auto _ : estado) {
    if (siguiente == firmados.size()) {
      // What the phone signs is not the server's cost.
      estado.PauseTiming();
      firmados.clear();
      for (int i = 0; i < 1000; ++i) {
        const std::uint64_t n = siguiente_contador();
        const std::string texto = acceso::firma::texto_canonico("POST", kRuta, resumen, 1, n);
        firmados.push_back({acceso::azar::a_hex(acceso::cripto::hmac_sha256(kClave, acceso::cripto::bytes_de(texto))),
                            kClave, 1, n});
      }
      siguiente = 0;
      estado.ResumeTiming();
    }
    auto r = acceso::firma::verificar_pedido_firmado(l.c, firmados[siguiente++], "POST", kRuta, resumen);
    if (!l.listo || !r.ok()) {
      estado.SkipWithError("no verificó");
      break;
    }
  }
}
BENCHMARK(VerificarPedidoFirmado)->Unit(benchmark::kMicrosecond);

bool paso(nucleo::Conexion& c, std::string_view sql, std::int64_t contador = 0) {
  auto s = c.preparar_cacheada(sql);
  if (!s.ok()) return false;
  if (sqlite3_bind_parameter_count(s->get()) == 3) {
    sqlite3_bind_int64(s->get(), 1, contador);
    sqlite3_bind_int64(s->get(), 2, 1);
    sqlite3_bind_int64(s->get(), 3, 1);
  }
  return sqlite3_step(s->get()) == SQLITE_DONE;
}

void SoloLaEscritura(benchmark::State& estado) {
  Lugar& l = lugar();
  for (auto _ : estado) {
    const bool ok = paso(l.c, "BEGIN IMMEDIATE") &&
                    paso(l.c,
                         "UPDATE acceso.aparatos SET contador = ?1, ventana = ?2, ultimo_uso = CURRENT_TIMESTAMP "
                         "WHERE id = ?3",
                         static_cast<std::int64_t>(siguiente_contador())) &&
                    paso(l.c, "COMMIT");
    if (!l.listo || !ok) {
      estado.SkipWithError("no escribió");
      break;
    }
  }
}
BENCHMARK(SoloLaEscritura)->Unit(benchmark::kMicrosecond);

// `claves` live keys with three times each in the last hour; each call is
// an allowed one, undone afterwards so the state stays the same.
void RitmoPermitir(benchmark::State& estado) {
  const auto claves = static_cast<std::size_t>(estado.range(0));
  acceso::ritmo::RitmoEstado e;
  std::vector<std::string> nombres;
  for (std::size_t i = 0; i < claves; ++i) {
    nombres.push_back(acceso::ritmo::clave_ritmo("nuevo_pedido", std::to_string(100000 + i), "192.168.0.20"));
    e.por_clave[nombres.back()] = {1000, 2000, 3000};
  }
  for (std::size_t i = 0; i < 300; ++i) e.global.push_back({1000, nombres[i % claves]});
  const std::int64_t ahora = 1'000'000;
  std::size_t i = 0;
  for (auto _ : estado) {
    const std::string& clave = nombres[i];
    i = (i * 7919 + 1) % claves;
    auto r = acceso::ritmo::ritmo_permitir(e, clave, 8, 60, ahora);
    if (!r.ok()) {
      estado.SkipWithError("negado");
      break;
    }
    e.global.pop_back();
    e.por_clave[clave].pop_back();
  }
}
BENCHMARK(RitmoPermitir)->Arg(10)->Arg(10000);

}  // namespace
