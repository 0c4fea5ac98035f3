#include "transversal/pos_paths/interno.h"

#include <gtest/gtest.h>

namespace transversal::pos_paths::interno {
namespace {

TEST(Interno, ReprComoPython) {
  // Expected texts from repr() of CPython 3.11.
  struct Caso {
    std::string_view texto, repr;
  } casos[] = {
      {R"(C:\datos)", R"('C:\\datos')"},
      {"it's", R"("it's")"},
      {R"(a"b'c)", R"('a"b\'c')"},
      {"\t\n\r\x01\x7f", R"('\t\n\r\x01\x7f')"},
      {"\xC2\xA0\xC3\xB1\xE2\x80\x8B\xF3\xB0\x80\x80\xC2\xAD", R"('\xa0)" "\xC3\xB1" R"(\u200b\U000f0000\xad')"},
      {"", "''"},
  };
  for (const auto& c : casos) EXPECT_EQ(repr_texto(c.texto), c.repr) << c.texto;
}

TEST(Interno, RecortarEspaciosUnicode) {
  EXPECT_EQ(recortar_espacios(" \xE3\x80\x80" "a b\xE2\x80\xA8\r\n"), "a b");
  EXPECT_EQ(recortar_espacios(" \t\r\n"), "");
  EXPECT_EQ(recortar_espacios(""), "");
  // U+001C is Python white space but not Unicode White_Space; U+200B is neither.
  EXPECT_EQ(recortar_espacios("\x1C" "a\xE2\x80\x8B"), "\x1C" "a\xE2\x80\x8B");
  EXPECT_EQ(recortar_espacios("\xC3\xB1 "), "\xC3\xB1");
}

}  // namespace
}  // namespace transversal::pos_paths::interno
