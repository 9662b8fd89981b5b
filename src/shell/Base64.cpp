#include "shell/Base64.h"

#include <array>
#include <cstdint>

#include "platform/crypto/Base64.h"

namespace haldren {
namespace {

constexpr std::int8_t kSkip = -1;
constexpr std::int8_t kPad = -2;
constexpr std::int8_t kNonAscii = -3;

constexpr std::array<std::int8_t, 256> makeTable() {
  std::array<std::int8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c < 0x80 ? kSkip : kNonAscii;
  for (int i = 0; i < 26; ++i) {
    table['A' + i] = static_cast<std::int8_t>(i);
    table['a' + i] = static_cast<std::int8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::int8_t>(52 + i);
  table['+'] = 62;
  table['/'] = 63;
  table['='] = kPad;
  return table;
}

constexpr auto kTable = makeTable();

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string Base64::dataWithBase64EncodedString(std::optional<std::string_view> text) {
  std::string bytes;
  // The whole text is converted to ASCII before any decoding: one character
  // outside it, anywhere, and there is nothing to decode.
  if (!text || !isAscii(*text)) return bytes;
  bytes.reserve(text->size() / 4 * 3);
  std::uint32_t group = 0;
  int count = 0;
  for (char c : *text) {
    const std::int8_t v = kTable[static_cast<unsigned char>(c)];
    if (v >= 0) {
      group = (group << 6) | static_cast<std::uint32_t>(v);
      if (++count == 4) {
        bytes.push_back(static_cast<char>(group >> 16));
        bytes.push_back(static_cast<char>(group >> 8));
        bytes.push_back(static_cast<char>(group));
        group = 0;
        count = 0;
      }
    } else if (v == kPad) {
      // A lone value closed by "=" carries less than a byte; nothing is written for it.
      if (count == 3) {
        bytes.push_back(static_cast<char>(group >> 10));
        bytes.push_back(static_cast<char>(group >> 2));
      } else if (count == 2) {
        bytes.push_back(static_cast<char>(group >> 4));
      }
      return bytes;
    }
  }
  return bytes;
}

std::string Base64::base64EncodedString(std::string_view bytes) {
  return crypto::base64Encode(bytes);
}

}  // namespace haldren
