/*
 * Checks StringEncryption against a fixed cipher text made outside this code with AES-128-CBC
 * under the key and IV below, written here in Base64. encrypt gives raw bytes, which Base64 turns
 * into that text, and decrypt takes raw bytes back to the plain text. Both return an optional,
 * which is empty on failure. decryptInPlace has to agree with decrypt on every input, good or bad.
 */
#include "shared/command/StringEncryption.h"

#include <gtest/gtest.h>

#include "shell/command/Base64.h"

namespace {

using haldren::Base64;
using haldren::StringEncryption;

// Key and IV are each 16 bytes, the key length and block length of AES-128.
constexpr std::string_view kKey = "test1234case5678";
constexpr std::string_view kIV = "8765432109876543";

// Made with (one line):
//   printf '[{"returnCode":0},{"fileName":"a.png"}]' | openssl enc -aes-128-cbc
//   -K 74657374313233346361736535363738 -iv 38373635343332313039383736353433 | base64 -w0
constexpr std::string_view kPlain = R"([{"returnCode":0},{"fileName":"a.png"}])";
constexpr std::string_view kCipherBase64 =
    "iFvIB7Dgv6PQ1Jqe9lbaz6hrp3qBoHbSmDNNzEraGWOz5j/23sRqSWNTGHGDR7y6";

TEST(StringEncryptionTest, EnciphersAsOpensslDoes) {
  const auto cipher = StringEncryption().encrypt(kPlain, kKey, kIV);
  ASSERT_TRUE(cipher);
  EXPECT_EQ(Base64::base64EncodedString(*cipher), kCipherBase64);
}

TEST(StringEncryptionTest, DeciphersWhatOpensslMade) {
  const std::string bytes = Base64::dataWithBase64EncodedString(kCipherBase64);
  EXPECT_EQ(StringEncryption().decrypt(bytes, kKey, kIV), std::string(kPlain));
}

TEST(StringEncryptionTest, BlockSizesAndRoundTrip) {
  const StringEncryption cipher;
  // Padding always adds at least one byte. Empty text and 15 bytes fit one 16-byte block, while 16
  // bytes need a second block that holds only padding.
  EXPECT_EQ(cipher.encrypt("", kKey, kIV)->size(), 16u);
  EXPECT_EQ(cipher.encrypt(std::string(15, 'x'), kKey, kIV)->size(), 16u);
  EXPECT_EQ(cipher.encrypt(std::string(16, 'x'), kKey, kIV)->size(), 32u);
  const std::string text = "中文 and \"quotes\" / slashes";
  EXPECT_EQ(cipher.decrypt(*cipher.encrypt(text, kKey, kIV), kKey, kIV), text);
}

TEST(StringEncryptionTest, UndecipherableInputGivesNothing) {
  const StringEncryption cipher;
  // 20 bytes pad up to two blocks, so good is 32 bytes long.
  const std::string good = *cipher.encrypt(std::string(20, 'x'), kKey, kIV);  // 32 bytes
  // 15 and 17 bytes are not whole blocks, and they give nothing, as empty input does.
  EXPECT_FALSE(cipher.decrypt(good.substr(0, 15), kKey, kIV));
  EXPECT_FALSE(cipher.decrypt(good.substr(0, 17), kKey, kIV));
  EXPECT_FALSE(cipher.decrypt("", kKey, kIV));
  // Under another key the padding does not check out.
  EXPECT_NE(cipher.decrypt(good, "otherkey12345678", kIV), std::string(20, 'x'));
}

// The command client deciphers answers where their bytes stand; it must agree
// with the copying decipher on good and bad input alike.
TEST(StringEncryptionTest, DecipheringInPlaceAgreesWithTheCopy) {
  const StringEncryption cipher;
  const std::string good = *cipher.encrypt(std::string(20, 'x'), kKey, kIV);
  // The inputs are the fixed cipher text, a good two-block text, its first block alone, a cut of
  // 17 bytes, and empty input.
  const std::string inputs[] = {Base64::dataWithBase64EncodedString(kCipherBase64), good,
                                good.substr(0, 16), good.substr(0, 17), ""};
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.size());
    EXPECT_EQ(cipher.decryptInPlace(input, kKey, kIV), cipher.decrypt(input, kKey, kIV));
    // A wrong key is tried as well, so the two paths must match on failure too.
    EXPECT_EQ(cipher.decryptInPlace(input, "otherkey12345678", kIV),
              cipher.decrypt(input, "otherkey12345678", kIV));
  }
  EXPECT_EQ(cipher.decryptInPlace(Base64::dataWithBase64EncodedString(kCipherBase64), kKey, kIV),
            std::string(kPlain));
}

}  // namespace
