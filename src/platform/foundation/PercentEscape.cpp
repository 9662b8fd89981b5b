/*
 * Percent-encodes text against a 256-entry table of bytes that are kept as they are, and decodes
 * it back. Both tables start from ASCII letters and digits. The URL table adds the characters a
 * URL may hold; the unreserved one adds only "-._~", so a segment or query value cannot carry a
 * separator. Decoding rejects any result that is not UTF-8.
 */
#include "platform/foundation/PercentEscape.h"

#include <array>

#include "platform/foundation/Utf8.h"

namespace sys {

namespace {
using Keep = std::array<bool, 256>;

Keep keepSet(std::string_view extra) {
  Keep keep{};
  for (int c = 0; c < 256; ++c) {
    keep[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  for (char c : extra) keep[static_cast<unsigned char>(c)] = true;
  return keep;
}

// What a URL string may hold as it is.
const Keep& urlCharacters() {
  static const Keep keep = keepSet("!$&'()*+,-./:;=?@_~");
  return keep;
}

// What stays as it is inside one path segment or query value.
const Keep& unreserved() {
  static const Keep keep = keepSet("-._~");
  return keep;
}

std::string escaped(std::string_view text, const Keep& keep) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (keep[byte]) {
      out.push_back(c);
    } else {
      out.push_back('%');
      // Every other byte becomes "%" and two uppercase hex digits: a space, 0x20, gives "%20", and
      // the byte 0xC3 gives "%C3".
      out.push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 0xF]);
    }
  }
  return out;
}
}  // namespace

std::string addingPercentEscapes(std::string_view text) {
  return escaped(text, urlCharacters());
}

std::optional<std::string> removingPercentEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it, as in "%G1" or a trailing "%4", is copied as it is.
    if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
        hexDigitValue(text[i + 2]) >= 0) {
      out.push_back(
          static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}

std::string escapedPathSegment(std::string_view value) {
  // "." and ".." as a whole segment would name this folder or the one above.
  if (value == ".") return "%2E";
  if (value == "..") return "%2E%2E";
  return escaped(value, unreserved());
}

std::string escapedQueryValue(std::string_view value) {
  return escaped(value, unreserved());
}

}  // namespace sys
