#pragma once
// The one deterministic text metric of the client. Row heights, bubble sizes
// and "size to fit" all come from here, and tests compute expectations with
// it too. It knows no real glyphs; the rule is:
//
// Advance of one character, as a factor of the font size s:
//   wide (CJK ideographs and punctuation, kana, hangul, full-width forms,
//   emoji and other code points from U+2E80 up, and U+2000-U+2BFF symbols)  1.00
//   ASCII upper-case letter                                                 0.65
//   ASCII lower-case letter                                                 0.50
//   ASCII digit                                                             0.55
//   space (U+0020)                                                          0.25
//   other printable ASCII (punctuation)                                     0.30
//   other code points below U+2000 (accented Latin, Greek, Cyrillic ...)    0.55
//   control characters (tab included)                                      0
// Bold fonts are 5% wider: every advance times 1.05.
// Line height: 1.2 times the largest font size on the line (empty line: the
// base font's).
//
// Wrapping to a width w (w <= 0 means unlimited):
//   - "\n" ends a line; a text ending in "\n" has an empty last line.
//   - Word wrapping breaks after a run of spaces, and before and after any
//     wide character; a word wider than w is broken by character. Spaces at
//     the end of a line do not count towards its width.
//   - Character wrapping breaks before any character that would pass w.
//   - A line always holds at least one character.
// A bounding box is the widest line's width by the sum of line heights,
// without rounding; views that size themselves to text round both up to whole
// points (ui::ceilSize).
#include <string>
#include <vector>

#include "platform/ui/text/Text.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Geometry.h"

namespace ui {

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

class TextMeasurer {
 public:
  static double advance(char32_t cp, const Font& font);
  static double width(const std::string& text, const Font& font);  // one line, "\n" ignored
  static double lineHeight(const Font& font);

  struct Line {
    std::string text;  // without the trailing spaces and the "\n"
    double width = 0;
    double height = 0;
  };
  // Lines of `text` wrapped to `maxWidth`; maxLines 0 means all.
  static std::vector<Line> lines(const std::string& text, const Font& font, double maxWidth,
                                 LineBreakMode mode = LineBreakMode::WordWrap, int maxLines = 0);
  static std::vector<Line> lines(const AttributedString& text, const Font& baseFont,
                                 double maxWidth, LineBreakMode mode = LineBreakMode::WordWrap,
                                 int maxLines = 0);

  // Bounding box of the wrapped text (the platform's "bounding rect with
  // size"). An empty text is 0 wide and 0 high.
  static Size boundingBox(const std::string& text, const Font& font, double maxWidth,
                          LineBreakMode mode = LineBreakMode::WordWrap, int maxLines = 0);
  static Size boundingBox(const AttributedString& text, const Font& baseFont, double maxWidth,
                          LineBreakMode mode = LineBreakMode::WordWrap, int maxLines = 0);
  // Unlimited width: only "\n" breaks lines (the platform's "size with font").
  static Size size(const std::string& text, const Font& font);
};

Size ceilSize(Size s);

}  // namespace ui
