// The answer Base64 decoder against its written rules, implemented here a
// second time as plainly as possible: non-ASCII text gives nothing;
// characters outside the alphabet are skipped; the first "=" ends the text
// (a group of three values gives two bytes, of two one byte); an unfinished
// group at the end is dropped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/command/Base64.h"

namespace {

int valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string reference(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return {};
  }
  std::string out;
  int group[4];
  int filled = 0;
  for (char c : text) {
    if (c == '=') {
      if (filled == 3) {
        out.push_back(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
        out.push_back(static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2)));
      } else if (filled == 2) {
        out.push_back(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
      }
      return out;
    }
    int value = valueOf(c);
    if (value < 0) continue;
    group[filled++] = value;
    if (filled == 4) {
      out.push_back(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
      out.push_back(static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2)));
      out.push_back(static_cast<char>(((group[2] & 3) << 6) | group[3]));
      filled = 0;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (haldren::Base64::dataWithBase64EncodedString(text) != reference(text)) std::abort();
  // Whatever bytes are encoded read back unchanged.
  std::string encoded = haldren::Base64::base64EncodedString(text);
  if (haldren::Base64::dataWithBase64EncodedString(encoded) != text) std::abort();
  return 0;
}
