/*
 * Holds a label's plain text and its optional attributed form, and measures or splits them into
 * lines through TextMeasurer using the font, line count, line break mode and preferred width.
 * sizeThatFits and intrinsicContentSize work out the size, and visibleLines trims the measured
 * lines to the current bounds. dumpDetails writes the style and any attribute runs out as text.
 */
#include "platform/ui/text/Label.h"

namespace ui {

Label::Label() {
  // Labels ignore touches by default in both constructors.
  setUserInteractionEnabled(false);
}

Label::Label(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

void Label::setText(const std::string& text) {
  text_ = text;
  attributed_.reset();
  setNeedsDisplay();
}

void Label::setAttributedText(const AttributedString& text) {
  attributed_ = text;
  text_ = text.string();
  setNeedsDisplay();
}

// text_ keeps the attributed string's characters, so the label goes on showing the same text
// without its runs.
void Label::clearAttributedText() {
  attributed_.reset();
}

void Label::setFont(const Font& f) {
  font_ = f;
}

void Label::setNumberOfLines(int n) {
  // Negative counts become 0, which means as many lines as needed.
  numberOfLines_ = n < 0 ? 0 : n;
}

Size Label::sizeThatFits(Size size) const {
  // A single-line label measures with width 0, that is without a width limit, whatever width it is
  // offered.
  double width = numberOfLines_ == 1 ? 0 : size.width;
  // An offered width of 0 on a multi-line label falls back to preferredMaxLayoutWidth when that is
  // positive.
  if (width == 0 && numberOfLines_ != 1 && preferredMaxLayoutWidth_ > 0)
    width = preferredMaxLayoutWidth_;
  LineBreakMode mode = numberOfLines_ == 1 ? LineBreakMode::WordWrap : LineBreakMode::WordWrap;
  Size s = attributed_ ? TextMeasurer::boundingBox(*attributed_, font_, width, mode, numberOfLines_)
                       : TextMeasurer::boundingBox(text_, font_, width, mode, numberOfLines_);
  return ceilSize(s);
}

Size Label::intrinsicContentSize() const {
  // Offering {0, 0} means the size is unbounded unless preferredMaxLayoutWidth limits the width.
  return sizeThatFits({0, 0});
}

std::vector<TextMeasurer::Line> Label::visibleLines() const {
  double width = bounds().width();
  int maxLines = numberOfLines_;
  // The configured line break mode applies only to single-line labels; multi-line text always
  // wraps at words.
  auto lines = attributed_
                   ? TextMeasurer::lines(
                         *attributed_, font_, width,
                         numberOfLines_ == 1 ? lineBreakMode_ : LineBreakMode::WordWrap, maxLines)
                   : TextMeasurer::lines(
                         text_, font_, width,
                         numberOfLines_ == 1 ? lineBreakMode_ : LineBreakMode::WordWrap, maxLines);
  // Lines below the bottom edge are not drawn.
  std::vector<TextMeasurer::Line> out;
  double y = 0;
  for (auto& l : lines) {
    // The first line is always kept even if taller than the bounds; after that, a line is dropped
    // once the running height would pass the bounds' height by more than half a point.
    if (!out.empty() && y + l.height > bounds().height() + 0.5) break;
    y += l.height;
    out.push_back(l);
  }
  return out;
}

std::string Label::dumpDetails() const {
  std::string s = " font=" + toString(font_) + " color=" + toString(textColor_);
  if (numberOfLines_ != 1) s += " lines=" + std::to_string(numberOfLines_);
  if (alignment_ == TextAlignment::Center) s += " centred";
  if (alignment_ == TextAlignment::Right) s += " right";
  if (attributed_ && !attributed_->runs().empty()) {
    s += " runs=[";
    bool first = true;
    for (auto& r : attributed_->runs()) {
      if (!first) s += ",";
      first = false;
      s += std::to_string(r.range.location) + "+" + std::to_string(r.range.length);
      if (r.attributes.color) s += ":" + toString(*r.attributes.color);
      if (r.attributes.font) s += ":" + toString(*r.attributes.font);
    }
    s += "]";
  }
  return s;
}

}  // namespace ui
