/*
 * Checks the random values and their text forms, with known answers wherever the result can be
 * fixed. `FuenteDePrueba` replaces the system generator by a constant byte or a failure, and
 * `ConFuente` keeps it installed for one scope only, since the source is global to the process.
 * The remaining tests need no replacement: they use the system's generator or feed fixed texts and
 * bytes to the conversions.
 */
#include "acceso/azar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acceso/cripto.h"
#include "plataforma/azar.h"
#include "puro/pytexto_tablas.h"

namespace acceso::azar {
namespace {

// A source that counts the requests and answers a fixed byte, or fails.
class FuenteDePrueba final : public plataforma::azar::FuenteAzar {
 public:
  explicit FuenteDePrueba(bool falla, unsigned char byte = 0) : falla_(falla), byte_(byte) {}
  bool llenar(std::span<unsigned char> destino) override {
    ++pedidos;
    std::fill(destino.begin(), destino.end(), byte_);  // also when failing: nothing of it may escape
    return !falla_;
  }
  int pedidos = 0;

 private:
  bool falla_;
  unsigned char byte_;
};

// Restores the source in the destructor, so a test that ends early does not leave it behind.
// Declare it after the source it installs: it is then destroyed first, and the global pointer
// never outlives its target.
struct ConFuente {
  explicit ConFuente(FuenteDePrueba& f) { plataforma::azar::reemplazar(&f); }
  ~ConFuente() { plataforma::azar::reemplazar(nullptr); }
};

// Takes ints so that tables can write 0xAB or 'M' without a cast for each byte.
Bytes b(std::initializer_list<int> l) {
  Bytes r;
  for (int x : l) r.push_back(static_cast<unsigned char>(x));
  return r;
}

TEST(Azar, Hexadecimal) {
  EXPECT_EQ(a_hex(b({0x00, 0xAB, 0xFF})), "00abff");
  EXPECT_EQ(a_hex({}), "");
  struct Caso {
    const char* texto;
    std::optional<Bytes> bytes;
  };
  // Empty text is a valid value of zero bytes, distinct from none. The bad digit appears in the
  // low and in the high place ("0g", "g0") because each half is checked by itself, and "0x" is not
  // taken as a prefix.
  const Caso casos[] = {
      {"0aFf", b({0x0A, 0xFF})}, {"", Bytes{}},          {"00abff", b({0x00, 0xAB, 0xFF})},
      {"0g", std::nullopt},      {"abc", std::nullopt}, {"g0", std::nullopt},
      {" 0", std::nullopt},      {"0x", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(desde_hex(c.texto), c.bytes) << c.texto;
}

TEST(Azar, Base64url) {
  struct Caso {
    Bytes bytes;
    const char* texto;
  };
  // The rows cover each remainder of the length by three. 0xFBEFBE is four times the group 62,
  // giving "----", and the last row holds the groups 0 to 7, "ABCDEFGH".
  const Caso casos[] = {
      {b({0xFF}), "_w"},           {b({0xFF, 0xFF}), "__8"}, {b({0xFB, 0xEF, 0xBE}), "----"},
      {Bytes{}, ""},               {b({'M', 'a', 'n'}), "TWFu"}, {b({'M', 'a'}), "TWE"},
      {b({0x00, 0x10, 0x83, 0x10, 0x51, 0x87}), "ABCDEFGH"},
  };
  for (const auto& c : casos) EXPECT_EQ(a_base64url(c.bytes), c.texto);
  Bytes todos(32);
  // The cast keeps the low eight bits, so the bytes spread over the range: 248, then 285 - 256 =
  // 29, and so on.
  for (int i = 0; i < 32; ++i) todos[i] = static_cast<unsigned char>(0xF8 + i * 37);
  const std::string t = a_base64url(todos);
  EXPECT_EQ(t.size(), 43u);
  EXPECT_EQ(t.find_first_of("+/="), std::string::npos) << t;
}

TEST(Azar, ValoresAleatoriosDeLaFuente) {
  {
    // The inner block ends before the failing source is installed; the first `ConFuente` would
    // otherwise restore the system source only after the second had been put in.
    FuenteDePrueba f(false, 0xFF);
    ConFuente usar(f);
    EXPECT_EQ(*bytes_aleatorios(3), b({0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(*token_hex(2), "ffff");
    // The low five bits choose the character: 0xFF is 31, the last one.
    EXPECT_EQ(*codigo_crockford(4), "ZZZZ");
    EXPECT_EQ(bytes_aleatorios(0)->size(), 0u);
    EXPECT_EQ(f.pedidos, 3) << "one request per value, none for zero bytes";
  }
  // This source writes 0x41 into the buffer and then reports failure, so an ignored result would
  // show up as a plausible value instead of an error.
  FuenteDePrueba rota(true, 0x41);
  ConFuente usar(rota);
  EXPECT_EQ(bytes_aleatorios(16).error(), SinAzar{});
  EXPECT_FALSE(token_hex(24));
  EXPECT_FALSE(codigo_crockford(32));
  EXPECT_EQ(SinAzar::kTexto, "el sistema operativo no dio bytes aleatorios");
}

TEST(Azar, DelSistema) {
  const std::string token = *token_hex(24);
  EXPECT_EQ(token.size(), 48u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Two tokens of 24 random bytes coincide by chance once in 2^192, so equality would mean a
  // repeated value.
  EXPECT_NE(token, *token_hex(24));
  const std::string codigo = *codigo_crockford(32);
  EXPECT_EQ(codigo.size(), 32u);
  EXPECT_EQ(codigo.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos) << codigo;
}

TEST(Azar, EspaciosDeUnicode) {
  // White_Space is Python's isspace() without the four separators U+001C-1F.
  std::vector<char32_t> esperados;
  for (char32_t c : puro::pytexto_tablas::espacios())
    if (c < 0x1C || c > 0x1F) esperados.push_back(c);
  std::vector<char32_t> hallados;
  // Walks every code point, not just the listed ones, so an extra space accepted anywhere is
  // caught too. The comparison depends on order: the table has to be ascending like this loop.
  for (char32_t c = 0; c < 0x110000; ++c)
    if (es_espacio_unicode(c)) hallados.push_back(c);
  EXPECT_EQ(hallados, esperados);
  EXPECT_EQ(hallados.size(), 25u);
}

TEST(Azar, NormalizarCodigo) {
  struct Caso {
    const char* tecleado;
    const char* normal;
  };
  // Separators go wherever they stand, be they ASCII or multi-byte. One character may become two:
  // "ß" gives "SS" and the ligature "ﬁ" gives "FI".
  const Caso casos[] = {
      {"abcd-efgh 2345\u00a0jkmn", "ABCDEFGH2345JKMN"},
      {" ab\tcd\u3000-\u2009ef ", "ABCDEF"},
      {"0O1Il", "0O1IL"},  // no folding of look-alikes
      {"straße", "STRASSE"},
      {"ﬁ-ñ", "FIÑ"},
      {"\u001cA", "\u001cA"},  // not White_Space: kept
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(normalizar_codigo(c.tecleado), c.normal) << c.tecleado;
}

TEST(Azar, HmacEnHexadecimal) {
  const auto clave = cripto::bytes_de("clave");
  const auto mensaje = cripto::bytes_de("mensaje");
  const std::string bien = "17e8847a84636888af5a7abe0910e50a0fa28d6f1d3591a175e6e01fcf80b412";
  EXPECT_TRUE(verificar_hmac_hex(clave, mensaje, bien));
  std::string mayus = bien;
  std::transform(mayus.begin(), mayus.end(), mayus.begin(), ::toupper);
  EXPECT_TRUE(verificar_hmac_hex(clave, mensaje, mayus));
  // 62 and 63 cut the right text short, 65 adds a zero. 62 is the telling one: it is valid
  // hexadecimal, wrong only in length.
  for (std::size_t largo : {62u, 63u, 65u}) {
    std::string t = bien.substr(0, std::min<std::size_t>(largo, 64));
    while (t.size() < largo) t += '0';
    EXPECT_FALSE(verificar_hmac_hex(clave, mensaje, t)) << largo;
  }
  std::string otro = bien;
  // The last digit goes from 2 to 3, a single bit, so the comparison must reach the final byte.
  // The 'x' that follows has the right length but is no digit.
  otro[63] = '3';
  EXPECT_FALSE(verificar_hmac_hex(clave, mensaje, otro));
  otro[63] = 'x';
  EXPECT_FALSE(verificar_hmac_hex(clave, mensaje, otro));
  EXPECT_FALSE(verificar_hmac_hex(cripto::bytes_de("otra"), mensaje, bien));
}

}  // namespace
}  // namespace acceso::azar
