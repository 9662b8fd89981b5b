#pragma once
// Letter case of ASCII text: A-Z and a-z only, every other byte (the bytes of
// a UTF-8 character among them) left as it is. Schemes, header names, tags,
// MIME types and file extensions are matched so, whatever locale the process
// runs in.
#include <string>
#include <string_view>

namespace sys {

constexpr char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string asciiLower(std::string text) {
  for (char& c : text) c = asciiLower(c);
  return text;
}

// Whether `a` and `b` are the same text but for the case of ASCII letters.
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// Whether `text` begins with `prefix` but for the case of ASCII letters.
constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace sys
