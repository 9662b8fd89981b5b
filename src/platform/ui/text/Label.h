#pragma once
// A label: one text, or an attributed text with ranges in their own colour
// and font. Measured with ui::TextMeasurer.
#include <optional>
#include <string>

#include "platform/ui/text/Text.h"
#include "platform/ui/text/TextMeasurer.h"
#include "platform/ui/views/View.h"

namespace ui {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

class Label : public View {
 public:
  Label();
  explicit Label(const Rect& frame);

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  // Setting an attributed text sets text() to its string; setting a plain
  // text drops the attributes.
  const std::optional<AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(const AttributedString& text);
  void clearAttributedText();
  const Font& font() const { return font_; }
  void setFont(const Font& f);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& c) { textColor_ = c; }
  const std::optional<Color>& highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<Color> c) { highlightedTextColor_ = std::move(c); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h) { highlighted_ = h; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a) { alignment_ = a; }
  int numberOfLines() const { return numberOfLines_; }  // 0: as many as needed
  void setNumberOfLines(int n);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode m) { lineBreakMode_ = m; }
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool a) { adjustsFontSize_ = a; }
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double f) { minimumScaleFactor_ = f; }
  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double w) { preferredMaxLayoutWidth_ = w; }
  const std::optional<Color>& shadowTextColor() const { return shadowTextColor_; }
  void setShadowTextColor(std::optional<Color> c) { shadowTextColor_ = std::move(c); }

  // The text's box wrapped to `size.width` (0: unlimited) within
  // numberOfLines, rounded up to whole points.
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  // The lines as drawn in the current bounds.
  std::vector<TextMeasurer::Line> visibleLines() const;

  std::string displayText() const override { return text_; }
  std::string dumpDetails() const override;

 private:
  std::string text_;
  std::optional<AttributedString> attributed_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  std::optional<Color> highlightedTextColor_;
  std::optional<Color> shadowTextColor_;
  bool highlighted_ = false;
  bool enabled_ = true;
  TextAlignment alignment_ = TextAlignment::Left;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
  double preferredMaxLayoutWidth_ = 0;
};

}  // namespace ui
