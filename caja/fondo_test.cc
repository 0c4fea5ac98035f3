/*
 * Checks the job frame with real threads and temporary folders: the marker's life, the data lock,
 * the numbering and a refused thread. Jobs can't be joined, so the tests wait on promises set by
 * the body or by al_terminar, or poll the folder with llega. The data lock and its out-of-use flag
 * belong to the whole process, so a test that changes them has to put them back.
 */
#include "caja/fondo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "nucleo/cerrojos.h"
#include "plataforma/hilos.h"
#include "pruebas/apoyo.h"

namespace caja::fondo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits (a bounded time) until the condition holds.
bool llega(const std::function<bool()>& condicion) {
  // Up to 500 tries 10 ms apart, about 5 seconds, so a marker that is never removed fails the test
  // instead of hanging it.
  for (int i = 0; i < 500; ++i) {
    if (condicion()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condicion();
}

std::vector<fs::path> marcas(const fs::path& carpeta) {
  std::vector<fs::path> r;
  for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path());
  return r;
}

uint64_t secuencia_de(const std::string& ruta) {
  const std::string n = fs::path(ruta).filename().string();
  // Skips the four characters of "-w2-": from "123-w2-7.vivo" it keeps "7.vivo", and stoull stops
  // at the dot and gives 7.
  return std::stoull(n.substr(n.find("-w2-") + 4));
}

TEST(Fondo, LaMarcaViveMientrasTrabajaYSeVaAlTerminar) {
  pruebas::CarpetaTemporal t;
  // empezo tells the test that the body is running; seguir holds the body there while the marker
  // is inspected.
  std::promise<void> empezo, seguir;
  auto s = seguir.get_future().share();
  lanzar_trabajo(t.ruta().string(), "precalculo.encolar", [&] {
    empezo.set_value();
    s.wait();
  });
  empezo.get_future().wait();
  const auto vivas = marcas(t.ruta());
  ASSERT_EQ(vivas.size(), 1u);
  const std::string nombre = vivas[0].filename().string();
  EXPECT_TRUE(nombre.starts_with(std::to_string(::getpid()) + "-w2-")) << nombre;
  EXPECT_TRUE(nombre.ends_with(".vivo")) << nombre;
  EXPECT_EQ(pruebas::leer_archivo(vivas[0]), "precalculo.encolar\n");
  seguir.set_value();
  // The marker goes only after the body has ended, so from here on nothing uses the locals it
  // captured by reference.
  EXPECT_TRUE(llega([&] { return marcas(t.ruta()).empty(); }));

  // A body that fails ends its job all the same, marker removed.
  lanzar_trabajo(t.ruta().string(), "precalculo.encolar", [] { throw std::runtime_error("falló"); });
  // The marker is written before lanzar_trabajo returns, so an empty folder means it was removed
  // and not that it is still to come.
  EXPECT_TRUE(llega([&] { return marcas(t.ruta()).empty(); }));
}

TEST(Fondo, SinCarpetaOConUnaQueNoExisteElTrabajoCorreIgual) {
  pruebas::CarpetaTemporal t;
  for (std::optional<std::string> carpeta : {std::optional<std::string>(), std::optional((t / "no-esta").string())}) {
    std::promise<void> corrio;
    lanzar_trabajo(carpeta, "configuracion.encolar_backup_automatico", [&] { corrio.set_value(); });
    EXPECT_EQ(corrio.get_future().wait_for(5s), std::future_status::ready);
  }
  // A failed marker write does not stop the job, and the missing folder is not created either.
  EXPECT_FALSE(fs::exists(t / "no-esta"));
  EXPECT_FALSE(escribir_marca_de_trabajo(std::nullopt, "x"));
}

TEST(Fondo, ConLosDatosFueraDeUsoNoSeHaceNada) {
  pruebas::CarpetaTemporal t;
  // The flag is changed under the exclusive lock because jobs read it under the shared one.
  auto poner_bandera = [](bool b) {
    nucleo::CerrojoDeDatos::Escritura e(nucleo::cerrojo_de_datos());
    e.datos_fuera_de_uso() = b;
  };
  poner_bandera(true);
  bool corrio = false;
  std::promise<void> termino;
  auto marca = escribir_marca_de_trabajo(t.ruta().string(), "precalculo.encolar");
  ASSERT_FALSE(arrancar_trabajo({"precalculo.encolar", marca, [&] { corrio = true; }, true,
                                 [&] { termino.set_value(); }}));
  termino.get_future().wait();
  // Reset before the checks: the flag is process-wide, and later tests' bodies would be skipped if
  // it stayed on.
  poner_bandera(false);
  EXPECT_FALSE(corrio);
  // No polling is needed, since al_terminar, which set the promise, runs after the marker is
  // removed.
  EXPECT_TRUE(marcas(t.ruta()).empty());
}

TEST(Fondo, UnTrabajoEsperaAQueTermineUnaRestauracion) {
  std::atomic<bool> restaurando{true}, vio_restauracion{false};
  std::promise<void> termino;
  std::optional<nucleo::CerrojoDeDatos::Escritura> restauracion;
  restauracion.emplace(nucleo::cerrojo_de_datos());
  ASSERT_FALSE(arrancar_trabajo({"precalculo.encolar", std::nullopt, [&] { vio_restauracion = restaurando.load(); },
                                 true, [&] { termino.set_value(); }}));
  // Gives the job time to reach the lock. On a slow machine it may arrive later; the test then
  // still passes but proves less.
  std::this_thread::sleep_for(30ms);
  // Cleared while the lock is still held, so a body that really waited can only read false.
  restaurando = false;
  restauracion.reset();
  termino.get_future().wait();
  EXPECT_FALSE(vio_restauracion);
}

TEST(Fondo, NumerosDistintosYCrecientes) {
  pruebas::CarpetaTemporal t;
  std::mutex m;
  std::vector<uint64_t> numeros;
  std::vector<std::thread> hilos;
  for (int i = 0; i < 8; ++i)
    hilos.emplace_back([&] {
      auto ruta = escribir_marca_de_trabajo(t.ruta().string(), "x");
      // Guards only the vector; the number was already taken, so the eight threads do compete for
      // it.
      std::lock_guard l(m);
      numeros.push_back(secuencia_de(*ruta));
    });
  for (auto& h : hilos) h.join();
  EXPECT_EQ(std::set<uint64_t>(numeros.begin(), numeros.end()).size(), 8u);
  const uint64_t a = secuencia_de(*escribir_marca_de_trabajo(t.ruta().string(), "x"));
  EXPECT_FALSE(escribir_marca_de_trabajo(std::nullopt, "x"));
  const uint64_t b = secuencia_de(*escribir_marca_de_trabajo(t.ruta().string(), "x"));
  EXPECT_EQ(b, a + 2);  // a start without a folder takes a number too
}

TEST(Fondo, SiNoHayHiloSeBorraLaMarcaYSeAvisa) {
  pruebas::CarpetaTemporal t;
  std::optional<std::string> aviso;
  bool corrio = false;
  {
    plataforma::hilos::HilosQueNoArrancan sin_hilos;
    testing::internal::CaptureStderr();
    lanzar_trabajo(t.ruta().string(), "configuracion.encolar_backup_automatico", [&] { corrio = true; },
                   [&](const std::string& e) { aviso = e; });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERROR:fondo:no se pudo lanzar el trabajo configuracion.encolar_backup_automatico: "),
              std::string::npos)
        << err;
  }
  EXPECT_FALSE(corrio);
  ASSERT_TRUE(aviso);
  EXPECT_TRUE(aviso->ends_with("(os error 8)"));
  // Checked at once, because with no thread the marker is removed on the caller's own.
  EXPECT_TRUE(marcas(t.ruta()).empty());
}

}  // namespace
}  // namespace caja::fondo
