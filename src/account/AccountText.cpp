#include "account/AccountText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "shell/GetDeviceIPAdress.h"

namespace haldren {

std::string escapedText(std::string_view text) {
  // Letters, digits and the URL's own punctuation stay; blanks, quotes,
  // "%", "<", ">", "\", "^", "`", "{", "|", "}" and every non-ASCII byte go.
  static const char* const kKept = "-._~!*'();:@&=+$,/?#[]";
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (alnum || (c != 0 && c < 0x80 && std::strchr(kKept, c))) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string upperMd5(std::string_view text) {
  std::string digest = GetDeviceIPAdress::md5HexDigest(text);
  std::transform(digest.begin(), digest.end(), digest.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return digest;
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace haldren
