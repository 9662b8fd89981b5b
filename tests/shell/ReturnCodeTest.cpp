/*
 * Runs returnCodeOf over a table of answers. Each answer is read under both AbsentCode rules,
 * first as an optional answer and then, when one is present, as a plain value. Both overloads must
 * give the same result for every case, so neither can drift from the other.
 */
#include "shell/command/ReturnCode.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

using haldren::AbsentCode;
using haldren::returnCodeOf;

// Every shape of an answer's element 0, read under both rules for a
// missing code: a code is read as the platform reads a number, and only a
// missing one (no element 0, no key, a null) depends on the caller's rule.
TEST(ReturnCodeTest, ElementZerosCodeIsReadOneWayWhateverTheRuleForAMissingOne) {
  using Code = std::optional<long long>;
  // Element 0 holds the code under returnCode, and a second element follows it. Only element 0
  // should be read, so a result taken from the second element would break the code 0 case.
  auto withCode = [](sys::Value code) {
    return sys::Value::array({sys::Value{{"returnCode", std::move(code)}}, {{"number", 1}}});
  };
  struct Case {
    const char* what;
    std::optional<sys::Value> answer;
    Code countsAsZero;
    Code isFailure;
  };
  // Only a missing code separates the rules: countsAsZero gives 0 and isFailure gives nullopt. A
  // wrong kind of element 0 or code (text or null element, boolean, array, object) gives nullopt
  // under both rules. Texts read as leading digits after blanks, so "  12abc" gives 12 while "abc"
  // and "" give 0. An overflowing text stays at LLONG_MAX, and 2.9 is cut to 2.
  const Case cases[] = {
      {"no answer", std::nullopt, std::nullopt, std::nullopt},
      {"an object, not an array", sys::Value{{"returnCode", 0}}, std::nullopt, std::nullopt},
      {"no element 0", sys::Value::array(), 0, std::nullopt},
      {"an element 0 without returnCode", sys::Value::array({sys::Value::object()}), 0,
       std::nullopt},
      {"a null returnCode", withCode(nullptr), 0, std::nullopt},
      {"an element 0 that is a text", sys::Value::array({"0"}), std::nullopt, std::nullopt},
      {"an element 0 that is null", sys::Value::array({nullptr}), std::nullopt, std::nullopt},
      {"code 0", withCode(0), 0, 0},
      {"code 7", withCode(7), 7, 7},
      {"a negative code", withCode(-5), -5, -5},
      {"the text \"0\"", withCode("0"), 0, 0},
      {"the text \"12\"", withCode("12"), 12, 12},
      {"a text with leading blanks and trailing letters", withCode("  12abc"), 12, 12},
      {"a text without leading digits", withCode("abc"), 0, 0},
      {"an empty text", withCode(""), 0, 0},
      {"a real, cut to its integer", withCode(2.9), 2, 2},
      {"a text past the largest integer, saturated", withCode("99999999999999999999"), LLONG_MAX,
       LLONG_MAX},
      {"true", withCode(true), std::nullopt, std::nullopt},
      {"false", withCode(false), std::nullopt, std::nullopt},
      {"an array", withCode(sys::Value::array({0})), std::nullopt, std::nullopt},
      {"an object", withCode(sys::Value::object()), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(returnCodeOf(c.answer, AbsentCode::countsAsZero), c.countsAsZero);
    EXPECT_EQ(returnCodeOf(c.answer, AbsentCode::isFailure), c.isFailure);
    // The plain-value overload is only tried when there is an answer to pass to it.
    if (c.answer) {
      EXPECT_EQ(returnCodeOf(*c.answer, AbsentCode::countsAsZero), c.countsAsZero);
      EXPECT_EQ(returnCodeOf(*c.answer, AbsentCode::isFailure), c.isFailure);
    }
  }
}

}  // namespace
