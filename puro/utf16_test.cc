#include "puro/utf16.h"

#include <gtest/gtest.h>

namespace puro::utf16 {
namespace {

TEST(Utf16, IdaYVueltaConSustitutos) {
  // "ñ€😀": one unit, one unit, a surrogate pair.
  const std::u16string unidades = {0x00F1, 0x20AC, 0xD83D, 0xDE00};
  EXPECT_EQ(a_utf16("ñ€😀"), unidades);
  EXPECT_EQ(desde_utf16(unidades), "ñ€😀");
  // Unpaired halves, alone, reversed or at the end, each read as U+FFFD.
  EXPECT_EQ(desde_utf16(u"a\xDC00" u"b"), "a\uFFFDb");
  EXPECT_EQ(desde_utf16(std::u16string{0xDE00, 0xD83D}), "\uFFFD\uFFFD");
  EXPECT_EQ(desde_utf16(std::u16string{0x41, 0xD83D}), "A\uFFFD");
  // Ill-formed UTF-8 on the way in.
  EXPECT_EQ(a_utf16("a\xff"), (std::u16string{0x61, 0xFFFD}));
}

}  // namespace
}  // namespace puro::utf16
