/*
 * Implements the text view's editing, focus and sizing. The edits made by insertText,
 * deleteBackward and replace all go through change. change asks the delegate, rewrites the plain
 * text, drops any attributed text, puts the caret after the insert and recomputes the scroll
 * content size. setText and setAttributedText skip the delegate and post nothing. The content
 * height comes from sizeThatFits, which measures at the bounds width less the insets and twice the
 * line padding.
 */
#include "platform/ui/text/TextView.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/text/Keyboard.h"

namespace ui {

// The content size is set at once, so a new view already holds one caret line plus its insets.
TextView::TextView() {
  updateContentSize();
}

TextView::TextView(const Rect& frame) : ScrollView(frame) {
  updateContentSize();
}

void TextView::setText(const std::string& text) {
  text_ = text;
  attributed_.reset();
  // The caret moves to an empty range at the end of the new text.
  selection_ = {utf16Length(text_), 0};
  updateContentSize();
}

void TextView::setAttributedText(const AttributedString& t) {
  attributed_ = t;
  text_ = t.string();
  selection_ = {utf16Length(text_), 0};
  updateContentSize();
}

void TextView::setFont(const Font& f) {
  font_ = f;
  updateContentSize();
}

void TextView::setTextContainerInset(const EdgeInsets& e) {
  containerInset_ = e;
  updateContentSize();
}

void TextView::setLineFragmentPadding(double p) {
  padding_ = p;
  updateContentSize();
}

// The same object is installed as the scroll delegate, so scroll callbacks reach it too.
void TextView::setDelegate(Weak<TextViewDelegate> d) {
  textDelegate_ = d;
  ScrollView::setDelegate(Weak<ScrollViewDelegate>(d));
}

void TextView::setSelectedRange(TextRange r) {
  // The range is clamped to the text length, and the delegate is told even when the range has not
  // changed.
  selection_ = clampRange(r, utf16Length(text_));
  if (auto* d = textDelegate_.get()) d->textViewDidChangeSelection(*this);
}

void TextView::scrollRangeToVisible(TextRange r) {
  // The lines up to the range's end, measured at the current width.
  std::string upTo = substring(text_, {0, r.end()});
  Size s = sizeThatFits({bounds().width(), 0});
  double textWidth =
      std::max(0.0, bounds().width() - containerInset_.left - containerInset_.right - 2 * padding_);
  double y = TextMeasurer::boundingBox(upTo.empty() ? " " : upTo, font_, textWidth).height +
             containerInset_.top;
  (void)s;
  double line = TextMeasurer::lineHeight(font_);
  scrollRectToVisible({0, y - line, 1, line + containerInset_.bottom}, false);
}

bool TextView::canBecomeFirstResponder() const {
  return editable_;
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // A strong reference keeps the view alive if a delegate callback releases it.
  auto keep = weak_from_this().lock();
  if (auto* d = textDelegate_.get())
    if (!d->textViewShouldBeginEditing(*this)) return false;
  // If handOverFromCurrentResponder returns false, the view does not become first responder and no
  // did-begin call follows.
  if (!Keyboard::handOverFromCurrentResponder()) return false;
  setFirstResponder(shared_from_this());
  editing_ = true;
  Keyboard::show();
  if (auto* d = textDelegate_.get()) d->textViewDidBeginEditing(*this);
  sys::NotificationCenter::standard().post(kTextViewTextDidBeginEditingNotification, {}, this);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = weak_from_this().lock();
  if (auto* d = textDelegate_.get())
    if (!d->textViewShouldEndEditing(*this)) return false;
  forceResignFirstResponder();
  return true;
}

void TextView::forceResignFirstResponder() {
  // The responder slot is cleared before the editing check, so it is freed even when editing never
  // began.
  clearFirstResponder(this);
  if (!editing_) return;
  editing_ = false;
  if (!Keyboard::handingOver()) Keyboard::hide();
  if (auto* d = textDelegate_.get()) d->textViewDidEndEditing(*this);
  sys::NotificationCenter::standard().post(kTextViewTextDidEndEditingNotification, {}, this);
}

bool TextView::change(TextRange range, const std::string& text) {
  auto keep = weak_from_this().lock();
  // The range is clamped before the delegate sees it, so the delegate and replaceRange get the
  // same range.
  range = clampRange(range, utf16Length(text_));
  if (auto* d = textDelegate_.get())
    if (!d->shouldChangeText(*this, range, text)) return false;
  text_ = replaceRange(text_, range, text);
  // Any edit leaves only plain text, and the attributes are dropped.
  attributed_.reset();
  selection_ = caretAfter(range, text);
  updateContentSize();
  if (auto* d = textDelegate_.get()) d->textViewDidChange(*this);
  sys::NotificationCenter::standard().post(kTextViewTextDidChangeNotification, {}, this);
  return true;
}

bool TextView::replace(TextRange range, const std::string& text) {
  // replace needs only the editable flag, not an active editing session.
  if (!editable_) return false;
  return change(range, text);
}

bool TextView::insertText(const std::string& text) {
  if (!editing_) return false;
  return change(selection_, text);
}

bool TextView::deleteBackward() {
  if (!editing_) return false;
  auto r = backwardDeleteRange(text_, selection_);
  // If backwardDeleteRange returns no range, nothing changes and the result is false.
  return r && change(*r, "");
}

Size TextView::sizeThatFits(Size size) const {
  double width = size.width > 0 ? size.width : bounds().width();
  double textWidth =
      std::max(1.0, width - containerInset_.left - containerInset_.right - 2 * padding_);
  Size box;
  if (attributed_)
    box = TextMeasurer::boundingBox(*attributed_, font_, textWidth);
  else
    box = TextMeasurer::boundingBox(text_, font_, textWidth);
  // An empty text (or one ending in a line break) still has its caret line.
  double height = box.height;
  // Example: with font 12 and default insets, an empty text gives 14.4+16=30.4, rounded up to 31.
  if (text_.empty()) height = TextMeasurer::lineHeight(font_);
  return ceilSize({width, height + containerInset_.top + containerInset_.bottom});
}

void TextView::updateContentSize() {
  // The content width always follows the bounds, so the view never scrolls sideways.
  Size s = sizeThatFits({bounds().width(), 0});
  setContentSize({bounds().width(), s.height});
}

void TextView::boundsSizeChanged(Size oldSize) {
  ScrollView::boundsSizeChanged(oldSize);
  // Only a width change re-wraps the text; a height change keeps the content size.
  if (oldSize.width != bounds().width()) updateContentSize();
}

void TextView::touchesEnded(const std::vector<Touch>& touches) {
  // An editable view takes a tap as a request to start editing and does not pass it on to
  // ScrollView.
  if (editable_) {
    becomeFirstResponder();
    return;
  }
  ScrollView::touchesEnded(touches);
}

std::string TextView::dumpDetails() const {
  std::string s = ScrollView::dumpDetails() + " font=" + toString(font_);
  if (editing_) s += " editing";
  if (!editable_) s += " readonly";
  return s;
}

}  // namespace ui
