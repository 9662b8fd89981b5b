/*
 * Converts between UTF-8 text and the UTF-16 unit positions that ranges use, decoding one code
 * point at a time with decode. Offsets, substrings, replacements, deletion ranges and caret
 * positions all walk the text this way. AttributedString keeps its text with base attributes and
 * an ordered list of runs; lookups apply the runs in order so later ones win.
 */
#include "platform/ui/text/Text.h"

#include "platform/foundation/Utf8.h"

#include <algorithm>

namespace ui {

namespace {
// Decodes one code point at `i`, advancing it; invalid bytes give U+FFFD.
char32_t decode(std::string_view s, std::size_t& i) {
  // ASCII bytes return directly; a lead byte that matches no UTF-8 pattern becomes U+FFFD and
  // skips one byte.
  unsigned char c = static_cast<unsigned char>(s[i]);
  int extra = 0;
  char32_t cp;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  std::size_t j = i + 1;
  for (int k = 0; k < extra; ++k, ++j) {
    // A truncated or broken sequence moves past only the lead byte, so the following bytes are
    // decoded again as their own characters.
    if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
  }
  i = j;
  return cp;
}

void encode(char32_t cp, std::string& out) {
  sys::appendUtf8(cp, out);
}
}  // namespace

std::u32string toCodePoints(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) out += decode(text, i);
  return out;
}

std::string fromCodePoints(const std::u32string& cps) {
  std::string out;
  for (char32_t c : cps) encode(c, out);
  return out;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t n = 0, i = 0;
  while (i < text.size()) n += decode(text, i) >= 0x10000 ? 2 : 1;
  return n;
}

std::size_t utf8Offset(std::string_view text, std::size_t pos) {
  std::size_t units = 0, i = 0;
  while (i < text.size() && units < pos) {
    std::size_t before = i;
    units += decode(text, i) >= 0x10000 ? 2 : 1;
    // For "a😀b" and pos 2: 'a' gives 1 unit, the emoji brings it to 3 > 2, so byte offset 1 is
    // returned, before the emoji.
    if (units > pos) return before;  // inside a surrogate pair: stay before it
  }
  return i;
}

std::string substring(std::string_view text, TextRange range) {
  std::size_t a = utf8Offset(text, range.location);
  std::size_t b = utf8Offset(text, range.location + range.length);
  // Both ends go through utf8Offset, so positions past the end clamp to the text's length.
  return std::string(text.substr(a, b - a));
}

std::string replaceRange(std::string_view text, TextRange range, std::string_view replacement) {
  std::size_t a = utf8Offset(text, range.location);
  std::size_t b = utf8Offset(text, range.location + range.length);
  std::string out(text.substr(0, a));
  out += replacement;
  out += text.substr(b);
  return out;
}

TextRange clampRange(TextRange range, std::size_t length) {
  // The location is clamped first, so the length computation never underflows: for length 5, {7,
  // 3} becomes {5, 0}.
  if (range.location > length) range.location = length;
  if (range.end() > length) range.length = length - range.location;
  return range;
}

TextRange caretAfter(TextRange range, std::string_view replacement) {
  return {range.location + utf16Length(replacement), 0};
}

std::optional<TextRange> backwardDeleteRange(std::string_view text, TextRange selection) {
  if (selection.length > 0) return selection;
  if (selection.location == 0) return std::nullopt;
  // Splits the text before the caret into code points and removes the last one: with "a😀" and the
  // caret at 3 the result is {1, 2}.
  auto chars = characters(substring(text, {0, selection.location}));
  // When no character precedes the caret, one unit is assumed.
  std::size_t units = chars.empty() ? 1 : utf16Length(chars.back());
  return TextRange{selection.location - units, units};
}

std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    decode(text, i);
    out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

void AttributedString::addColor(Color color, TextRange range) {
  TextAttributes a;
  a.color = color;
  runs_.push_back({range, a});
}

void AttributedString::addFont(const Font& font, TextRange range) {
  TextAttributes a;
  a.font = font;
  runs_.push_back({range, a});
}

void AttributedString::addAttributes(const TextAttributes& attrs, TextRange range) {
  runs_.push_back({range, attrs});
}

void AttributedString::append(const std::string& text, TextAttributes attrs) {
  // The run's range starts at the old length and is taken before the text grows; default
  // attributes add no run.
  TextRange r{length(), utf16Length(text)};
  text_ += text;
  if (attrs != TextAttributes{}) runs_.push_back({r, attrs});
}

Color AttributedString::colorAt(std::size_t pos, Color fallback) const {
  // Starts from the base colour (or the fallback) and lets every run covering pos override in
  // order, so the last matching run wins.
  Color c = base_.color.value_or(fallback);
  for (const auto& run : runs_)
    if (pos >= run.range.location && pos < run.range.end() && run.attributes.color)
      c = *run.attributes.color;
  return c;
}

Font AttributedString::fontAt(std::size_t pos, const Font& fallback) const {
  Font f = base_.font.value_or(fallback);
  for (const auto& run : runs_)
    if (pos >= run.range.location && pos < run.range.end() && run.attributes.font)
      f = *run.attributes.font;
  return f;
}

}  // namespace ui
