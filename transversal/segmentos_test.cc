/*
 * Checks the pieces and their count on texts with empty segments, and which strings pass as
 * digits.
 */
#include "transversal/segmentos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace transversal::segmentos {
namespace {

std::vector<std::string> todos(std::string_view s) {
  std::vector<std::string> r;
  // Stopping at npos, not at the size, lets "" give one piece and "/a/" its last empty one.
  for (std::size_t i = 0; i != std::string_view::npos;) r.emplace_back(siguiente(s, i));
  return r;
}

TEST(Segmentos, VaciosIncluidos) {
  EXPECT_EQ(todos("/a/b"), (std::vector<std::string>{"", "a", "b"}));
  EXPECT_EQ(todos("/a//b/"), (std::vector<std::string>{"", "a", "", "b", ""}));
  EXPECT_EQ(todos(""), (std::vector<std::string>{""}));
  EXPECT_EQ(contar("/a//b/"), 5u);
  EXPECT_EQ(contar(""), 1u);
  EXPECT_TRUE(son_digitos("0042"));
  // The last string is U+0663, an Arabic-Indic digit: two bytes, neither in '0' to '9'.
  for (std::string_view no : {"", "-1", "+1", "1a", "\xd9\xa3"}) EXPECT_FALSE(son_digitos(no)) << no;
}

}  // namespace
}  // namespace transversal::segmentos
