#include "platform/foundation/JsonText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sys::JsonText;
using sys::Value;

TEST(JsonTextTest, WritesTheIndentedFormInInsertionOrder) {
  Value second = Value::object();
  second["zeta"] = "z";
  second["alpha"] = Value::array({1, 2.5, true, nullptr});
  second["nested"] = Value::object();
  second["list"] = Value::array();
  const Value pair = Value::array({{{"command", "login"}, {"alias", 6001}}, second});
  EXPECT_EQ(*JsonText::write(pair),
            "[\n"
            "  {\n"
            "    \"command\" : \"login\",\n"
            "    \"alias\" : 6001\n"
            "  },\n"
            "  {\n"
            "    \"zeta\" : \"z\",\n"
            "    \"alpha\" : [\n"
            "      1,\n"
            "      2.5,\n"
            "      true,\n"
            "      null\n"
            "    ],\n"
            "    \"nested\" : {\n"
            "\n"
            "    },\n"
            "    \"list\" : [\n"
            "\n"
            "    ]\n"
            "  }\n"
            "]");
}

TEST(JsonTextTest, EscapesSlashesQuotesAndControlCharacters) {
  const Value value = Value::array({"http://a/b \"q\" \\ \n\r\t\b\f\x01 中文"});
  EXPECT_EQ(*JsonText::writeCompact(value), R"(["http:\/\/a\/b \"q\" \\ \n\r\t\b\f\u0001 中文"])");
  EXPECT_EQ(JsonText::read(*JsonText::write(value)), value);
}

TEST(JsonTextTest, RefusesWhatCannotBeWritten) {
  EXPECT_FALSE(JsonText::write(Value::array({std::nan("")})));
  EXPECT_FALSE(JsonText::write(Value::array({INFINITY})));
  EXPECT_FALSE(JsonText::write(Value::array({"\xff"})));
  EXPECT_FALSE(JsonText::write(Value::array({"\xe4\xb8"})));        // cut short
  EXPECT_FALSE(JsonText::write(Value::array({"\xed\xa0\x80"})));    // a surrogate
  EXPECT_FALSE(JsonText::write(Value::object({{"\xc0\xaf", 1}})));  // overlong key
  EXPECT_TRUE(JsonText::write(Value::array({"\xf0\x9f\x98\x80"})));
}

TEST(JsonTextTest, ReadsOnlyAnArrayOrObjectAtTheTop) {
  const std::pair<std::string_view, bool> cases[] = {
      {"[]", true},       {"{}", true},          {R"( [ {"a" : "x\/y"} ] )", true},
      {"42", false},      {"\"text\"", false},   {"true", false},
      {"null", false},    {"", false},           {"[1,", false},
      {"[1] [2]", false}, {"[\"\xff\"]", false},
  };
  for (const auto& [text, accepted] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(JsonText::read(text).has_value(), accepted);
  }
  EXPECT_EQ((*JsonText::read(R"([{"a" : "x\/y"}])"))[0]["a"], "x/y");
}

TEST(JsonTextTest, KeepsKeyOrderAndNumberKindsWhenReading) {
  const auto value = JsonText::read(R"({"b":1,"a":1.0,"c":"1"})");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->begin().key(), "b");
  EXPECT_TRUE((*value)["b"].is_number_integer());
  EXPECT_TRUE((*value)["a"].is_number_float());
  EXPECT_TRUE((*value)["c"].is_string());
}

}  // namespace
