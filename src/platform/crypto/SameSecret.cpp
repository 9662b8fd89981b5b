/*
 * Calls CRYPTO_memcmp only once the lengths agree, so a length mismatch returns early.
 */
#include "platform/crypto/SameSecret.h"

#include <openssl/crypto.h>

namespace crypto {

bool sameSecret(std::string_view given, std::string_view expected) {
  return !expected.empty() && given.size() == expected.size() &&
         CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

}  // namespace crypto
