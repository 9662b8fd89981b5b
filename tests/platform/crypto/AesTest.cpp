/*
 * Checks the AES-128-CBC helpers against fixed answers and against their own round trips, using
 * one 16-byte key and IV throughout. Encrypt returns an optional ciphertext, and Base64 links the
 * raw bytes to the text answers. Padding length, binary bytes, rejected lengths, broken padding
 * and key or IV sizes each get their own test. The last test holds the in-place decipher to
 * exactly what the copying decipher returns or refuses.
 */
#include "platform/crypto/Aes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/Base64.h"

namespace {

// Key "abcd1234efgh5678", IV "1234567890123456" (their ASCII bytes).
constexpr std::string_view kKey = "abcd1234efgh5678";
constexpr std::string_view kIV = "1234567890123456";

// One plaintext and its expected ciphertext, kept in Base64 so binary bytes can sit in a source
// literal.
struct KnownAnswer {
  std::string_view plain;
  std::string_view cipherBase64;
};

// Made with (one line):
//   printf '<plain>' | openssl enc -aes-128-cbc -K 61626364313233346566676835363738
//       -iv 31323334353637383930313233343536 | base64 -w0
constexpr KnownAnswer kKnownAnswers[] = {
    {"", "q2hJZgxdVCapPXX45Qv0fQ=="},
    {"0123456789abcdef", "lS1n0AAFmYV3IcTmFsgs8INg29c/rOhigAZCfnrAeQg="},
    {"Hello, Haldren!", "+0Z1pRDwgMSb1bML/yPhOg=="},
    {R"([{"command":"login","alias":6001},{}])",
     "vOh3vlhHRmjaVFw9ofPtqK/RWYS0F+9HnKSkRu+cISGCqjPxg9aUp7hfqNX0Ursx"},
};

// Each answer is checked in both directions: the encrypted plaintext must encode to the stored
// text, and the decoded stored text must decrypt to the plaintext.
TEST(AesTest, EnciphersAndDeciphersKnownAnswers) {
  for (const auto& known : kKnownAnswers) {
    SCOPED_TRACE(std::string(known.plain));
    const auto cipher = crypto::aes128CbcEncrypt(known.plain, kKey, kIV);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(crypto::base64Encode(*cipher), known.cipherBase64);

    const auto bytes = crypto::base64Decode(known.cipherBase64);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(crypto::aes128CbcDecrypt(*bytes, kKey, kIV), std::string(known.plain));
  }
}

TEST(AesTest, PaddingAlwaysAddsOneToSixteenBytes) {
  for (std::size_t length = 0; length <= 48; ++length) {
    SCOPED_TRACE(length);
    // The fill byte changes with the length, so runs of different lengths never share a block
    // pattern.
    const std::string plain(length, static_cast<char>('a' + length % 26));
    const auto cipher = crypto::aes128CbcEncrypt(plain, kKey, kIV);
    ASSERT_TRUE(cipher);
    // PKCS#7 always adds a block's worth when the input is already aligned: length 15 gives 16
    // bytes, length 16 gives 32, and length 48 gives 64.
    EXPECT_EQ(cipher->size(), (length / 16 + 1) * 16);
    EXPECT_EQ(crypto::aes128CbcDecrypt(*cipher, kKey, kIV), plain);
  }
}

TEST(AesTest, BinaryBytesRoundTrip) {
  std::string plain;
  for (int i = 0; i < 256; ++i) plain.push_back(static_cast<char>(i));
  const auto cipher = crypto::aes128CbcEncrypt(plain, kKey, kIV);
  ASSERT_TRUE(cipher);
  EXPECT_EQ(crypto::aes128CbcDecrypt(*cipher, kKey, kIV), plain);
}

// A 32-byte ciphertext is cut to lengths that are empty or not a multiple of 16. Appending one
// byte gives 33, which also fails.
TEST(AesTest, DecipheringRejectsWrongLengths) {
  const auto cipher = crypto::aes128CbcEncrypt("sixteen bytes!!!", kKey, kIV);
  ASSERT_TRUE(cipher);
  ASSERT_EQ(cipher->size(), 32u);
  for (std::size_t length : {0u, 1u, 15u, 17u, 31u}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(crypto::aes128CbcDecrypt(cipher->substr(0, length), kKey, kIV));
  }
  EXPECT_FALSE(crypto::aes128CbcDecrypt(*cipher + "x", kKey, kIV));
}

TEST(AesTest, DecipheringRejectsBrokenPadding) {
  // The first block of a longer message deciphers to sixteen zero bytes, which
  // is not a valid PKCS#7 ending: the result must be nothing, not the bytes.
  const auto cipher = crypto::aes128CbcEncrypt(std::string(16, '\0'), kKey, kIV);
  ASSERT_TRUE(cipher);
  EXPECT_FALSE(crypto::aes128CbcDecrypt(cipher->substr(0, 16), kKey, kIV));
}

// Key lengths of 5 and 17, an IV of 3 bytes, and an empty IV on decrypt all give no result rather
// than a truncated or padded key.
TEST(AesTest, KeyAndIVMustBeSixteenBytes) {
  EXPECT_FALSE(crypto::aes128CbcEncrypt("x", "short", kIV));
  EXPECT_FALSE(crypto::aes128CbcEncrypt("x", "abcd1234efgh56789", kIV));
  EXPECT_FALSE(crypto::aes128CbcEncrypt("x", kKey, "123"));
  const auto cipher = crypto::aes128CbcEncrypt("x", kKey, kIV);
  ASSERT_TRUE(cipher);
  EXPECT_FALSE(crypto::aes128CbcDecrypt(*cipher, kKey, ""));
}

}  // namespace

namespace {

// Deciphering where the bytes stand gives what the copying decipher gives, and
// refuses what it refuses, whether or not the string has spare room.
TEST(AesTest, DecipheringInPlaceMatchesTheCopy) {
  std::vector<std::string> ciphers;
  for (const auto& known : kKnownAnswers)
    ciphers.push_back(*crypto::base64Decode(known.cipherBase64));
  for (std::size_t length : {1u, 15u, 16u, 17u, 100u, 4000u}) {
    std::string plain(length, '\0');
    // The byte values wrap modulo 256 in char, so long inputs cover every byte value many times.
    for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 7 + 3);
    ciphers.push_back(*crypto::aes128CbcEncrypt(plain, kKey, kIV));
  }
  const auto brokenPadding = crypto::aes128CbcEncrypt(std::string(16, '\0'), kKey, kIV);
  // A single block that deciphers to zeros fails on its padding. Its 15-byte prefix and the empty
  // string fail on length, so both refusal paths are covered.
  ciphers.push_back(brokenPadding->substr(0, 16));
  ciphers.push_back(ciphers.back().substr(0, 15));
  ciphers.push_back("");

  for (const auto& cipher : ciphers) {
    SCOPED_TRACE(cipher.size());
    const auto copied = crypto::aes128CbcDecrypt(cipher, kKey, kIV);
    // Room 0 and room 16 check that the result does not depend on whether the string must
    // reallocate.
    for (std::size_t room : {0u, 16u}) {
      std::string data = cipher;
      data.reserve(cipher.size() + room);
      const bool ok = crypto::aes128CbcDecryptInPlace(data, kKey, kIV);
      EXPECT_EQ(ok, copied.has_value());
      // Contents are compared only when both calls succeed; after a refusal the test asserts
      // nothing about what data holds.
      if (ok && copied) {
        EXPECT_EQ(data, *copied);
      }
    }
    std::string data = cipher;
    EXPECT_FALSE(crypto::aes128CbcDecryptInPlace(data, kKey, "short"));
  }
}

}  // namespace
