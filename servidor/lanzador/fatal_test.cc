#include "servidor/lanzador/fatal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

#include "plataforma/escritorio.h"
#include "pruebas/apoyo.h"
#include "pruebas/entorno.h"
#include "transversal/log.h"

namespace servidor::lanzador {
namespace {

namespace fs = std::filesystem;
using pruebas::VariableDeEntorno;

// Every test names both places, so that nothing lands in the real ones.
struct Lugares {
  pruebas::CarpetaTemporal t;
  VariableDeEntorno host{"POS_HOST_ROOT", (t / "host").string()};
  VariableDeEntorno local{"LOCALAPPDATA", (t / "local").string()};
  VariableDeEntorno perfil{"USERPROFILE", std::nullopt};
};

TEST(LanzadorLog, RegistroEnLaCasaDelHost) {
  Lugares l;
  fs::create_directories(l.t / "host");
  auto r = anotar_lanzador_log("INFO", "primera\nsegunda");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, l.t / "host" / "lanzador.log");
  ASSERT_TRUE(anotar_lanzador_log("ERROR", "otra"));
  std::string contenido = pruebas::leer_archivo(*r);
  std::regex forma(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} INFO primera\nsegunda\n)"
                   R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} ERROR otra\n)");
  EXPECT_TRUE(std::regex_match(contenido, forma)) << contenido;
  EXPECT_FALSE(fs::exists(l.t / "local"));
}

TEST(LanzadorLog, SinCasaDelHostUsableVaALaCarpetaLocal) {
  Lugares l;  // the host home does not exist as a folder
  auto r = anotar_lanzador_log("INFO", "x");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, l.t / "local" / "Velmora" / "lanzador.log");
  EXPECT_FALSE(fs::exists(l.t / "host"));

  VariableDeEntorno sin_local{"LOCALAPPDATA", std::nullopt};
  VariableDeEntorno perfil{"USERPROFILE", (l.t / "perfil").string()};
  EXPECT_EQ(anotar_lanzador_log("INFO", "x"), l.t / "perfil" / "Velmora" / "lanzador.log");

  // Nowhere to write: a file stands where the folder would go.
  pruebas::escribir_archivo(l.t / "archivo", "");
  VariableDeEntorno roto{"USERPROFILE", (l.t / "archivo").string()};
  EXPECT_FALSE(anotar_lanzador_log("INFO", "x"));
}

TEST(LanzadorLog, RotaPasadosLosCienMilBytes) {
  Lugares l;
  fs::create_directories(l.t / "host");
  auto archivo = l.t / "host" / "lanzador.log";
  auto copia = l.t / "host" / "lanzador.log.1";
  pruebas::escribir_archivo(archivo, std::string(100'000, 'a'));
  ASSERT_TRUE(anotar_lanzador_log("INFO", "x"));
  EXPECT_GT(fs::file_size(archivo), 100'000u);
  EXPECT_FALSE(fs::exists(copia));

  pruebas::escribir_archivo(copia, "vieja");
  pruebas::escribir_archivo(archivo, std::string(100'001, 'b'));
  ASSERT_TRUE(anotar_lanzador_log("INFO", "x"));
  EXPECT_EQ(fs::file_size(copia), 100'001u);
  EXPECT_LT(fs::file_size(archivo), 100u);
}

TEST(CuadroFatal, SinCuadrosVaAlErrorEstandarEnUnaLinea) {
  plataforma::escritorio::EscritorioSimulado e;
  plataforma::escritorio::reemplazar(&e);
  {
    VariableDeEntorno sin{"POS_SIN_CUADROS", "1"};
    testing::internal::CaptureStderr();
    mostrar_cuadro("Título\n\nEl detalle quedó en:\nC:\\x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CUADRO: Título\\n\\nEl detalle quedó en:\\nC:\\x\n");
  }
  {
    VariableDeEntorno vacio{"POS_SIN_CUADROS", ""};
    testing::internal::CaptureStderr();
    mostrar_cuadro("Título\nx");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  plataforma::escritorio::reemplazar(nullptr);
  EXPECT_EQ(e.diario.lineas(), std::vector<std::string>{"cuadro_de_error Velmora | Título\\nx"});
}

TEST(CuadroFatal, FallarDejaElDetalleYTerminaConSuCodigo) {
  Lugares l;
  fs::create_directories(l.t / "host");
  VariableDeEntorno sin{"POS_SIN_CUADROS", "1"};
  std::string archivo = (l.t / "host" / "lanzador.log").string();
  EXPECT_EXIT(fallar("algo se rompió\ny más", "No se pudo.", 7), testing::ExitedWithCode(7),
              testing::AllOf(testing::HasSubstr("algo se rompió\ny más\n"),
                             testing::HasSubstr("CUADRO: No se pudo.\\n\\nEl detalle quedó en:\\n" + archivo + "\n")));
  EXPECT_TRUE(pruebas::leer_archivo(archivo).ends_with(" ERROR algo se rompió\ny más\n"));

  // Once pos.log is active the message goes there too, under "__main__".
  std::string base = (l.t / "pos.db").string();
  EXPECT_EXIT(
      {
        transversal::registrar_log(base);
        fallar("con registro", "T", 2);
      },
      testing::ExitedWithCode(2), testing::HasSubstr("ERROR:__main__:con registro\n"));
  EXPECT_TRUE(pruebas::leer_archivo(l.t / "pos.log").ends_with(" ERROR __main__: con registro\n"));

  // A console that went away takes neither the detail nor the exit status.
  EXPECT_EXIT(
      {
        int tubo[2];
        if (::pipe(tubo) == 0) {
          ::close(tubo[0]);
          ::dup2(tubo[1], STDERR_FILENO);
        }
        fallar("sin consola", "T", 5);
      },
      testing::ExitedWithCode(5), "");
  EXPECT_TRUE(pruebas::leer_archivo(archivo).ends_with(" ERROR sin consola\n"));

  pruebas::escribir_archivo(l.t / "archivo", "");
  VariableDeEntorno host{"POS_HOST_ROOT", (l.t / "nada").string()};
  VariableDeEntorno roto{"LOCALAPPDATA", (l.t / "archivo").string()};
  EXPECT_EXIT(fallar("m", "T", 3), testing::ExitedWithCode(3),
              testing::HasSubstr("CUADRO: T\\n\\nEl detalle quedó en:\\n(no se pudo escribir ningún registro)\n"));
}

}  // namespace
}  // namespace servidor::lanzador
