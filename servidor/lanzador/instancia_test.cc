/*
 * Checks the lock names and the outcomes of the wait for another instance, with locks, desktop and
 * notification area replaced by simulations that log what they are asked to do. The health probe
 * is not simulated: it makes real connections to a local listener or to a port where nobody
 * listens. The waits also run on the real clock, so the timings below follow from the 500 ms pause
 * between rounds.
 */
#include "servidor/lanzador/instancia.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "plataforma/escritorio.h"
#include "plataforma/notificacion.h"
#include "pruebas/apoyo.h"
#include "pruebas/entorno.h"
#include "pruebas/oyente.h"

namespace servidor::lanzador {
namespace {

using namespace std::chrono_literals;
using pruebas::VariableDeEntorno;
using Tipo = ResultadoEspera::Tipo;

TEST(NombreCandado, UnaBaseEscritaDeDosManerasDaUnNombre) {
  // The name is the digest of the absolute path, case folded, with "\".
  EXPECT_EQ(nombre_candado("C:\\Datos\\POS.db"), "Local\\Velmora-0f04fdb7cfacf1c0");
  EXPECT_EQ(nombre_candado("c:/datos/pos.db"), "Local\\Velmora-0f04fdb7cfacf1c0");
  EXPECT_EQ(nombre_candado("C:\\datos\\x\\..\\pos.db"), "Local\\Velmora-0f04fdb7cfacf1c0");
  EXPECT_NE(nombre_candado("C:\\datos\\otra.db"), nombre_candado("C:\\datos\\pos.db"));

  char actual[4096];
  ASSERT_NE(::getcwd(actual, sizeof actual), nullptr);
  // A relative path is completed from the working directory, so the expected name has to be built
  // from the directory the test runs in.
  EXPECT_EQ(nombre_candado("pos.db"), nombre_candado(std::string(actual) + "/pos.db"));
  EXPECT_EQ(nombre_candado("./sub/../pos.db"), nombre_candado("pos.db"));
}

TEST(NombreCandado, LaBasePorDefectoTieneElNombreGlobal) {
  // The machine's common application-data folder here is /var/lib.
  EXPECT_EQ(nombre_candado("/var/lib/Velmora/data/pos.db"), "Global\\Velmora");
  EXPECT_EQ(nombre_candado("/VAR/lib/velmora/DATA/pos.db"), "Global\\Velmora");
  // Sharing the default folder is not enough: only the exact default file gets the global name.
  EXPECT_TRUE(nombre_candado("/var/lib/Velmora/data/otra.db").starts_with("Local\\Velmora-"));
  EXPECT_EQ(nombre_candado("/var/lib/Velmora/data/otra.db").size(), std::string("Local\\Velmora-").size() + 16);
}

// Every platform layer the wait touches, simulated.
struct Simulado {
  plataforma::candado::CandadosSimulados candados;
  plataforma::escritorio::EscritorioSimulado escritorio;
  plataforma::notificacion::AreaSimulada area;
  VariableDeEntorno navegador{"POS_SIN_NAVEGADOR", std::nullopt};
  VariableDeEntorno bandeja{"POS_SIN_BANDEJA", std::nullopt};
  Simulado() {
    plataforma::candado::reemplazar(&candados);
    plataforma::escritorio::reemplazar(&escritorio);
    plataforma::notificacion::reemplazar(&area);
  }
  // The body of a destructor runs before the members are destroyed, so the platform layers drop
  // their pointers while the simulations still exist.
  ~Simulado() {
    plataforma::candado::reemplazar(nullptr);
    plataforma::escritorio::reemplazar(nullptr);
    plataforma::notificacion::reemplazar(nullptr);
  }
};

TEST(OtraInstancia, LaQueContestaRecibeElNavegador) {
  Simulado s;
  // The lock stays held for the whole test, so the outcome can only come from the health answer,
  // and a 503 counts as one.
  auto primera = s.candados.crear("Local\\Velmora-1");
  pruebas::OyenteFijo corriendo{std::string("HTTP/1.1 503 Service Unavailable\r\n\r\n")};
  testing::internal::CaptureStdout();
  auto r = esperar_otra_instancia("Local\\Velmora-1", corriendo.puerto(), true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Velmora se está abriendo…\n");
  EXPECT_EQ(r.tipo, Tipo::Contesto);
  EXPECT_EQ(s.escritorio.diario.lineas(),
            std::vector<std::string>{"abrir http://localhost:" + std::to_string(corriendo.puerto()) + "/"});
  EXPECT_TRUE(s.area.diario.lineas().empty());  // it answered at once: no notice

  // With the variable set the outcome is the same but no page is opened: the diary still has the
  // single line from the first call.
  VariableDeEntorno sin{"POS_SIN_NAVEGADOR", "1"};
  testing::internal::CaptureStdout();
  EXPECT_EQ(esperar_otra_instancia("Local\\Velmora-1", corriendo.puerto(), true).tipo, Tipo::Contesto);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(s.escritorio.diario.lineas().size(), 1u);
}

TEST(OtraInstancia, LaQueSeVaDejaElCandadoYElAvisoSeCierra) {
  Simulado s;
  auto primera = s.candados.crear("Local\\Velmora-2");
  // Rounds near 0, 500 and 1000 ms find the lock held; it is released at 1200 ms, and the round
  // near 1500 ms takes it.
  std::thread se_va([&] {
    std::this_thread::sleep_for(1200ms);
    primera.candado.reset();
  });
  testing::internal::CaptureStdout();
  auto r = esperar_otra_instancia("Local\\Velmora-2", static_cast<std::uint16_t>(pruebas::puerto_libre()), true);
  testing::internal::GetCapturedStdout();
  // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
  // that is still joinable ends the process.
  se_va.join();
  ASSERT_EQ(r.tipo, Tipo::Tomado);
  EXPECT_TRUE(r.candado);
  // `r` still owns the lock here, which is why the simulation reports it as taken.
  EXPECT_TRUE(s.candados.tomado("Local\\Velmora-2"));
  // The notice icon came up with its balloon and is gone again.
  auto lineas = s.area.diario.lineas();
  // Several rounds may find the lock held, yet the icon is added once.
  EXPECT_EQ(s.area.diario.con_prefijo("agregar").size(), 1u);
  EXPECT_EQ(s.area.diario.con_prefijo("modificar info=«Velmora»«Velmora se está abriendo…» info").size(), 1u);
  ASSERT_FALSE(lineas.empty());
  // The last entry has to be the removal, which shows that nothing touched the area after the
  // notice was closed.
  EXPECT_EQ(lineas.back(), "borrar");
  EXPECT_TRUE(s.escritorio.diario.lineas().empty());
}

TEST(OtraInstancia, VencidoYFallo) {
  Simulado s;
  auto primera = s.candados.crear("Local\\Velmora-3");
  auto libre = static_cast<std::uint16_t>(pruebas::puerto_libre());
  testing::internal::CaptureStdout();
  auto antes = std::chrono::steady_clock::now();
  auto r = esperar_otra_instancia("Local\\Velmora-3", libre, false, 1200ms);
  // Only a lower bound is checked, since the deadline is noticed at the start of a round, up to
  // one pause late.
  EXPECT_GE(std::chrono::steady_clock::now() - antes, 1200ms);
  EXPECT_EQ(r.tipo, Tipo::Vencido);
  EXPECT_TRUE(s.area.diario.lineas().empty());  // no notice without the icon

  VariableDeEntorno sin{"POS_SIN_BANDEJA", "1"};
  // The forced results are used in order: the first round sees the lock busy and reaches the point
  // where a notice would be shown, and the second fails. Without the busy round, the empty diary
  // below would not show that the variable suppresses the icon. The default limit of 120 s plays
  // no part, as the failure ends the wait after about one pause.
  s.candados.forzar(plataforma::candado::Resultado::Tipo::Ocupado);
  s.candados.forzar(plataforma::candado::Resultado::Tipo::Fallo, "Acceso denegado. (os error 5)");
  auto f = esperar_otra_instancia("Local\\Velmora-3", libre, true);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(f.tipo, Tipo::Fallo);
  EXPECT_EQ(f.error, "Acceso denegado. (os error 5)");
  EXPECT_TRUE(s.area.diario.lineas().empty());
}

}  // namespace
}  // namespace servidor::lanzador
