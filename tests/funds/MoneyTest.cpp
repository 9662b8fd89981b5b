// Money as the funds screens read and add it: the cents of a server amount
// (a third decimal rounds half away from zero), the cents of an amount the
// member types (at most two decimals), and their two-decimal text.
#include "funds/Money.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

namespace money = haldren::money;

// A server amount is read like strtod would read it, then rounded to cents at the third decimal.
// 12.345 gives 1235 and -12.345 gives -1235. Leading space, a sign and trailing letters are passed
// over (" +7.10abc" gives 710). Text with no digits and null give 0. Numbers give the same result
// as their text.
TEST(MoneyTest, AServerAmountRoundsItsThirdDecimalHalfAwayFromZero) {
  struct Case {
    sys::Value amount;
    std::int64_t cents;
  };
  const Case cases[] = {
      {"0.005", 1},       {"0.004", 0},   {"0.0049", 0},     {"12.345", 1235},   {"12.344", 1234},
      {"12.3459", 1235},  {"0.995", 100}, {"99.995", 10000}, {"-0.005", -1},     {"-12.345", -1235},
      {"-12.344", -1234}, {"12.5", 1250}, {"12", 1200},      {" +7.10abc", 710}, {"", 0},
      {"abc", 0},         {".5", 50},     {12.5, 1250},      {-0.25, -25},       {3, 300},
      {sys::Value(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount.dump());
    EXPECT_EQ(money::cents(c.amount), c.cents);
  }
  // Amounts past the 64-bit range clamp to its largest and smallest values instead of wrapping.
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(money::cents(sys::Value("99999999999999999999999.99")), most);
  EXPECT_EQ(money::cents(sys::Value("-99999999999999999999999.99")), -most - 1);
}

// Only ASCII digits pass, with an optional point followed by one or two decimals. A sign, space,
// comma, exponent, hex prefix, full-width digit, bare point or second point gives no value. A
// 15-nines whole part is accepted; a 16-nines one is refused.
TEST(MoneyTest, ATypedAmountHasDigitsAndAtMostTwoDecimals) {
  struct Case {
    const char* typed;
    std::optional<std::int64_t> cents;
  };
  const Case cases[] = {
      {"12", 1200},
      {"12.5", 1250},
      {"12.50", 1250},
      {"0.01", 1},
      {"0", 0},
      {"1.005", {}},
      {"12.", {}},
      {".5", {}},
      {"", {}},
      {"-1", {}},
      {"+1", {}},
      {" 1", {}},
      {"1 ", {}},
      {"1,5", {}},
      {"12abc", {}},
      {"１２", {}},
      {"1e3", {}},
      {"0x10", {}},
      {"1.2.3", {}},
      {"9999999999999999", {}},
      {"999999999999999", 99999999999999900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(money::typedCents(c.typed), c.cents);
  }
}

// text puts a point before the last two digits, pads with zeros and keeps the sign. add clamps at
// the 64-bit ends.
TEST(MoneyTest, CentsShowWithTwoDecimalsAndSumsSaturate) {
  EXPECT_EQ(money::text(123450), "1234.50");
  EXPECT_EQ(money::text(-5), "-0.05");
  EXPECT_EQ(money::text(0), "0.00");
  EXPECT_EQ(money::text(7), "0.07");
  // 123456789 + 11 cents gives 123456800.
  EXPECT_EQ(money::add(money::cents(sys::Value("1234567.89")), money::cents(sys::Value("0.11"))),
            123456800);
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(money::add(most, 1), most);
  EXPECT_EQ(money::add(-most - 1, -1), -most - 1);
}

}  // namespace
