/*
 * Checks the invoicing status against real files and a real database in a temporary folder. Each
 * test starts from a fresh clean installation, changes it and compares the two answers as one
 * text. The clean case must give both constant bodies, any single trace must silence both, and a
 * missing database must be an error that leaves no file behind.
 */
#include "servidor/gestion/estado_fiscal.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/nueva.h"
#include "nucleo/json_respuesta.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"
#include "servidor/main/estado.h"

namespace servidor::gestion {
namespace {

namespace fs = std::filesystem;

// The texts include the status in front and the newline that ends the serialised JSON, because
// `ambas` joins them in that form.
const std::string kInstalacion =
    "200 {\"bloqueos\":[],\"codigo\":null,\"detalle_observado\":null,\"id_diario\":null,\"id_marcador\":null,"
    "\"pausado\":false,\"sin_conciliar\":0}\n";
const std::string kSinConciliar = "200 {\"cantidad\":0,\"documentos\":[],\"mensajes\":{}}\n";

// A new installation: the database in data/, the host folder beside it.
struct Instalacion {
  pruebas::CarpetaTemporal t;
  main::EstadoServidor estado;

  // The database is created after its folder exists, and in a different folder from the host one,
  // so each of the two history files can be placed on its own.
  Instalacion() {
    fs::create_directories(t / "data");
    fs::create_directories(t / "host");
    estado.ruta_base = t / "data" / "pos.db";
    estado.casa_host = t / "host";
    EXPECT_TRUE(base::nueva::crear_desde_contrato(estado.ruta_base));
  }
  void sql(std::string_view texto) { pruebas::ejecutar_en_base(estado.ruta_base, texto); }

  // Both answers, as the client reads them ("404" for none).
  std::string ambas() {
    std::string r;
    for (ConsultaFiscal c : {ConsultaFiscal::Instalacion, ConsultaFiscal::SinConciliar}) {
      auto a = atender_estado_fiscal(estado, c);
      // An answer that does not respond has no status of its own to show, so it is written as 404,
      // the code the client would get.
      r += a.responde() ? std::to_string(a.estado()) : "404";
      if (const auto* j = a.si_json()) r += " " + nucleo::serializar_json(j->cuerpo).value_or("?");
      // Serialised JSON already ends in a newline and a bare "404" does not; adding it only when
      // absent gives "404\n404\n" for two silent answers.
      r += r.back() == '\n' ? "" : "\n";
    }
    return r;
  }
};

TEST(EstadoFiscal, UnaInstalacionNuevaNoTienePendientes) {
  Instalacion i;
  EXPECT_EQ(i.ambas(), kInstalacion + kSinConciliar);
  // Sales whose numbers are falsy still count as clean.
  i.sql("INSERT INTO ventas (total, numero_dte) VALUES (1000, 0), (2000, NULL), (3000, '')");
  // The numbers 0, NULL and an empty text leave nothing truthy as the maximum, so three sales
  // still count as no history.
  EXPECT_EQ(i.ambas(), kInstalacion + kSinConciliar);
  // Asking for the status must not create the very file whose presence counts as history.
  EXPECT_FALSE(fs::exists(i.t / "data" / "fiscal.db"));
}

TEST(EstadoFiscal, CualquierRastroDeFacturacionCallaLasDos) {
  struct Caso {
    const char* nombre;
    std::function<void(Instalacion&)> preparar;
  };
  const std::vector<Caso> casos = {
      {"fiscal.db vacío junto a la base", [](Instalacion& i) { pruebas::escribir_archivo(i.t / "data" / "fiscal.db", ""); }},
      {"fiscal.db como carpeta", [](Instalacion& i) { fs::create_directories(i.t / "data" / "fiscal.db"); }},
      {"continuity.db en la casa", [](Instalacion& i) { pruebas::escribir_archivo(i.t / "host" / "continuity.db", ""); }},
      {"sin casa", [](Instalacion& i) { i.estado.casa_host.reset(); }},
      {"contribuyente", [](Instalacion& i) {
         // The query looks for id 1, so the row has to carry that id to be noticed.
         i.sql("INSERT INTO configuracion_contribuyente (id, ruc_emisor, razon_social) VALUES (1, '80000000-1', 'X')");
       }},
      {"una venta numerada", [](Instalacion& i) { i.sql("INSERT INTO ventas (total, numero_dte) VALUES (1000, 0), (1000, 1)"); }},
  };
  for (const Caso& c : casos) {
    // A new installation for each case makes sure that the trace under test is the only one
    // present.
    Instalacion i;
    c.preparar(i);
    EXPECT_EQ(i.ambas(), "404\n404\n") << c.nombre;
  }
}

TEST(EstadoFiscal, SinBaseEsUnErrorYNoLaCrea) {
  Instalacion i;
  const auto& estado = i.estado;
  // With the database gone both file checks still pass, so the failure comes from opening it.
  fs::remove(estado.ruta_base);
  auto r = instalacion_sin_historial_fiscal(estado);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, nucleo::ErrorNegocio::Clase::Interno);
  EXPECT_EQ(atender_estado_fiscal(estado, ConsultaFiscal::SinConciliar).estado(), 500);
  // Checked after two attempts to open, so neither of them may have created the file.
  EXPECT_FALSE(fs::exists(estado.ruta_base));
}

}  // namespace
}  // namespace servidor::gestion
