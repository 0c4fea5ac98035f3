#include "puro/utf8.h"

#include <gtest/gtest.h>

namespace puro::utf8 {
namespace {

TEST(Utf8, RepararComoPython) {
  // Expected texts from bytes.decode("utf-8", "replace") of CPython 3.11.
  struct Caso {
    std::string_view bytes, texto;
  } casos[] = {
      {"abc", "abc"},
      {"\xC3\xB1", "\xC3\xB1"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"a\xE2\x82", "a\xEF\xBF\xBD"},               // cut short: one replacement
      {"\xE2\x82" "b", "\xEF\xBF\xBD" "b"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF0\x80\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"ab\xC3\xB1" "cd\xFF" "ef\xE2\x82" "g", "ab\xC3\xB1" "cd\xEF\xBF\xBD" "ef\xEF\xBF\xBD" "g"},  // runs between
  };
  for (const auto& c : casos) {
    EXPECT_EQ(reparar(c.bytes), c.texto);
    EXPECT_EQ(es_valido(c.bytes), c.bytes == c.texto);
  }
}

}  // namespace
}  // namespace puro::utf8
