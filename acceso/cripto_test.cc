/*
 * Checks the one-call SHA-256 and the piecewise one against the same fixed digests, also for no
 * input.
 */
#include "acceso/cripto.h"

#include <gtest/gtest.h>

#include <string>

#include "acceso/azar.h"

namespace acceso::cripto {
namespace {

TEST(Sha256Continuo, LosTrozosDanElDigestoDelTodo) {
  const std::string texto = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const std::string esperado = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
  EXPECT_EQ(azar::a_hex(sha256(bytes_de(texto))), esperado);
  // The text has 56 characters, so the cuts run 0, 7, ... 56 and include both ends, where one of
  // the two pieces is empty.
  for (std::size_t corte = 0; corte <= texto.size(); corte += 7) {
    Sha256Continuo s;
    s.agregar(std::string_view(texto).substr(0, corte));
    s.agregar(std::string_view());
    s.agregar(std::string_view(texto).substr(corte));
    EXPECT_EQ(azar::a_hex(s.terminar()), esperado) << corte;
  }
  Sha256Continuo vacio;
  EXPECT_EQ(azar::a_hex(vacio.terminar()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace acceso::cripto
