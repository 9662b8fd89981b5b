/*
 * Turns each byte into two lower-case hex digits, high nibble first; for example, 0x3a becomes
 * "3a".
 */
#include "platform/crypto/Hex.h"

namespace crypto {

std::string lowerHex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}

}  // namespace crypto
