/*
 * Digest, length and payment-password checks for the account forms, each working on its text
 * alone.
 */
#include "account/AccountText.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/Value.h"
#include "shell/utilities/GetDeviceIPAdress.h"

namespace haldren {

std::string upperMd5(std::string_view text) {
  std::string digest = GetDeviceIPAdress::md5HexDigest(text);
  std::transform(digest.begin(), digest.end(), digest.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return digest;
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "密码", six bytes long,
    // counts 2.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool isPayPassword(std::string_view text) {
  return text.size() == 6 && sys::isDigits(text);
}

}  // namespace haldren
