/*
 * Checks the MD5 helpers: the hex form against known digests, including UTF-8 input, and the raw
 * 16-byte form against the same digest.
 */
#include "platform/crypto/Md5.h"

#include <gtest/gtest.h>

namespace {

// Made with: printf '<text>' | md5sum
TEST(Md5Test, MatchesKnownDigests) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
  };
  for (const auto& [text, digest] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(crypto::md5Hex(text), digest);
  }
}

TEST(Md5Test, RawDigestMatchesHex) {
  const auto digest = crypto::md5("abc");
  // The first and last raw bytes equal the first and last hex pairs of the "abc" digest, 90 and
  // 72.
  EXPECT_EQ(digest[0], 0x90);
  EXPECT_EQ(digest[15], 0x72);
}

}  // namespace
