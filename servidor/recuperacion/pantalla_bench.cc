// GET /recuperacion works out its ways out on every load. Here: a database
// refused at schema 114, two older versions installed (each asked for its
// schema by running its program with "--mostrar-esquema") and three safety
// copies kept as packages (each unpacked to be listed, the newest unpacked
// once more to be prepared). Beside it, one run of a version's program and
// one unpack, the parts the load is made of; with the database's version
// unknown no program runs. Each case on a new database and on one of 32 MB.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "acceso/kelpdb.h"
#include "acceso/paquete.h"
#include "base/nueva.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"
#include "servidor/main/estado.h"
#include "servidor/plantillas.h"
#include "servidor/recuperacion/acciones.h"

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;

struct Instalacion {
  pruebas::CarpetaTemporal t;
  std::shared_ptr<main::EstadoServidor> estado = std::make_shared<main::EstadoServidor>();
  fs::path paquete;  // the newest safety copy
  std::string error;

  explicit Instalacion(int megas) {
    const fs::path datos = t / "data", modelo = t / "modelo", inst = t / "Velmora";
    for (const fs::path& c : {datos / "backups", modelo, inst / "activa", inst / "v1.4.2", t / "host"})
      fs::create_directories(c);
    pruebas::escribir_archivo(inst / "activa" / "version_activa.txt", "1.4.2");
    for (const char* v : {"v1.3.0", "v1.2.9"}) {
      fs::create_directories(inst / v);
      pruebas::escribir_archivo(inst / v / "velmo-rs", "#!/bin/sh\necho 114\n");
      fs::permissions(inst / v / "velmo-rs", fs::perms::owner_all);
    }
    if (!base::nueva::crear_desde_contrato(modelo / "pos.db")) {
      error = "no se armó la base";
      return;
    }
    if (megas > 0)
      pruebas::ejecutar_en_base(modelo / "pos.db",
                                "CREATE TABLE relleno (x BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                "FROM n WHERE i < " + std::to_string(megas * 256) +
                                    ") INSERT INTO relleno SELECT randomblob(4096) FROM n;");
    auto kelp = acceso::kelpdb::asegurar_kelpdb(modelo / "pos.db");
    if (!kelp) {
      error = kelp.error();
      return;
    }
    kelp->cerrar();
    for (int n = 1; n <= 3; ++n) {
      paquete = datos / "backups" / ("pre_destructiva_2026-01-0" + std::to_string(n) + "_103000.tar");
      if (!acceso::paquete::armar_paquete(modelo / "pos.db", paquete)) {
        error = "no se armó un paquete";
        return;
      }
      fs::last_write_time(paquete, fs::file_time_type::clock::now() - std::chrono::hours(4 - n));
    }
    fs::copy_file(modelo / "pos.db", datos / "pos.db");
    fs::copy_file(modelo / "kelp.db", datos / "kelp.db");
    pruebas::ejecutar_en_base(datos / "pos.db",
                              "DELETE FROM schema_version WHERE version > 114; "
                              "INSERT OR IGNORE INTO schema_version (version) VALUES (114);");
    estado->ruta_base = datos / "pos.db";
    estado->casa_negocio = datos;
    estado->carpeta_acceso = t / "host";
    estado->carpeta_arranque = inst / "v1.4.2";
    estado->plantillas = plantillas::entorno();
  }
};

const Instalacion& instalacion(int megas) {
  static std::map<int, std::unique_ptr<Instalacion>> hechas;
  auto& i = hechas[megas];
  if (!i) i = std::make_unique<Instalacion>(megas);
  return *i;
}

void Pantalla(benchmark::State& s, bool con_version) {
  const Instalacion& i = instalacion(static_cast<int>(s.range(0)));
  if (!i.error.empty()) return s.SkipWithError(i.error.c_str());
  i.estado->fijar_problema(main::ProblemaArranque{
      main::ClaseProblema::Base, "", con_version ? std::optional<std::int64_t>(114) : std::nullopt});
  app::PedidoEntrante pedido;
  pedido.metodo = "GET";
  pedido.ruta = pedido.ruta_cruda = "/recuperacion";
  pedido.ip_cliente = "127.0.0.1";
  for (auto _ : s) {
    app::Respuesta r = mostrar_pantalla_recuperacion(*i.estado, pedido, acceso_http::OrigenIp{"127.0.0.1"});
    const std::string& html = std::get<std::string>(r.cuerpo);
    // The newest copy offered, and going back only when the version is known.
    if (r.estado != 200 || html.find("id=\"btnRestaurar\"") == std::string::npos ||
        (html.find("id=\"btnVolver\"") != std::string::npos) != con_version)
      return s.SkipWithError("pantalla equivocada");
    benchmark::DoNotOptimize(html);
  }
}
BENCHMARK_CAPTURE(Pantalla, dos_versiones_tres_paquetes, true)->Arg(0)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pantalla, version_de_la_base_desconocida, false)->Arg(0)->Arg(32)->Unit(benchmark::kMillisecond);

void UnaCorridaMostrarEsquema(benchmark::State& s) {
  const Instalacion& i = instalacion(0);
  if (!i.error.empty()) return s.SkipWithError(i.error.c_str());
  const fs::path carpeta = i.estado->carpeta_arranque.parent_path() / "v1.3.0";
  for (auto _ : s)
    if (esquema_de_version(carpeta) != 114) return s.SkipWithError("sin esquema");
}
BENCHMARK(UnaCorridaMostrarEsquema)->Unit(benchmark::kMillisecond);

void UnDesempaquetado(benchmark::State& s) {
  const Instalacion& i = instalacion(static_cast<int>(s.range(0)));
  if (!i.error.empty()) return s.SkipWithError(i.error.c_str());
  for (auto _ : s) {
    auto carpeta = acceso::paquete::crear_carpeta_temporal("velmo-salvaguarda");
    if (!carpeta || !acceso::paquete::leer_paquete(i.paquete, carpeta->ruta())) return s.SkipWithError("no se leyó");
  }
}
BENCHMARK(UnDesempaquetado)->Arg(0)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace servidor::recuperacion
