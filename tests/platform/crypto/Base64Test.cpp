/*
 * Checks Base64 against the standard alphabet with '=' padding, in both directions. It also checks
 * that long output has no line breaks and that the decoder refuses malformed text.
 */
#include "platform/crypto/Base64.h"

#include <gtest/gtest.h>

namespace {

// Made with: printf '<bytes>' | base64
TEST(CryptoBase64Test, EncodesWithStandardAlphabetAndPadding) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"A", "QQ=="},
      {"AB", "QUI="},
      {"ABC", "QUJD"},
      {std::string_view("\xff\xfe\x00\x01\x80", 5), "//4AAYA="},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(crypto::base64Encode(bytes), text);
    EXPECT_EQ(crypto::base64Decode(text), std::string(bytes));
  }
}

TEST(CryptoBase64Test, LongInputHasNoLineBreaks) {
  const std::string bytes(10000, '\x5a');
  const auto text = crypto::base64Encode(bytes);
  // Output is four characters per started group of three bytes: 10000 bytes gives 4 * 3334 = 13336
  // characters.
  EXPECT_EQ(text.size(), 4 * ((bytes.size() + 2) / 3));
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(crypto::base64Decode(text), bytes);
}

TEST(CryptoBase64Test, StrictDecoderRejectsMalformedText) {
  // The inputs cover a bad length, inner space, a trailing newline, misplaced or excess padding,
  // and the URL-safe characters '-' and '_'.
  for (std::string_view text : {"QUJ", "QU JD", "QUJD\n", "Q===", "QU=D", "=QUJ", "QUJ-", "QUJ_"}) {
    SCOPED_TRACE(std::string(text));
    EXPECT_FALSE(crypto::base64Decode(text));
  }
}

}  // namespace
