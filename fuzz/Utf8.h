#pragma once
// A second reading of UTF-8 for the fuzz targets, written from the encoding's
// rules rather than taken from the client: no overlong forms, no surrogates,
// nothing past U+10FFFF.
#include <cstddef>
#include <optional>
#include <string_view>

namespace fuzztext {

// The first character of `text` and its length in bytes, or absent when the
// text is empty or does not start with a well-formed character.
struct Character {
  char32_t point;
  std::size_t length;
};

inline std::optional<Character> firstCharacter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto c = static_cast<unsigned char>(text[0]);
  const std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
  if (length == 0 || length > text.size()) return std::nullopt;
  char32_t point = length == 1 ? c : c & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next >> 6) != 2) return std::nullopt;
    point = (point << 6) | (next & 0x3F);
  }
  static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return std::nullopt;
  }
  return Character{point, length};
}

inline bool wellFormed(std::string_view text) {
  while (!text.empty()) {
    const auto character = firstCharacter(text);
    if (!character) return false;
    text.remove_prefix(character->length);
  }
  return true;
}

}  // namespace fuzztext
