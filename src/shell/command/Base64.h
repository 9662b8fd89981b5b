#pragma once
// Base64 of the command path. Requests are written in standard Base64
// (RFC 4648 alphabet, "=" padding, no line breaks). Answers are read by a
// decoder of the client's own that never fails:
//   - an absent text, or one holding any non-ASCII character, gives no bytes;
//   - characters outside the alphabet (blanks, line breaks, "-", "_", ...)
//     are skipped;
//   - the first "=" ends the text: a group of three values gives two bytes,
//     of two values one byte, of one value or none nothing more; whatever
//     follows is ignored;
//   - a group left unfinished at the end (no "=") is dropped.
#include <optional>
#include <string>
#include <string_view>

namespace haldren {

class Base64 {
 public:
  // The decoded bytes of an answer body; see the rules above.
  static std::string dataWithBase64EncodedString(std::optional<std::string_view> text);
  // The same into `bytes`, which it replaces: a buffer kept from one answer
  // to the next is reused without allocating. Room for one cipher block more
  // is left past the bytes, so that they can be deciphered where they stand.
  static void dataWithBase64EncodedString(std::optional<std::string_view> text, std::string& bytes);
  // Standard Base64 of request bytes.
  static std::string base64EncodedString(std::string_view bytes);
};

}  // namespace haldren
