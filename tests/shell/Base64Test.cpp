/*
 * Checks the shell's Base64 codec from three sides: the decoder's rules for padding, skipped
 * characters and non-ASCII input, in both its returning form and its buffer-filling form; the
 * encoder against standard padded output; and that decoding gives back what encoding wrote, for
 * random bytes.
 */
#include "shell/command/Base64.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using haldren::Base64;

// One decoding expectation, where an absent text (nullopt) must give empty bytes just as an empty
// text does.
struct DecodeCase {
  const char* name;
  std::optional<std::string_view> text;
  std::string_view bytes;
};

TEST(Base64Test, AnswerDecoderFollowsItsEdgeRules) {
  // The first '=' ends the text, and a group's leftover single value is dropped, as it can't make
  // a byte: "QUJDR" keeps only "ABC". Any byte outside ASCII empties the whole result, wherever it
  // sits.
  const DecodeCase cases[] = {
      {"absent", std::nullopt, ""},
      {"empty", "", ""},
      {"full group", "QUJD", "ABC"},
      {"three values closed by =", "QUI=", "AB"},
      {"two values closed by =", "QQ==", "A"},
      {"two values closed by one =", "QQ=", "A"},
      {"first = ends the text", "QUI=QUJD", "AB"},
      {"= after a full group", "QUJD=QUJD", "ABC"},
      {"a lone value closed by = gives nothing", "QUJDQ=", "ABC"},
      {"blanks are skipped", "Q U J D", "ABC"},
      {"line breaks are skipped", "QU\r\nJD\n", "ABC"},
      {"url-safe and other characters are skipped", "Q-U_J.D*", "ABC"},
      {"unfinished group is dropped", "QUJDRA", "ABC"},
      {"one value left over is dropped", "QUJDR", "ABC"},
      {"non-ASCII anywhere gives nothing", "QUJD\xc3\xa9", ""},
      {"non-ASCII at the start gives nothing", "\xe4\xb8\xadQUJD", ""},
      {"stray byte that is not UTF-8 gives nothing", "QUJD\xff", ""},
      {"non-ASCII after the first = gives nothing", "QUI=\xc3\xa9", ""},
      {"non-ASCII after skipped characters gives nothing", "QUJDQU JD\xe4\xb8\xad", ""},
      {"plus and slash", "+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Base64::dataWithBase64EncodedString(c.text), c.bytes);
    // Into a buffer kept from an earlier, longer answer: none of its old
    // bytes may remain.
    std::string buffer = "stale bytes of an earlier answer, longer than any of these";
    // The buffer form must replace the buffer's contents, not write over their start, or a short
    // answer would keep the tail of the longer stale text.
    Base64::dataWithBase64EncodedString(c.text, buffer);
    EXPECT_EQ(buffer, c.bytes);
  }
}

// Made with: printf '<bytes>' | base64
TEST(Base64Test, RequestEncoderIsStandardBase64) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"A", "QQ=="},
      {"AB", "QUI="},
      {"ABC", "QUJD"},
      {std::string_view("\xff\xfe\x00\x01\x80", 5), "//4AAYA="},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(Base64::base64EncodedString(bytes), text);
  }
}

TEST(Base64Test, DecoderReadsWhatTheEncoderWrites) {
  // With the fixed seed 7, each run draws the same 200 lengths in 0 to 99 and the same bytes, the
  // empty string included when a length comes out 0.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % 100, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    EXPECT_EQ(Base64::dataWithBase64EncodedString(Base64::base64EncodedString(bytes)), bytes);
  }
}

}  // namespace
