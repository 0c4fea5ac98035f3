/*
 * Checks that existing text is kept, leading zeros are written and an empty span changes nothing.
 */
#include "servidor/bytes_hex.h"

#include <gtest/gtest.h>

namespace servidor {
namespace {

TEST(BytesHex, AgregaDosDigitosMinusculasPorByte) {
  const unsigned char b[] = {0x00, 0x0f, 0xa0, 0xff};
  std::string s = "x";
  bytes_a_hex(b, s);
  EXPECT_EQ(s, "x000fa0ff");
  bytes_a_hex({}, s);
  EXPECT_EQ(s, "x000fa0ff");
}

}  // namespace
}  // namespace servidor
