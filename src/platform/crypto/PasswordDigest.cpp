/*
 * Makes and checks salted password digests. make draws 16 random bytes, keeps them as a 32-digit
 * hex salt, and runs PBKDF2-HMAC-SHA256 over the password with that hex text as the salt. matches
 * derives again under the stored salt and compares the results in constant time.
 */
#include "platform/crypto/PasswordDigest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "platform/crypto/Hex.h"
#include "platform/crypto/SameSecret.h"

namespace crypto {

namespace {

constexpr int kIterations = 10000;

}  // namespace

std::string PasswordDigest::derive(std::string_view password, std::string_view salt) {
  std::array<unsigned char, 32> out{};
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), kIterations, EVP_sha256(),
                        static_cast<int>(out.size()), out.data()) != 1) {
    return {};
  }
  return lowerHex(out.data(), out.size());
}

PasswordDigest PasswordDigest::make(std::string_view password) {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("no random bytes for a salt");
  }
  PasswordDigest made;
  made.salt = lowerHex(bytes.data(), bytes.size());
  // The hex text, not the raw random bytes, is the salt, so matches must pass the stored text
  // unchanged.
  made.digest = derive(password, made.salt);
  return made;
}

bool PasswordDigest::matches(std::string_view password) const {
  const std::string computed = derive(password, salt);
  // A failed derivation gives "", which never matches.
  return !computed.empty() && sameSecret(computed, digest);
}

}  // namespace crypto
