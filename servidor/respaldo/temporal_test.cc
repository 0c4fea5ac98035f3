#include "servidor/respaldo/temporal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "acceso/paquete.h"
#include "pruebas/apoyo.h"
#include "pruebas/entorno.h"

namespace servidor::respaldo {
namespace {

namespace fs = std::filesystem;

// The sweep of the system's temporary folder takes what a cut process left
// (a working folder with its copies, an upload) and nothing that a live
// process still marks, that is not of this program (another program's
// "velmo-" stem, a name drawn otherwise, a folder where this program makes
// a file or a file where it makes a folder), or that is a link.
TEST(TemporalesAbandonados, SeBorraSoloLoQueNadieUsa) {
  pruebas::TemporalPropio tmp;
  struct Caso {
    std::string nombre;
    enum { Carpeta, Archivo, EnlaceACarpeta, EnlaceAArchivo } tipo;
    bool marcado;
    bool se_borra;
  };
  std::vector<Caso> casos = {
      {"restaurar_subido_0a1b2c3d.db", Caso::Archivo, false, true},
      // Another server's, at work.
      {"velmo-descarga-00112233445566ff", Caso::Carpeta, true, false},
      {"restaurar_subido_ffeeddcc.db", Caso::Archivo, true, false},
      // Not names this program gives.
      {"velmo-otraapp-0123456789abcdef", Caso::Carpeta, false, false},
      {"velmo-notas", Caso::Carpeta, false, false},
      {"velmo-paquete-0123456789ABCDEF", Caso::Carpeta, false, false},
      {"velmo-paquete-0123456789abcde", Caso::Carpeta, false, false},
      {"velmo-paquete-0123456789abcdef0", Caso::Carpeta, false, false},
      {"restaurar_subido_0A1B2C3D.db", Caso::Archivo, false, false},
      {"restaurar_subido_0a1b2c3.db", Caso::Archivo, false, false},
      {"restaurar_subido_0a1b2c3d4.db", Caso::Archivo, false, false},
      {"restaurar_subido_0a1b2c3d.db.bak", Caso::Archivo, false, false},
      {"velmora-prueba-abc", Caso::Carpeta, false, false},
      // This program's names, but not the kind it makes under them.
      {"restaurar_subido_deadbeef.db", Caso::Carpeta, false, false},
      {"velmo-metricas-0123456789abcdef", Caso::Archivo, false, false},
      {"velmo-oferta-0123456789abcdef", Caso::EnlaceACarpeta, false, false},
      {"restaurar_subido_11223344.db", Caso::EnlaceAArchivo, false, false},
  };
  // Every stem the program makes its folders with.
  for (std::string_view raiz : acceso::paquete::kRaicesTemporales)
    casos.push_back({std::string(raiz) + "-fedcba9876543210", Caso::Carpeta, false, true});
  fs::create_directory(tmp / "destino-del-enlace");
  pruebas::escribir_archivo(tmp / "destino-del-enlace" / "pos.db", "ajena");
  std::vector<plataforma::en_uso::Marca> marcas;
  for (const auto& c : casos) {
    const fs::path ruta = tmp / c.nombre;
    if (c.tipo == Caso::EnlaceACarpeta) {
      fs::create_directory_symlink(tmp / "destino-del-enlace", ruta);
    } else if (c.tipo == Caso::EnlaceAArchivo) {
      fs::create_symlink(tmp / "destino-del-enlace" / "pos.db", ruta);
    } else if (c.marcado) {
      auto m = c.tipo == Caso::Carpeta ? plataforma::en_uso::crear_carpeta(ruta.string())
                                       : plataforma::en_uso::crear_archivo(ruta.string());
      ASSERT_TRUE(m) << c.nombre;
      marcas.push_back(std::move(m).valor());
    } else if (c.tipo == Caso::Carpeta) {
      fs::create_directory(ruta);
    } else {
      pruebas::escribir_archivo(ruta, "subida");
    }
    if (c.tipo == Caso::Carpeta) pruebas::escribir_archivo(ruta / "pos.db", "copia");
  }
  std::vector<std::string> borrados = borrar_temporales_abandonados(tmp.ruta());
  std::sort(borrados.begin(), borrados.end());
  std::vector<std::string> esperados;
  for (const auto& c : casos) {
    if (c.se_borra) esperados.push_back(c.nombre);
    EXPECT_EQ(fs::exists(fs::symlink_status(tmp / c.nombre)), !c.se_borra) << c.nombre;
  }
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(borrados, esperados);
  EXPECT_EQ(pruebas::leer_archivo(tmp / "destino-del-enlace" / "pos.db"), "ajena");
  for (const auto& c : casos)
    if (c.tipo == Caso::Carpeta && !c.se_borra) EXPECT_EQ(pruebas::leer_archivo(tmp / c.nombre / "pos.db"), "copia");
}

// What this program makes there is marked from the start, so a sweep never
// takes it while it is in use.
TEST(TemporalesAbandonados, LoQueHaceEsteProgramaEstaMarcadoMientrasSeUsa) {
  pruebas::TemporalPropio tmp;
  auto subida = crear_temporal_unico();
  ASSERT_TRUE(subida);
  EXPECT_TRUE(es_archivo_de_subida(subida->ruta.filename().string()));
  EXPECT_EQ(subida->ruta.parent_path(), tmp.ruta());
  std::optional<acceso::paquete::CarpetaTemporal> carpeta;
  {
    auto c = acceso::paquete::crear_carpeta_temporal("velmo-paquete");
    ASSERT_TRUE(c);
    carpeta.emplace(std::move(c).valor());
  }
  EXPECT_EQ(borrar_temporales_abandonados(tmp.ruta()), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(subida->ruta));
  EXPECT_TRUE(fs::exists(carpeta->ruta()));
  subida->marca = {};
  const std::string nombre = subida->ruta.filename().string();
  EXPECT_EQ(borrar_temporales_abandonados(tmp.ruta()), std::vector<std::string>{nombre});
}

}  // namespace
}  // namespace servidor::respaldo
