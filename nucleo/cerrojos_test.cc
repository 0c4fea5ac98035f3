#include "nucleo/cerrojos.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace nucleo {
namespace {

using namespace std::chrono_literals;

TEST(CerrojoDeDatos, LectoresJuntosYLaBanderaDelEscritor) {
  CerrojoDeDatos c;
  {
    CerrojoDeDatos::Lectura a(c);
    CerrojoDeDatos::Lectura b(c);  // a second reader does not wait
    EXPECT_FALSE(a.datos_fuera_de_uso());
  }
  {
    CerrojoDeDatos::Escritura e(c);
    e.datos_fuera_de_uso() = true;
  }
  CerrojoDeDatos::Lectura l(c);
  EXPECT_TRUE(l.datos_fuera_de_uso());
}

TEST(CerrojoDeDatos, ElEscritorEsperaALosLectoresYLosExcluye) {
  CerrojoDeDatos c;
  std::atomic<bool> escribiendo{false}, leyo_mientras{false};
  auto lectura = std::make_unique<CerrojoDeDatos::Lectura>(c);
  std::thread escritor([&] {
    CerrojoDeDatos::Escritura e(c);
    escribiendo = true;
    std::this_thread::sleep_for(20ms);
    escribiendo = false;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(escribiendo);  // the reader still holds it
  lectura.reset();
  std::thread lector([&] {
    std::this_thread::sleep_for(5ms);
    CerrojoDeDatos::Lectura l(c);
    if (escribiendo) leyo_mientras = true;
  });
  escritor.join();
  lector.join();
  EXPECT_FALSE(leyo_mientras);
}

// Readers that keep coming, each arriving while others still hold the lock,
// must not keep a waiting writer out.
TEST(CerrojoDeDatos, UnTraficoDeLectoresNoDejaAfueraAlEscritor) {
  CerrojoDeDatos c;
  std::atomic<bool> fin{false};
  std::vector<std::thread> lectores;
  for (int i = 0; i < 4; ++i)
    lectores.emplace_back([&] {
      while (!fin) {
        CerrojoDeDatos::Lectura l(c);
        std::this_thread::sleep_for(2ms);
      }
    });
  std::this_thread::sleep_for(20ms);
  const auto antes = std::chrono::steady_clock::now();
  {
    CerrojoDeDatos::Escritura e(c);
    EXPECT_LT(std::chrono::steady_clock::now() - antes, 2s);
  }
  fin = true;
  for (auto& t : lectores) t.join();
}

TEST(CerrojoDeDatos, UnoSoloPorProceso) {
  EXPECT_EQ(&cerrojo_de_datos(), &cerrojo_de_datos());
  EXPECT_EQ(&cerrojo_de_copias(), &cerrojo_de_copias());
}

}  // namespace
}  // namespace nucleo
