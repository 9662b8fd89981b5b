#include "shell/command/Base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// For whole groups: each character's value already shifted to its place in
// the three output bytes (little-endian word), or kBadGroup for any character
// outside the alphabet, so one OR of four lookups decodes and checks a group.
constexpr std::uint32_t kBadGroup = 0x01ffffff;

constexpr std::array<std::array<std::uint32_t, 256>, 4> makeGroupTables() {
  std::array<std::array<std::uint32_t, 256>, 4> tables{};
  for (int c = 0; c < 256; ++c) {
    const std::int8_t v = kTable[c];
    if (v < 0) {
      for (auto& table : tables) table[c] = kBadGroup;
      continue;
    }
    const auto x = static_cast<std::uint32_t>(v);
    tables[0][c] = x << 2;
    tables[1][c] = (x >> 4) | ((x & 0x0f) << 12);
    tables[2][c] = ((x >> 2) << 8) | ((x & 0x03) << 22);
    tables[3][c] = x << 16;
  }
  return tables;
}

constexpr auto kGroupTables = makeGroupTables();

bool isAscii(std::string_view text) {
  // Eight characters at a time: any high bit in the word is a non-ASCII byte.
  std::size_t i = 0;
  std::uint64_t high = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    high |= word;
  }
  for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
  return (high & 0x8080808080808080u) == 0;
}

}  // namespace

std::string Base64::dataWithBase64EncodedString(std::optional<std::string_view> text) {
  std::string bytes;
  dataWithBase64EncodedString(text, bytes);
  return bytes;
}

void Base64::dataWithBase64EncodedString(std::optional<std::string_view> text, std::string& bytes) {
  if (!text) {
    bytes.clear();
    return;
  }
  // Room for the bytes and one cipher block more, so that the command client
  // can decipher them where they stand without moving them. What the buffer
  // held is written over, not cleared first.
  bytes.resize(text->size() / 4 * 3 + 3 + 16);
  const auto* in = reinterpret_cast<const unsigned char*>(text->data());
  const std::size_t n = text->size();
  char* out = bytes.data();
  std::size_t i = 0;
  // Whole groups of four alphabet characters, the usual case, in one step.
  while (i + 4 <= n) {
    const std::uint32_t word = kGroupTables[0][in[i]] | kGroupTables[1][in[i + 1]] |
                               kGroupTables[2][in[i + 2]] | kGroupTables[3][in[i + 3]];
    if (word >= 0x01000000) break;
    if constexpr (std::endian::native == std::endian::little) {
      // Its three bytes and the zero byte above them in one store; the next
      // group or the final size overwrites the zero (the buffer has room).
      std::memcpy(out, &word, sizeof word);
    } else {
      out[0] = static_cast<char>(word);
      out[1] = static_cast<char>(word >> 8);
      out[2] = static_cast<char>(word >> 16);
    }
    out += 3;
    i += 4;
  }
  // The whole text is converted to ASCII before any decoding: one character
  // outside it, anywhere, and there is nothing to decode. The groups read so
  // far were alphabet characters, so only the rest needs the check.
  if (!isAscii(text->substr(i))) {
    bytes.clear();
    return;
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  // The rest one character at a time: skipped characters, "=" and leftovers.
  std::uint32_t group = 0;
  int count = 0;
  for (; i < n; ++i) {
    const std::int8_t v = kTable[in[i]];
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
      return;
    }
  }
}

std::string Base64::base64EncodedString(std::string_view bytes) {
  return crypto::base64Encode(bytes);
}

}  // namespace haldren
