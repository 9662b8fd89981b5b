/*
 * Hashes bytes with SHA-256 into 64 lower-case hex digits, throwing if OpenSSL fails, and checks
 * whether a text has exactly that form.
 */
#include "platform/crypto/Sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

#include "platform/crypto/Hex.h"

namespace crypto {

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return lowerHex(digest, length);
}

bool isSha256Hex(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           // Upper-case digits are rejected, so only text in lowerHex form passes.
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace crypto
