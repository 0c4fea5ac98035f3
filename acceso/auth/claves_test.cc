/*
 * Checks the password functions and the cryptographic primitives under them against fixed results.
 * Known hashes pin the derivation, since any drift in it would make stored passwords stop
 * verifying. The remaining cases probe the edges: altered passwords and salts, hashes of the wrong
 * length, and texts that just meet or just miss the strength rule.
 */
#include "acceso/auth/claves.h"

#include <gtest/gtest.h>

#include <vector>

#include "acceso/azar.h"

namespace acceso::auth {
namespace {

using cripto::bytes_de;

// The bytes 0 to 15, fixed so that the expected hashes can be written down.
std::vector<unsigned char> sal_fija() {
  std::vector<unsigned char> s(16);
  for (int i = 0; i < 16; ++i) s[i] = static_cast<unsigned char>(i);
  return s;
}

// hashlib.pbkdf2_hmac('sha256', pw, bytes(range(16)), 200000, 32) of CPython.
TEST(Claves, DerivacionComoLaDePython) {
  const auto sal = sal_fija();
  std::vector<unsigned char> larga(100);
  // Starts 3, 10, 17 and wraps past 255: i = 37 gives 262 % 256 = 6. The key thus includes bytes
  // that are not valid text.
  for (int i = 0; i < 100; ++i) larga[i] = static_cast<unsigned char>((i * 7 + 3) % 256);
  struct Caso {
    std::vector<unsigned char> clave;
    const char* hash;
  };
  const Caso casos[] = {
      {{}, "2e5054690e8e3e11a5b7ecd07e92e34eb10795c22ba6d49d08d34eae04c8e442"},
      {larga, "d8a0f4b46ac16827121ddcdff850f3f5560b5a28a7d8752837d67deed216232a"},  // beyond one HMAC block
  };
  for (const auto& c : casos) EXPECT_EQ(azar::a_hex(derivar_clave(c.clave, sal)), c.hash);
}

TEST(Claves, Verificacion) {
  const auto sal = sal_fija();
  const auto guardado = derivar_clave(bytes_de("Contraseña1"), sal);
  // Pins the UTF-8 form of the password too: the ñ goes in as two bytes.
  EXPECT_EQ(azar::a_hex(guardado), "e4f1ee5fbcd5d88ad6eb5652f59297f925997e66b467c8084e634197cbbcfa5a");
  EXPECT_TRUE(verificar_clave(bytes_de("Contraseña1"), sal, guardado));
  EXPECT_FALSE(verificar_clave(bytes_de("Contraseña1 "), sal, guardado)) << "a space is part of the password";
  EXPECT_FALSE(verificar_clave(bytes_de("contraseña1"), sal, guardado));
  auto otra_sal = sal;
  // Flipping a single bit of the salt must be enough to change the hash.
  otra_sal[0] ^= 1;
  EXPECT_NE(derivar_clave(bytes_de("Contraseña1"), otra_sal), guardado);
  EXPECT_FALSE(verificar_clave(bytes_de("Contraseña1"), otra_sal, guardado));
  // A damaged stored hash never verifies.
  std::vector<unsigned char> corto(guardado.begin(), guardado.end() - 1);
  // Both damaged copies keep the correct leading bytes, 31 in one and all 32 plus a zero in the
  // other, so comparing just the common part would wrongly accept them.
  std::vector<unsigned char> largo(guardado.begin(), guardado.end());
  largo.push_back(0);
  EXPECT_FALSE(verificar_clave(bytes_de("Contraseña1"), sal, corto));
  EXPECT_FALSE(verificar_clave(bytes_de("Contraseña1"), sal, largo));
  EXPECT_FALSE(verificar_clave(bytes_de("Contraseña1"), sal, {}));
}

TEST(Claves, ReglaDeLaClaveFuerte) {
  struct Caso {
    const char* clave;
    bool pasa;
  };
  // Most refused texts miss a single requirement, so each part of the rule is tested by itself.
  // "áéíA1" takes eight bytes but has five characters, which a count of bytes would let through.
  const Caso casos[] = {
      {"abcdE1", true},
      {"ABCDE1", true},          // upper-case letters are letters too
      {"abcE1", false},          // five characters
      {"abcdef1", false},        // no upper case
      {"Abcdefg", false},        // no digit
      {"Abcde\u0661", false},    // an Arabic-Indic digit is not 0-9
      {"Abcde\u00b9", false},    // nor is a superscript one
      {"áéíóA1", true},          // six characters in more than six bytes
      {"áéíA1", false},
      {"ñandÑ1", true},
      {"ÑÑÑÑÑ1", true},
      {"ΩΩΩΩΩ1", true},
      {"12345Ω", true},          // Ω: a letter and upper case
      {"123456", false},
      {"", false},
      {"   A1 ", true},          // blanks count as characters
  };
  for (const auto& c : casos) EXPECT_EQ(regla_clave_fuerte(c.clave), c.pasa) << c.clave;
  EXPECT_EQ(validar_clave("abcdef1").error(),
            "La contraseña debe tener al menos 6 caracteres, con al menos una letra, un número y una mayúscula.");
  // "Abcde" is too short and has no digit, while "abcdef1" lacks just the upper case.
  EXPECT_EQ(validar_clave("Abcde").error(), validar_clave("abcdef1").error()) << "one message whatever failed";
  EXPECT_TRUE(validar_clave("abcdE1"));
}

TEST(Cripto, ComparacionDeSecretos) {
  const unsigned char a[] = {1, 2, 3};
  const unsigned char b[] = {1, 2, 4};
  const unsigned char c[] = {1, 2};
  EXPECT_TRUE(cripto::iguales_en_tiempo_constante(a, a));
  // The arrays differ in the last byte alone, so the comparison has to reach the end.
  EXPECT_FALSE(cripto::iguales_en_tiempo_constante(a, b));
  // The shorter array is a prefix of the other and still must not match.
  EXPECT_FALSE(cripto::iguales_en_tiempo_constante(a, c));
  EXPECT_TRUE(cripto::iguales_en_tiempo_constante({}, {}));
  // RFC 4231, test case 2.
  EXPECT_EQ(azar::a_hex(cripto::hmac_sha256(bytes_de("Jefe"), bytes_de("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(azar::a_hex(cripto::sha256(bytes_de("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace acceso::auth
