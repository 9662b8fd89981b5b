/*
 * Turns server values into display text: numbers go through sys::describe, strings stay as they
 * are, and a string counts as a figure only when isFigureText accepts all of it.
 */
#include "shell/utilities/ShownValue.h"

#include <cctype>

namespace haldren {

namespace {

// Accepts an optional sign, digits, then an optional "." with more digits, and needs at least one
// digit in all: "5.", ".5" and "-3" pass, while "+" and "1e3" fail.
bool isFigureText(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  return digits > 0 && i == text.size();
}

}  // namespace

std::string shownText(const sys::Value& value) {
  if (value.is_string() || value.is_number()) return sys::describe(value);
  return {};
}

std::optional<std::string> shownFigure(const sys::Value& value) {
  if (value.is_number()) return sys::describe(value);
  if (value.is_string() && isFigureText(value.get_ref<const std::string&>())) {
    return value.get<std::string>();
  }
  return std::nullopt;
}

std::string shownFigure(const sys::Value& value, std::string_view before, std::string_view after,
                        std::string_view missing) {
  auto figure = shownFigure(value);
  if (!figure) return std::string(missing);
  std::string out(before);
  out += *figure;
  out += after;
  return out;
}

}  // namespace haldren
