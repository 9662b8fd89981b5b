#include <climits>
#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "client/ArgumentRule.h"

namespace {

// A verb's number argument is all number or refused: a mistyped "3x" must
// not pick item 3. Each verb checks its own range after this.
TEST(ArgumentRuleTest, WholeIntegerTakesTheWholeWordOrNothing) {
  struct IntegerCase {
    std::string word;
    std::optional<long> read;
  };
  const IntegerCase cases[] = {
      {"7", 7},
      {"007", 7},
      {"+7", 7},
      {"-3", -3},
      {"  5", 5},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"5 ", std::nullopt},
      {"3x", std::nullopt},
      {"x3", std::nullopt},
      {"1.5", std::nullopt},
      {"0x10", std::nullopt},
      // Beyond a long: the nearest one it holds.
      {"99999999999999999999", LONG_MAX},
      {"-99999999999999999999", LONG_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.word + "\"");
    EXPECT_EQ(haldren::wholeInteger(c.word), c.read);
  }
}

TEST(ArgumentRuleTest, WholeNumberTakesTheWholeWordOrNothing) {
  struct NumberCase {
    std::string word;
    std::optional<double> read;
  };
  const NumberCase cases[] = {
      {"0.5", 0.5},          {"2", 2.0},           {"-2.25", -2.25},     {"+1e3", 1000.0},
      {" 12", 12.0},         {".5", 0.5},          {"", std::nullopt},   {" ", std::nullopt},
      {".", std::nullopt},   {"1e", std::nullopt}, {"2 ", std::nullopt}, {"2s", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.word + "\"");
    EXPECT_EQ(haldren::wholeNumber(c.word), c.read);
  }
  // Beyond a double: infinite.
  const auto huge = haldren::wholeNumber("1e999");
  ASSERT_TRUE(huge);
  EXPECT_TRUE(std::isinf(*huge));
}

}  // namespace
