#include "plataforma/hilos.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace plataforma::hilos {
namespace {

TEST(Hilos, CorreConSuNombreYNoCaeConUnaExcepcion) {
  std::promise<std::string> nombre;
  ASSERT_FALSE(lanzar_desprendido(
      [&] {
        char b[32] = {};
        pthread_getname_np(pthread_self(), b, sizeof b);
        nombre.set_value(b);
        throw std::runtime_error("se escapa");
      },
      "impresion:caja-principal"));
  EXPECT_EQ(nombre.get_future().get(), "impresion:caja-");
}

TEST(Hilos, UnArranqueQueFalla) {
  bool corrio = false;
  {
    HilosQueNoArrancan sin_hilos;
    const auto error = lanzar_desprendido([&] { corrio = true; });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "No hay suficiente espacio de almacenamiento para procesar este comando. (os error 8)");
  }
  EXPECT_FALSE(corrio);
}

}  // namespace
}  // namespace plataforma::hilos
