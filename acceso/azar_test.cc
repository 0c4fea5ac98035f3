#include "acceso/azar.h"

#include <gtest/gtest.h>

namespace acceso::azar {
namespace {

TEST(Azar, AHex) {
  const unsigned char bytes[] = {0x00, 0xAB, 0xFF};
  EXPECT_EQ(a_hex(bytes), "00abff");
  EXPECT_EQ(a_hex({}), "");
}

}  // namespace
}  // namespace acceso::azar
