// What screens show for answer values of every kind: figures and texts as
// they came, null and values of another kind as missing.
#include "shell/utilities/ShownValue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using haldren::shownFigure;
using haldren::shownText;

// Each case pairs a value with the text shownText must give and the figure shownFigure must give,
// where nullopt means no figure. A leading sign, a trailing point or a leading point still pass as
// figures. Grouping commas, a leading space, letters, a lone sign, a lone point and the empty
// string do not. Only strings and numbers give a text; null, booleans, arrays and objects give an
// empty text.
TEST(ShownValueTest, OnlyTextsAndNumbersAreShown) {
  struct Case {
    sys::Value value;
    std::string text;
    std::optional<std::string> figure;
  };
  const std::vector<Case> cases = {
      {"12.50", "12.50", "12.50"},
      {"-3", "-3", "-3"},
      {"+7.", "+7.", "+7."},
      {".5", ".5", ".5"},
      {12, "12", "12"},
      {12.5, "12.5", "12.5"},
      {"张三", "张三", std::nullopt},
      {"", "", std::nullopt},
      {"12abc", "12abc", std::nullopt},
      {"1,000.00", "1,000.00", std::nullopt},
      {"-", "-", std::nullopt},
      {".", ".", std::nullopt},
      {" 12", " 12", std::nullopt},
      {nullptr, "", std::nullopt},
      {true, "", std::nullopt},
      {sys::Value::array({1, 2}), "", std::nullopt},
      {sys::Value{{"amount", "1.00"}}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(shownText(c.value), c.text);
    EXPECT_EQ(shownFigure(c.value), c.figure);
  }
}

// With a prefix and a suffix, a figure comes out as prefix, then figure, then suffix: "100.50"
// becomes "￥100.50元". A missing figure gives the fourth argument ("-" here), or an empty string
// when no fourth argument is passed.
TEST(ShownValueTest, AUnitGoesWithItsFigure) {
  EXPECT_EQ(shownFigure(sys::Value("100.50"), "￥", "元"), "￥100.50元");
  EXPECT_EQ(shownFigure(sys::Value(6), "", "个月"), "6个月");
  EXPECT_EQ(shownFigure(sys::Value(), "￥", "元"), "");
  EXPECT_EQ(shownFigure(sys::Value::array(), "", "个月", "-"), "-");
  EXPECT_EQ(shownFigure(sys::Value("abc"), "", "元", "-"), "-");
}

}  // namespace
