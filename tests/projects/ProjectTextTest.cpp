// The exact money the bid screens compare with what a member holds: the
// cents of a money text or number, one decimal read as tenths.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "projects/ProjectText.h"

namespace {

TEST(ProjectTextTest, MoneyWithOneDecimalIsTenthsAndWithThreeIsNoMoney) {
  struct Case {
    sys::Value amount;
    std::optional<std::int64_t> cents;
  };
  const Case cases[] = {
      {"12.5", 1250},  {".5", 50},         {"-1.5", -150}, {"12.50", 1250},
      {"12.05", 1205}, {"52300", 5230000}, {"12.345", {}}, {"12.5a", {}},
      {"", {}},        {12.5, 1250},       {300, 30000},   {sys::Value(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount.dump());
    EXPECT_EQ(haldren::projecttext::moneyCents(c.amount), c.cents);
  }
}

}  // namespace
