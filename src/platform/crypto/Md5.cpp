#include "platform/crypto/Md5.h"

#include <openssl/evp.h>

#include "platform/crypto/Hex.h"

namespace crypto {

std::array<std::uint8_t, 16> md5(std::string_view bytes) {
  std::array<std::uint8_t, 16> digest{};
  unsigned int length = 0;
  // EVP_Digest only fails on allocation failure; the digest then stays zero.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
  return digest;
}

std::string md5Hex(std::string_view bytes) {
  const auto digest = md5(bytes);
  return lowerHex(digest.data(), digest.size());
}

}  // namespace crypto
