#include "plataforma/salida.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace plataforma::salida {
namespace {

TEST(Salida, UnTuboSinLectorNoTerminaElProceso) {
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  ASSERT_TRUE(escribir(tubo[1], "hola"));
  char b[8];
  ASSERT_EQ(::read(tubo[0], b, sizeof b), 4);
  ::close(tubo[0]);
  // Without a reader the default answer to the write would end the process.
  EXPECT_EXIT(std::_Exit(escribir(tubo[1], "nadie") ? 1 : 0), testing::ExitedWithCode(0), "");
  ::close(tubo[1]);
  EXPECT_FALSE(escribir(-1, "sin descriptor"));
}

}  // namespace
}  // namespace plataforma::salida
