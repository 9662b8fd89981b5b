/*
 * Checks how the value helpers read texts and values as numbers and booleans, which texts count as
 * digits only, the text that describe gives, and lookups in which null counts as absent. The
 * second group checks the nesting limit and the description of deeply nested values, both of which
 * must work without recursion. The nestedArrays helper builds the deep inputs those checks need.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// One text together with the result expected from each of the four readers.
struct Reading {
  const char* text;
  int asInt;
  long long asInteger;
  double asDouble;
  bool asBool;
};

// Readings skip leading whitespace, take one sign, read the longest number at the start and ignore
// the rest ("12abc" is 12, "1 2" is 1). Integer readings stop at a dot or an "e" ("3.9" is 3,
// "1e3" is 1), while the double reads "1e3" as 1000 and "1e" as 1. Out-of-range integers clamp:
// eleven nines exceed INT_MAX but fit in long long, and twenty nines clamp both. In these rows
// boolValue is true when the integer reading is non-zero or the text starts with y or T, so ".5"
// is false.
TEST(NumberReadings, OfTexts) {
  const Reading cases[] = {
      {"12", 12, 12, 12, true},
      {"12abc", 12, 12, 12, true},
      {"  42", 42, 42, 42, true},
      {"\t\n-7", -7, -7, -7, true},
      {"+5", 5, 5, 5, true},
      {"abc", 0, 0, 0, false},
      {"", 0, 0, 0, false},
      {"-", 0, 0, 0, false},
      {"3.9", 3, 3, 3.9, true},
      {".5", 0, 0, 0.5, false},
      {"1e3", 1, 1, 1000, true},
      {"1e", 1, 1, 1, true},
      {"0001", 1, 1, 1, true},
      {"yes", 0, 0, 0, true},
      {"True", 0, 0, 0, true},
      {"no", 0, 0, 0, false},
      {"99999999999", INT_MAX, 99999999999LL, 99999999999.0, true},
      {"-99999999999", INT_MIN, -99999999999LL, -99999999999.0, true},
      {"99999999999999999999", INT_MAX, LLONG_MAX, 1e20, true},
      {"-99999999999999999999", INT_MIN, LLONG_MIN, -1e20, true},
      {"1 2", 1, 1, 1, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sys::intValue(std::string_view(c.text)), c.asInt) << c.text;
    EXPECT_EQ(sys::integerValue(std::string_view(c.text)), c.asInteger) << c.text;
    EXPECT_DOUBLE_EQ(sys::doubleValue(std::string_view(c.text)), c.asDouble) << c.text;
    EXPECT_EQ(sys::boolValue(std::string_view(c.text)), c.asBool) << c.text;
  }
}

// Only a non-empty run of ASCII digits passes, of any length; signs, spaces, dots and fullwidth
// digits fail.
TEST(NumberReadings, DigitsOnly) {
  for (const char* text : {"0", "007", "123456", "99999999999999999999"})
    EXPECT_TRUE(sys::isDigits(text)) << text;
  for (const char* text : {"", " 1", "1 ", "+1", "-1", "1.5", "12a", "１２"})
    EXPECT_FALSE(sys::isDigits(text)) << text;
}

// The inequality shows the result is rounded to single precision: 0.1f widened to double is not
// the double 0.1.
TEST(NumberReadings, FloatIsSinglePrecision) {
  EXPECT_EQ(sys::floatValue(std::string_view("0.1")), 0.1f);
  EXPECT_NE(static_cast<double>(sys::floatValue(std::string_view("0.1"))), 0.1);
}

// A double truncates toward zero and clamps (1e20 gives INT_MAX); 5000000000 clamps for int but
// not for integerValue; true reads as 1, a string follows the text rules, and null or an array
// reads 0.
TEST(NumberReadings, OfValues) {
  EXPECT_EQ(sys::intValue(sys::Value(3.99)), 3);
  EXPECT_EQ(sys::intValue(sys::Value(-3.99)), -3);
  EXPECT_EQ(sys::intValue(sys::Value(1e20)), INT_MAX);
  EXPECT_EQ(sys::intValue(sys::Value(5000000000LL)), INT_MAX);
  EXPECT_EQ(sys::integerValue(sys::Value(5000000000LL)), 5000000000LL);
  EXPECT_EQ(sys::intValue(sys::Value(true)), 1);
  EXPECT_EQ(sys::intValue(sys::Value("48")), 48);
  EXPECT_EQ(sys::intValue(sys::Value()), 0);
  EXPECT_EQ(sys::intValue(sys::Value::array({1})), 0);
  EXPECT_DOUBLE_EQ(sys::doubleValue(sys::Value("0.085")), 0.085);
  EXPECT_TRUE(sys::boolValue(sys::Value(2)));
  EXPECT_FALSE(sys::boolValue(sys::Value(0.0)));
}

// Strings come out unquoted, whole doubles lose their fraction, true is "1", and null is "<null>".
// Containers are written with four-space indents, and a string holding a space is quoted.
TEST(Describe, TextOfValues) {
  EXPECT_EQ(sys::describe(sys::Value("abc")), "abc");
  EXPECT_EQ(sys::describe(sys::Value(6001)), "6001");
  EXPECT_EQ(sys::describe(sys::Value(12.0)), "12");
  EXPECT_EQ(sys::describe(sys::Value(0.1)), "0.1");
  EXPECT_EQ(sys::describe(sys::Value(true)), "1");
  EXPECT_EQ(sys::describe(sys::Value()), "<null>");
  EXPECT_EQ(sys::describe(sys::Value::array({1, "a b"})), "(\n    1,\n    \"a b\"\n)");
  EXPECT_EQ(sys::describe(sys::Value{{"returnCode", 0}}), "{\n    returnCode = 0;\n}");
}

// find gives null for a missing key, for a key holding null, and for a lookup in a non-object; at
// gives null past the end of an array.
TEST(Lookup, NullCountsAsAbsent) {
  sys::Value v = {{"a", nullptr}, {"b", "x"}};
  EXPECT_EQ(sys::find(v, "a"), nullptr);
  EXPECT_EQ(sys::find(v, "zz"), nullptr);
  EXPECT_EQ(*sys::find(v, "b"), "x");
  EXPECT_EQ(sys::stringAt(v, "b"), "x");
  EXPECT_EQ(sys::find(sys::Value::array(), "b"), nullptr);
  EXPECT_EQ(sys::at(sys::Value::array({1}), 1), nullptr);
}

}  // namespace

namespace {

// Builds the value from the inside out with a loop, moving each inner value into a new one-element
// array, so even 200000 levels are made without recursion or copying.
sys::Value nestedArrays(int levels) {
  sys::Value value = 1;
  for (int i = 0; i < levels; ++i) {
    sys::Value outer = sys::Value::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

// A scalar has depth 0 and an empty object depth 1; the default limit accepts 512 array levels and
// refuses 513. In wide, "a" reaches depth 4 (the object plus 3 arrays) and "b" reaches depth 3, so
// the deepest path decides.
TEST(ValueNestingTest, NestingIsCheckedWithoutRecursion) {
  EXPECT_TRUE(sys::nestingWithin(sys::Value(1), 0));
  EXPECT_TRUE(sys::nestingWithin(sys::Value::object(), 1));
  EXPECT_FALSE(sys::nestingWithin(sys::Value::object(), 0));
  EXPECT_TRUE(sys::nestingWithin(nestedArrays(512)));
  EXPECT_FALSE(sys::nestingWithin(nestedArrays(513)));
  sys::Value wide = {{"a", nestedArrays(3)}, {"b", {{"c", nestedArrays(1)}}}};
  EXPECT_TRUE(sys::nestingWithin(wide, 4));
  EXPECT_FALSE(sys::nestingWithin(wide, 3));
  const sys::Value deep = nestedArrays(200000);
  EXPECT_FALSE(sys::nestingWithin(deep));
}

// Keys are quoted only when needed ("b c" is, "a" is not), inner quotes get a backslash, and an
// empty container puts its closing mark on its own line at the parent's indent.
TEST(ValueNestingTest, DescriptionOfNestedContainers) {
  const sys::Value value = sys::Value::parse(R"({"a": [1, {"b c": "x\"y", "d": []}], "e": {}})");
  EXPECT_EQ(sys::describe(value),
            "{\n"
            "    a = (\n"
            "        1,\n"
            "        {\n"
            "            \"b c\" = \"x\\\"y\";\n"
            "            d = (\n"
            "            );\n"
            "        }\n"
            "    );\n"
            "    e = {\n"
            "    };\n"
            "}");
  // Deep values are described level by level, without recursion; the text
  // grows with the indentation of each line.
  const std::string deep = sys::describe(nestedArrays(512));
  // Each level adds "(" plus a newline (2), the element indent of (level+1)*4, a newline (1), a
  // closing indent of level*4 and ")" (1); for the outermost level, level 0, that is 8 characters
  // around the text inside it.
  std::size_t expected = 1;  // the innermost "1"
  for (std::size_t level = 0; level < 512; ++level) {
    // "(\n" + indent of the element + ... + "\n" + indent + ")"
    expected += 2 + (level + 1) * 4 + 1 + level * 4 + 1;
  }
  EXPECT_EQ(deep.size(), expected);
}

}  // namespace
