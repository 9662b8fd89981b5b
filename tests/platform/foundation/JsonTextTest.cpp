/*
 * Tests the JSON reader and writers built on the sys::Value tree. write gives an indented form
 * that keeps insertion order, writeCompact gives a compact form, and writeOneLine gives the
 * indented form with its line breaks dropped. read accepts only a top-level array or object. Each
 * writer returns an empty optional for a non-finite number or a text that is not valid UTF-8, and
 * read returns one for malformed or truncated input. JsonObjectText is checked by rebuilding a
 * value member by member and comparing the result with writeCompact, in both its checked and
 * repaired modes.
 */
#include "platform/foundation/JsonText.h"

#include "platform/foundation/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using sys::JsonText;
using sys::Value;

// Keys keep insertion order ("zeta" before "alpha"), each level indents two more spaces, and a key
// is followed by " : ". An empty object or array still gets an empty line between its brackets.
TEST(JsonTextTest, WritesTheIndentedFormInInsertionOrder) {
  Value second = Value::object();
  second["zeta"] = "z";
  second["alpha"] = Value::array({1, 2.5, true, nullptr});
  second["nested"] = Value::object();
  second["list"] = Value::array();
  // A braced list of two-element pairs becomes an object, so the first element is
  // {"command":"login","alias":6001}, as the expected text shows.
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

// Each refusal is an empty optional, not an exception: NaN, infinity, and text that is not
// well-formed UTF-8, in a key as well as a value. A valid four-byte sequence is accepted.
TEST(JsonTextTest, RefusesWhatCannotBeWritten) {
  EXPECT_FALSE(JsonText::write(Value::array({std::nan("")})));
  EXPECT_FALSE(JsonText::write(Value::array({INFINITY})));
  EXPECT_FALSE(JsonText::write(Value::array({"\xff"})));
  EXPECT_FALSE(JsonText::write(Value::array({"\xe4\xb8"})));        // cut short
  EXPECT_FALSE(JsonText::write(Value::array({"\xed\xa0\x80"})));    // a surrogate
  EXPECT_FALSE(JsonText::write(Value::object({{"\xc0\xaf", 1}})));  // overlong key
  EXPECT_TRUE(JsonText::write(Value::array({"\xf0\x9f\x98\x80"})));
}

// Scalars at the top, empty input, trailing content, unfinished arrays and bad UTF-8 inside a
// string are all refused. Blanks around the text are allowed.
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
  // The escaped slash is read back as a plain "/".
  EXPECT_EQ((*JsonText::read(R"([{"a" : "x\/y"}])"))[0]["a"], "x/y");
}

// Each text is read from a buffer of exactly its own size, so a read past its
// end is caught by the sanitized build.
TEST(JsonTextTest, TextsCutShortAreRefusedWithoutReadingPastTheirEnd) {
  const std::string_view cases[] = {
      R"({"a":)", R"({"a": )", R"([{"returnCode":)", R"({"a":1,"a":)", R"({"a":{"b":)",
      R"({"a")",  R"({"a":[)", R"({"a":1,)",         R"({)",           R"([)",
  };
  for (const std::string_view text : cases) {
    SCOPED_TRACE(std::string(text));
    // The buffer has no terminator and no spare byte, so any look at the byte after the text is
    // out of bounds.
    const auto exact = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), exact.get());
    EXPECT_FALSE(JsonText::read(std::string_view(exact.get(), text.size())).has_value());
  }
}

TEST(JsonTextTest, KeepsKeyOrderAndNumberKindsWhenReading) {
  // Reading keeps document order ("b" comes first) and keeps 1 as an integer apart from 1.0 as a
  // float. The quoted "1" stays a string.
  const auto value = JsonText::read(R"({"b":1,"a":1.0,"c":"1"})");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->begin().key(), "b");
  EXPECT_TRUE((*value)["b"].is_number_integer());
  EXPECT_TRUE((*value)["a"].is_number_float());
  EXPECT_TRUE((*value)["c"].is_string());
}

// A key given twice keeps its first place and takes its last value; only the
// keys of the same object count.
TEST(JsonTextTest, RepeatedKeyKeepsItsPlaceAndTakesTheLastValue) {
  // 70 distinct keys: more than there are bits to tell keys apart quickly.
  std::string many = "{";
  for (int i = 0; i < 70; ++i)
    many += "\"key" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // The expected object assigns key3 twice, so it stays at index 3 of 70 and holds "again".
  many += "\"key3\":\"again\"}";
  Value manyExpected = Value::object();
  for (int i = 0; i < 70; ++i) manyExpected["key" + std::to_string(i)] = i;
  manyExpected["key3"] = "again";

  // Expected members are written as an array of [key, value] pairs, so their order is spelled out
  // and rebuilt by assignment. The last case shows that a key written with an escape matches its
  // decoded form.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"a":1,"b":2,"a":3})", R"([["a",3],["b",2]])"},
      {R"({"a":1,"a":2,"a":{"x":1}})", R"([["a",{"x":1}]])"},
      // Same length, same first and last letters.
      {R"({"projectName":1,"projectType":2,"projectName":3})",
       R"([["projectName",3],["projectType",2]])"},
      {R"({"":1,"b":2,"":3})", R"([["",3],["b",2]])"},
      // An inner object's keys are not the outer object's.
      {R"({"a":{"a":1,"b":2},"b":[{"a":3,"a":4}],"c":5})",
       R"([["a",{"a":1,"b":2}],["b",[{"a":4}]],["c",5]])"},
      {R"({"\u0061":1,"a":2})", R"([["a",2]])"},
  };
  for (const auto& [text, members] : cases) {
    SCOPED_TRACE(text);
    const auto value = JsonText::read(text);
    ASSERT_TRUE(value);
    Value expected = Value::object();
    for (const auto& member : Value::parse(members))
      expected[member[0].get<std::string>()] = member[1];
    // Comparing dumps makes member order part of the check.
    EXPECT_EQ(value->dump(), expected.dump());
  }
  const auto value = JsonText::read(many);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->dump(), manyExpected.dump());
}

// The indented text with its line breaks removed, as the command client makes
// a command one line: blanks trimmed from both ends, every "\n" and "\r" dropped.
std::string stripLineBreaks(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\n\r\v\f");
  // npos means the text is empty or all blanks, and such a text gives an empty line.
  if (begin == std::string::npos) return "";
  const auto end = text.find_last_not_of(" \t\n\r\v\f");
  std::string line;
  // Only line-break characters are removed. Indentation spaces stay, and a newline inside a string
  // is written as the two characters "\n", so it survives.
  for (char c : text.substr(begin, end - begin + 1)) {
    if (c != '\n' && c != '\r') line.push_back(c);
  }
  return line;
}

TEST(JsonTextTest, OneLineFormIsTheIndentedFormWithoutLineBreaks) {
  Value deep = Value::array({Value::object(), Value::array(), Value::array({Value::object()})});
  // Wraps the value five times, so deeply nested indentation is exercised.
  for (int i = 0; i < 5; ++i) deep = Value::object({{"level" + std::to_string(i), deep}});
  // The cases cover empty containers, texts with line breaks and ends that are blanks, the extreme
  // 64-bit integers, negative zero, and an empty key.
  const Value cases[] = {
      Value::array(),
      Value::object(),
      Value::array({{{"command", "login"}, {"alias", 6001}}, Value::object()}),
      Value::array(
          {"line\nbreak\r\n", " blanks at the ends ", "\t tab", "a/b \"q\" \\", "\x01\x1f"}),
      Value::array({"中文 text", "\xf0\x9f\x98\x80", "", " "}),
      Value::array({0, -1, 18446744073709551615u, -9223372036854775807 - 1, 0.1, 1e300, 2.0, -0.0,
                    true, false, nullptr}),
      Value::object({{"list", Value::array({Value::array(), Value::object(), 1})},
                     {"key with \n break", "value"},
                     {"", Value::object({{"x", Value::array({Value::array({nullptr})})}})}}),
      deep,
  };
  for (const auto& value : cases) {
    SCOPED_TRACE(value.dump());
    const auto indented = JsonText::write(value);
    ASSERT_TRUE(indented);
    EXPECT_EQ(JsonText::writeOneLine(value), stripLineBreaks(*indented));
    // The pair form writes the same bytes as the array built from the pair.
    const Value first = Value::object({{"command", "x/y"}, {"alias", 1}});
    // The two-argument form must equal the one-line text of the two-element array.
    EXPECT_EQ(JsonText::writeOneLine(first, value),
              stripLineBreaks(*JsonText::write(Value::array({first, value}))));
    EXPECT_EQ(JsonText::writeOneLine(value, value),
              JsonText::writeOneLine(Value::array({value, value})));
  }
  // Spaces from indentation survive, so an empty object becomes "{  }", the indent left from its
  // now empty inner line.
  EXPECT_EQ(*JsonText::writeOneLine(Value::array({Value::object({{"a", 1}}), Value::object()})),
            R"([  {    "a" : 1  },  {  }])");
  // writeOneLine refuses the same values write refuses, whichever argument of the pair form holds
  // them.
  EXPECT_FALSE(JsonText::writeOneLine(Value::array({std::nan("")})));
  EXPECT_FALSE(JsonText::writeOneLine(Value::object(), Value::array({"\xff"})));
  EXPECT_FALSE(JsonText::writeOneLine(Value::array({INFINITY}), Value::object()));
}

// `value` (an object of texts, integers, booleans, objects and arrays of
// objects) written a member at a time.
std::optional<std::string> writtenByMembers(const Value& value, sys::JsonObjectText::Texts texts) {
  // Dispatches on each member's kind: texts, booleans and integers go to their own writers, and an
  // object is written recursively and passed on as finished JSON. Any other member is taken to be
  // an array of objects, each written recursively and joined by JsonObjectText::array.
  sys::JsonObjectText out(texts);
  for (auto it = value.begin(); it != value.end(); ++it) {
    const Value& member = it.value();
    if (member.is_string()) {
      out.text(it.key(), member.get<std::string>());
    } else if (member.is_boolean()) {
      out.boolean(it.key(), member.get<bool>());
    } else if (member.is_number_integer()) {
      out.integer(it.key(), member.get<std::int64_t>());
    } else if (member.is_object()) {
      // A nested write that refused arrives here as an empty optional. The broken case below shows
      // that such a refusal makes the whole result empty.
      out.json(it.key(), writtenByMembers(member, texts));
    } else {
      std::vector<std::optional<std::string>> items;
      for (const auto& item : member) items.push_back(writtenByMembers(item, texts));
      out.json(it.key(), sys::JsonObjectText::array(items));
    }
  }
  // take() yields the finished text, or an empty optional when checked mode met text that is not
  // UTF-8.
  return out.take();
}

TEST(JsonTextTest, AnObjectWrittenMemberByMemberIsTheCompactTextOfTheSameObject) {
  using Texts = sys::JsonObjectText::Texts;
  // The user object is reused in several places, and its "a/b" checks that slashes are escaped the
  // same way.
  const Value user = Value::object({{"userName", "a/b"}, {"gender", 2}, {"avatarURL", ""}});
  // "custom" holds text that looks like JSON. It must be written as an escaped string, not spliced
  // in.
  const Value cases[] = {
      Value::object(),
      Value::object({{"id", "m1.2"},
                     {"kind", 1},
                     {"time", 1700000000},
                     {"least", -9223372036854775807 - 1},
                     {"received", true},
                     {"played", false}}),
      Value::object({{"text", "line\nbreak \"q\" a/b \\ \t\x01\x1f"},
                     {"中文 key", "中文 \xf0\x9f\x98\x80"},
                     {"key \"quoted\"", ""}}),
      Value::object({{"sender", user},
                     {"group", Value::object({{"members", Value::array({user, user})},
                                              {"none", Value::array()},
                                              {"isMember", true}})},
                     {"custom", "{\"x\":1}"}}),
  };
  for (const auto& value : cases) {
    SCOPED_TRACE(value.dump());
    const auto compact = JsonText::writeCompact(value);
    ASSERT_TRUE(compact);
    // For valid input, both modes must match writeCompact byte for byte.
    EXPECT_EQ(writtenByMembers(value, Texts::checked), compact);
    EXPECT_EQ(writtenByMembers(value, Texts::repaired), compact);
  }

  // A text that is not UTF-8, at any depth: refused as the whole value's
  // writing refuses it, or written as the value with each text repaired.
  const Value broken =
      Value::object({{"text", "ok\xff then \xe4\xbd"},
                     {"sender", Value::object({{"nickname", "\xc3"}, {"gender", 1}})},
                     {"members", Value::array({Value::object({{"userName", "x\xed\xa0\x80y"}})})}});
  EXPECT_FALSE(JsonText::writeCompact(broken));
  EXPECT_FALSE(writtenByMembers(broken, Texts::checked));
  // Repaired mode must equal the compact text of the same value with each text passed through
  // repairedUtf8.
  const Value repaired = Value::object(
      {{"text", sys::repairedUtf8("ok\xff then \xe4\xbd")},
       {"sender", Value::object({{"nickname", sys::repairedUtf8("\xc3")}, {"gender", 1}})},
       {"members",
        Value::array({Value::object({{"userName", sys::repairedUtf8("x\xed\xa0\x80y")}})})}});
  EXPECT_EQ(writtenByMembers(broken, Texts::repaired), JsonText::writeCompact(repaired));
}

TEST(JsonTextTest, ReadsTextRunsEscapesAndUtf8) {
  // A nullopt expectation means read must refuse. A surrogate pair written as escapes joins into
  // one character equal to the literal one, while a lone low surrogate escape is refused.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {R"(["plain ascii text"])", "plain ascii text"},
      {R"(["中文\n文字\u4e2d"])", "中文\n文字中"},
      {R"(["\ud83d\ude00 and 😀"])", "😀 and 😀"},
      {R"(["a\/b\"\\"])", "a/b\"\\"},
      {"[\"a中\xff\"]", std::nullopt},     // a stray byte after good UTF-8
      {"[\"中\xe6\xb8\"]", std::nullopt},  // a sequence cut short
      {"[\"tab\there\"]", std::nullopt},   // a raw control character
      {R"(["open)", std::nullopt},
      {R"(["\ude00"])", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(std::string(text));
    const auto value = JsonText::read(text);
    if (!expected) {
      EXPECT_FALSE(value);
      continue;
    }
    ASSERT_TRUE(value);
    // Each case holds one string, read as element 0.
    EXPECT_EQ((*value)[0], *expected);
  }
}

}  // namespace
