/*
 * Helpers for the argument rule. `trim` and `splitWord` peel off a command word, and `words`
 * splits a line by blanks, double quotes and backslashes. `quoted` writes a word back so that
 * `words` reads it the same, and the two number readers accept a word only when the C library
 * parses it to its end.
 */
#include "client/ArgumentRule.h"

#include <cstdlib>

namespace haldren {

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  // Example: "  ab \n" gives first 2 and last 3, so substr(2, 2) is "ab".
  return text.substr(first, last - first + 1);
}

std::pair<std::string, std::string> splitWord(const std::string& text) {
  std::string rest = trim(text);
  if (rest.empty()) return {};
  // Only a space or a tab ends the first word; line ends were already trimmed away.
  auto blank = rest.find_first_of(" \t");
  if (blank == std::string::npos) return {rest, {}};
  return {rest.substr(0, blank), trim(rest.substr(blank + 1))};
}

std::string quoted(const std::string& word) {
  // An empty word is still quoted, as "\"\"", which `words` reads back as one empty word because a
  // quote sets inWord.
  const bool plain = !word.empty() && word.find_first_of(" \t\"\\") == std::string::npos;
  if (plain) return word;
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::optional<std::vector<std::string>> words(const std::string& text, std::string* error) {
  std::vector<std::string> out;
  std::string word;
  bool inWord = false, inQuotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (i + 1 >= text.size()) {
        *error = "a backslash at the end of the line escapes nothing";
        return std::nullopt;
      }
      // The escaped character is taken literally, even a blank or a quote, and it counts as part
      // of a word.
      word += text[++i];
      inWord = true;
    } else if (c == '"') {
      // A quote toggles grouping without ending the word, so a"b c"d reads as the single word "ab
      // cd".
      inQuotes = !inQuotes;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      // Runs of blanks give no empty words, because inWord is false after the first blank.
      if (inWord) out.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inQuotes) {
    *error = "a double quote is not closed";
    return std::nullopt;
  }
  if (inWord) out.push_back(std::move(word));
  return out;
}

std::optional<long> wholeInteger(const std::string& word) {
  const char* start = word.c_str();
  char* end = nullptr;
  const long number = std::strtol(start, &end, 10);
  // end == start means no digits were read; a nonzero *end means text follows the number, e.g.
  // "3x" stops at 'x'.
  if (end == start || *end != '\0') return std::nullopt;
  return number;
}

std::optional<double> wholeNumber(const std::string& word) {
  const char* start = word.c_str();
  char* end = nullptr;
  const double number = std::strtod(start, &end);
  // strtod also reads forms such as "1e3", "0x10" and "inf", so these are accepted as numbers too.
  if (end == start || *end != '\0') return std::nullopt;
  return number;
}

}  // namespace haldren
