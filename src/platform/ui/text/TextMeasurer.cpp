/*
 * Implements the character-width and wrapping rules that TextMeasurer.h lays out. The text is
 * first split into glyphs grouped by hard line. Each glyph carries its advance, its font size and
 * flags saying whether it is a space or a wide character. layout then breaks each glyph run into
 * measured lines, and box folds those lines into one size. The plain and attributed entry points
 * differ only in the font lookup passed to glyphs, which receives each character's UTF-16
 * position.
 */
#include "platform/ui/text/TextMeasurer.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Everything from U+2E80 up is wide, plus the U+2000–U+2BFF block; code points in between,
// U+2C00–U+2E7F, are not.
bool isWide(char32_t cp) {
  if (cp >= 0x2E80) return true;
  if (cp >= 0x2000 && cp <= 0x2BFF) return true;
  return false;
}

// One character of a hard line: its UTF-8 bytes, its advance in points, the font size used for
// line height, and the two flags the break search reads.
struct Glyph {
  std::string utf8;
  double advance;
  double size;
  bool space;
  bool wide;
};

// The order of tests matters. The wide check runs first, so U+2000–U+2BFF gets 1.0 rather than the
// final 0.55. Tab and other control codes return 0 before any ASCII class is tried.
double factor(char32_t cp) {
  if (isWide(cp)) return 1.0;
  if (cp < 0x20 || cp == 0x7F) return 0;
  if (cp >= 'A' && cp <= 'Z') return 0.65;
  if (cp >= 'a' && cp <= 'z') return 0.5;
  if (cp >= '0' && cp <= '9') return 0.55;
  if (cp == ' ') return 0.25;
  if (cp < 0x80) return 0.3;
  return 0.55;
}

// The trailing spaces are skipped, so "ab  " at size 10 measures 5+5=10, not 15.
double trimmedWidth(const std::vector<Glyph>& line) {
  std::size_t end = line.size();
  while (end > 0 && line[end - 1].space) --end;
  double w = 0;
  for (std::size_t i = 0; i < end; ++i) w += line[i].advance;
  return w;
}

// The text drops trailing spaces, but the height takes the largest size over all glyphs, trailing
// spaces included. An empty glyph list uses baseSize, so an empty line at size 10 is 12 high.
TextMeasurer::Line makeLine(const std::vector<Glyph>& glyphs, double baseSize) {
  TextMeasurer::Line line;
  std::size_t end = glyphs.size();
  while (end > 0 && glyphs[end - 1].space) --end;
  double size = 0;
  for (std::size_t i = 0; i < end; ++i) line.text += glyphs[i].utf8;
  for (const auto& g : glyphs) size = std::max(size, g.size);
  if (glyphs.empty()) size = baseSize;
  line.width = trimmedWidth(glyphs);
  line.height = 1.2 * size;
  return line;
}

std::vector<TextMeasurer::Line> layout(const std::vector<std::vector<Glyph>>& hardLines,
                                       double baseSize, double maxWidth, LineBreakMode mode,
                                       int maxLines) {
  std::vector<TextMeasurer::Line> out;
  // Wrapping is skipped only for a one-line limit with a clipping or truncating mode. In that case
  // the first hard line is kept whole, its width is capped at maxWidth, and the break drops every
  // later hard line.
  bool singleLine =
      maxLines == 1 && mode != LineBreakMode::WordWrap && mode != LineBreakMode::CharWrap;
  for (const auto& hard : hardLines) {
    if (singleLine || maxWidth <= 0) {
      out.push_back(makeLine(hard, baseSize));
      if (singleLine) {
        out.back().width = maxWidth > 0 ? std::min(out.back().width, maxWidth) : out.back().width;
        break;
      }
      continue;
    }
    std::vector<Glyph> cur;
    for (const Glyph& g : hard) {
      cur.push_back(g);
      // Characters are added one at a time; while the trimmed width passes maxWidth, a prefix is
      // split off. The size guard keeps at least one character per line. Example, size 10,
      // maxWidth 20, "ab cd": after d the width is 5+5+2.5+5+5=22.5, the break falls before c, and
      // the line "ab" is 10 wide.
      while (cur.size() > 1 && trimmedWidth(cur) > maxWidth) {
        std::size_t p = 0;
        if (mode != LineBreakMode::CharWrap) {
          // The scan runs from the end for the last allowed break k, a break before cur[k]: after
          // a space, or next to a wide character, but never before a space.
          for (std::size_t k = cur.size() - 1; k > 0; --k) {
            bool allowed = (cur[k - 1].space && !cur[k].space) || (cur[k].wide && !cur[k].space) ||
                           (cur[k - 1].wide && !cur[k].space);
            if (allowed) {
              p = k;
              break;
            }
          }
        }
        // When no break is allowed (one long word, or CharWrap), the break goes before the last
        // character, the one that overflowed.
        if (p == 0) p = cur.size() - 1;
        out.push_back(makeLine(std::vector<Glyph>(cur.begin(), cur.begin() + p), baseSize));
        cur.erase(cur.begin(), cur.begin() + p);
      }
    }
    out.push_back(makeLine(cur, baseSize));
  }
  // Lines past maxLines are dropped only after the whole text is laid out.
  if (maxLines > 0 && static_cast<int>(out.size()) > maxLines) out.resize(maxLines);
  return out;
}

template <class FontAt>
std::vector<std::vector<Glyph>> glyphs(const std::string& text, FontAt fontAt) {
  // The result starts with one empty hard line, so a text ending in "\n" ends with an empty line.
  std::vector<std::vector<Glyph>> lines(1);
  std::u32string cps = toCodePoints(text);
  std::size_t pos = 0;  // UTF-16 position
  for (char32_t cp : cps) {
    if (cp == '\n') {
      lines.emplace_back();
    } else {
      Font f = fontAt(pos);
      Glyph g;
      g.utf8 = fromCodePoints(std::u32string(1, cp));
      g.advance = TextMeasurer::advance(cp, f);
      g.size = f.size;
      g.space = cp == ' ';
      g.wide = isWide(cp);
      lines.back().push_back(std::move(g));
    }
    // pos advances in UTF-16 units, two for code points above U+FFFF, and the newline counts as
    // one.
    pos += cp >= 0x10000 ? 2 : 1;
  }
  return lines;
}

// The width is that of the widest line; the heights are summed with no rounding.
Size box(const std::vector<TextMeasurer::Line>& lines) {
  Size s;
  for (const auto& l : lines) {
    s.width = std::max(s.width, l.width);
    s.height += l.height;
  }
  return s;
}

}  // namespace

double TextMeasurer::advance(char32_t cp, const Font& font) {
  return factor(cp) * font.size * (font.bold ? 1.05 : 1.0);
}

double TextMeasurer::width(const std::string& text, const Font& font) {
  double w = 0;
  for (char32_t cp : toCodePoints(text))
    if (cp != '\n') w += advance(cp, font);
  return w;
}

double TextMeasurer::lineHeight(const Font& font) {
  return 1.2 * font.size;
}

std::vector<TextMeasurer::Line> TextMeasurer::lines(const std::string& text, const Font& font,
                                                    double maxWidth, LineBreakMode mode,
                                                    int maxLines) {
  return layout(glyphs(text, [&](std::size_t) { return font; }), font.size, maxWidth, mode,
                maxLines);
}

std::vector<TextMeasurer::Line> TextMeasurer::lines(const AttributedString& text,
                                                    const Font& baseFont, double maxWidth,
                                                    LineBreakMode mode, int maxLines) {
  // A font in the string's base attributes replaces baseFont, and its size sets the height of
  // empty lines.
  Font base = text.baseAttributes().font.value_or(baseFont);
  return layout(glyphs(text.string(), [&](std::size_t pos) { return text.fontAt(pos, base); }),
                base.size, maxWidth, mode, maxLines);
}

Size TextMeasurer::boundingBox(const std::string& text, const Font& font, double maxWidth,
                               LineBreakMode mode, int maxLines) {
  if (text.empty()) return {};
  return box(lines(text, font, maxWidth, mode, maxLines));
}

Size TextMeasurer::boundingBox(const AttributedString& text, const Font& baseFont, double maxWidth,
                               LineBreakMode mode, int maxLines) {
  if (text.string().empty()) return {};
  return box(lines(text, baseFont, maxWidth, mode, maxLines));
}

Size TextMeasurer::size(const std::string& text, const Font& font) {
  if (text.empty()) return {};
  // A width of 0 takes layout's unwrapped path, so only "\n" breaks lines.
  return box(lines(text, font, 0, LineBreakMode::WordWrap, 0));
}

// The 1e-9 slack keeps floating-point noise from rounding up: 24.0000000001 becomes 24, not 25.
Size ceilSize(Size s) {
  return {std::ceil(s.width - 1e-9), std::ceil(s.height - 1e-9)};
}

}  // namespace ui
