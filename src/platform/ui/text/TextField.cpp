/*
 * Implements an editable single-line text control that keeps its text and a UTF-16 selection.
 * Focus changes go through becomeFirstResponder and resignFirstResponder: the delegate is asked
 * first, then the keyboard handover, the editing flag, the keyboard, control actions, delegate
 * callbacks and notifications follow in a fixed order. Editing calls funnel into replace, which
 * clamps the range, asks the delegate, applies the edit with the Text helpers and moves the caret.
 * A strong self reference is held during delegate calls.
 */
#include "platform/ui/text/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/text/Keyboard.h"

namespace ui {

TextField::TextField() = default;

TextField::TextField(const Rect& frame) : Control(frame) {}

void TextField::setText(const std::string& text) {
  text_ = text;
  std::size_t n = utf16Length(text_);
  // Setting text programmatically puts the caret at its end.
  selection_ = {n, 0};
  setNeedsDisplay();
}

void TextField::setAttributedPlaceholder(const AttributedString& p) {
  attrPlaceholder_ = p;
  placeholder_ = p.string();
}

void TextField::setLeftView(ViewPtr v) {
  // The old side view is detached from this field before the new one is added as a subview.
  if (leftView_) leftView_->removeFromSuperview();
  leftView_ = std::move(v);
  if (leftView_) addSubview(leftView_);
}

void TextField::setRightView(ViewPtr v) {
  if (rightView_) rightView_->removeFromSuperview();
  rightView_ = std::move(v);
  if (rightView_) addSubview(rightView_);
}

void TextField::setSelectedRange(TextRange r) {
  selection_ = clampRange(r, utf16Length(text_));
}

bool TextField::canBecomeFirstResponder() const {
  return isEnabled();
}

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // Holds a strong reference so a delegate or action that drops the field's last owner cannot
  // destroy it mid-call.
  auto keep = weak_from_this().lock();
  if (auto* d = delegate().get())
    if (!d->textFieldShouldBeginEditing(*this)) return false;
  // Asks the current first responder to resign with the keyboard flagged as handed over; a refusal
  // leaves focus where it was.
  if (!Keyboard::handOverFromCurrentResponder()) return false;
  // The responder is set before Keyboard::show, so when show posts its notifications the field is
  // already first responder and editing.
  setFirstResponder(shared_from_this());
  editing_ = true;
  if (clearsOnBeginEditing_) text_.clear();
  selection_ = {utf16Length(text_), 0};
  Keyboard::show();
  sendActions(ControlEvent::EditingDidBegin);
  if (auto* d = delegate().get()) d->textFieldDidBeginEditing(*this);
  sys::NotificationCenter::standard().post(kTextFieldTextDidBeginEditingNotification, {}, this);
  return true;
}

bool TextField::resignFirstResponder() {
  // A field that is not first responder has nothing to give up, so it reports success without
  // asking the delegate.
  if (!isFirstResponder()) return true;
  auto keep = weak_from_this().lock();
  if (auto* d = delegate().get())
    if (!d->textFieldShouldEndEditing(*this)) return false;
  clearFirstResponder(this);
  forceResignFirstResponder();
  return true;
}

void TextField::forceResignFirstResponder() {
  clearFirstResponder(this);
  // Without an editing session there are no end-of-editing actions or notifications to send.
  if (!editing_) return;
  editing_ = false;
  // During a handover the next input is about to show the keyboard, so hiding it here would post a
  // spurious hide.
  if (!Keyboard::handingOver()) Keyboard::hide();
  sendActions(ControlEvent::EditingDidEnd);
  if (auto* d = delegate().get()) d->textFieldDidEndEditing(*this);
  sys::NotificationCenter::standard().post(kTextFieldTextDidEndEditingNotification, {}, this);
}

bool TextField::replace(TextRange range, const std::string& text) {
  auto keep = weak_from_this().lock();
  // The range is clamped before the delegate is asked, so the delegate sees the range that will
  // actually change.
  range = clampRange(range, utf16Length(text_));
  if (auto* d = delegate().get())
    if (!d->shouldChangeCharacters(*this, range, text)) return false;
  text_ = replaceRange(text_, range, text);
  // With "abc", selection {1,1} and "X", the text becomes "aXc" and the caret {2,0}.
  selection_ = caretAfter(range, text);
  sendActions(ControlEvent::EditingChanged);
  sys::NotificationCenter::standard().post(kTextFieldTextDidChangeNotification, {}, this);
  return true;
}

bool TextField::insertText(const std::string& text) {
  if (!editing_) return false;
  return replace(selection_, text);
}

bool TextField::deleteBackward() {
  if (!editing_) return false;
  auto r = backwardDeleteRange(text_, selection_);
  // At the start of the text there is nothing to delete, and false is returned.
  return r && replace(*r, "");
}

bool TextField::pressReturn() {
  auto keep = weak_from_this().lock();
  bool answer = true;
  if (auto* d = delegate().get()) answer = d->textFieldShouldReturn(*this);
  // The EditingDidEndOnExit action is sent whatever the delegate answers, and the field keeps
  // focus.
  sendActions(ControlEvent::EditingDidEndOnExit);
  return answer;
}

bool TextField::pressClear() {
  auto keep = weak_from_this().lock();
  if (auto* d = delegate().get())
    if (!d->textFieldShouldClear(*this)) return false;
  text_.clear();
  selection_ = {0, 0};
  sendActions(ControlEvent::EditingChanged);
  sys::NotificationCenter::standard().post(kTextFieldTextDidChangeNotification, {}, this);
  return true;
}

void TextField::touchDidEnd(bool inside) {
  if (inside) becomeFirstResponder();
}

Size TextField::sizeThatFits(Size) const {
  // The placeholder is measured when the text is empty; the height is at least one line, and 4
  // points are added to each side.
  Size s = ceilSize(TextMeasurer::size(text_.empty() ? placeholder_ : text_, font_));
  return {s.width + 4, std::max(s.height, TextMeasurer::lineHeight(font_)) + 4};
}

std::string TextField::displayText() const {
  if (!secure_) return text_;
  std::string bullets;
  // Secure text shows one bullet per code point, so an emoji gives one bullet, not two.
  for (std::size_t i = 0, n = characters(text_).size(); i < n; ++i) bullets += "\u2022";
  return bullets;
}

std::string TextField::dumpDetails() const {
  std::string s = Control::dumpDetails();
  if (!placeholder_.empty()) s += " placeholder=\"" + placeholder_ + "\"";
  if (secure_) s += " secure";
  if (editing_) s += " editing";
  return s;
}

}  // namespace ui
