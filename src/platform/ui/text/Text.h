#pragma once
// Text helpers of the toolkit. Ranges are counted in UTF-16 code units, as
// the platform counts them: a Chinese character or a Latin letter is 1, an
// emoji outside the basic plane is 2. Texts themselves are UTF-8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/views/Color.h"
#include "platform/ui/views/Font.h"

namespace ui {

struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  bool operator==(const TextRange&) const = default;
  std::size_t end() const { return location + length; }
};

// Length of a UTF-8 text in UTF-16 units.
std::size_t utf16Length(std::string_view text);
// Byte offset of UTF-16 position `pos` (clamped to the text's end).
std::size_t utf8Offset(std::string_view text, std::size_t pos);
// The text with `range` replaced by `replacement`; the range is clamped to
// the text.
std::string replaceRange(std::string_view text, TextRange range, std::string_view replacement);
std::string substring(std::string_view text, TextRange range);

// The steps every editable text takes. `range` cut to fit a text of
// `length` UTF-16 units (the range a delegate is asked about).
TextRange clampRange(TextRange range, std::size_t length);
// The caret after `replacement` was typed over `range`.
TextRange caretAfter(TextRange range, std::string_view replacement);
// What one backward delete removes from `text` with `selection`: the
// selection, else the character before the caret (two units for one outside
// the basic plane); nullopt at the start of the text.
std::optional<TextRange> backwardDeleteRange(std::string_view text, TextRange selection);
// The text split into user-visible characters (code points).
std::vector<std::string> characters(std::string_view text);
// Decodes UTF-8 to code points (invalid bytes read as U+FFFD).
std::u32string toCodePoints(std::string_view text);
std::string fromCodePoints(const std::u32string& cps);

// A text with ranges drawn in their own colour and font.
struct TextAttributes {
  std::optional<Color> color;
  std::optional<Font> font;
  bool underline = false;
  bool strikethrough = false;
  bool operator==(const TextAttributes&) const = default;
};

class AttributedString {
 public:
  struct Run {
    TextRange range;
    TextAttributes attributes;
    bool operator==(const Run&) const = default;
  };

  AttributedString() = default;
  explicit AttributedString(std::string text, TextAttributes base = {})
      : text_(std::move(text)), base_(base) {}

  const std::string& string() const { return text_; }
  std::size_t length() const { return utf16Length(text_); }
  const TextAttributes& baseAttributes() const { return base_; }
  const std::vector<Run>& runs() const { return runs_; }

  // Later calls win where ranges overlap.
  void addColor(Color color, TextRange range);
  void addFont(const Font& font, TextRange range);
  void addAttributes(const TextAttributes& attrs, TextRange range);
  void append(const std::string& text, TextAttributes attrs = {});

  // The colour and font at UTF-16 position `pos`, given the defaults.
  Color colorAt(std::size_t pos, Color fallback) const;
  Font fontAt(std::size_t pos, const Font& fallback) const;

  bool operator==(const AttributedString&) const = default;

 private:
  std::string text_;
  TextAttributes base_;
  std::vector<Run> runs_;
};

}  // namespace ui
