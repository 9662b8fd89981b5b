/*
 * Declares the scrolling, editable text view and its delegate, which extends the scroll-view
 * delegate so one object gets both kinds of callback. The plain text is the source of truth, and
 * an optional attributed copy is used only for measuring. The selection is kept in UTF-16 units.
 * The focus methods and the edit methods share the editing flag: typing needs editing to be on,
 * while replace needs only the editable flag.
 */
#pragma once
// A multi-line, scrolling text view. Typing goes through the delegate like
// a text field's (shouldChangeText for the range, then did-change); a return
// key inserts "\n" through the same question. The content size follows the
// text: the text container is inset 8 points at the top and bottom and the
// lines are padded 5 points on each side, measured with ui::TextMeasurer.
#include <optional>
#include <string>

#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/text/TextInput.h"

namespace ui {

class TextView;

// ScrollViewDelegate is inherited virtually, so a class that also derives from another
// ScrollViewDelegate subclass holds a single base.
class TextViewDelegate : public virtual ScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual bool textViewShouldEndEditing(TextView&) { return true; }
  virtual void textViewDidEndEditing(TextView&) {}
  // Returning false vetoes the edit; the range has already been clamped to the text.
  virtual bool shouldChangeText(TextView&, TextRange /*range*/, const std::string& /*text*/) {
    return true;
  }
  virtual void textViewDidChange(TextView&) {}
  // Sent only by setSelectedRange. A caret moved by an edit does not trigger it.
  virtual void textViewDidChangeSelection(TextView&) {}
};

class TextView : public ScrollView {
 public:
  TextView();
  explicit TextView(const Rect& frame);

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const std::optional<AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(const AttributedString& t);
  const Font& font() const { return font_; }
  void setFont(const Font& f);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& c) { textColor_ = c; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a) { alignment_ = a; }
  bool isEditable() const { return editable_; }
  // Clearing this flag does not end an editing session already under way, and insertText checks
  // only the editing flag.
  void setEditable(bool e) { editable_ = e; }
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool s) { selectable_ = s; }
  const EdgeInsets& textContainerInset() const { return containerInset_; }
  void setTextContainerInset(const EdgeInsets& e);
  double lineFragmentPadding() const { return padding_; }
  void setLineFragmentPadding(double p);

  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType k) { keyboardType_ = k; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType r) { returnKeyType_ = r; }
  bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
  void setEnablesReturnKeyAutomatically(bool e) { enablesReturnKeyAutomatically_ = e; }
  AutocorrectionType autocorrectionType() const { return autocorrect_; }
  void setAutocorrectionType(AutocorrectionType a) { autocorrect_ = a; }
  const ViewPtr& inputView() const { return inputView_; }
  void setInputView(ViewPtr v) { inputView_ = std::move(v); }
  const ViewPtr& inputAccessoryView() const { return inputAccessoryView_; }
  void setInputAccessoryView(ViewPtr v) { inputAccessoryView_ = std::move(v); }

  // The delegate is the scroll delegate too.
  Weak<TextViewDelegate> textDelegate() const { return textDelegate_; }
  // This also calls ScrollView::setDelegate with the same object.
  void setDelegate(Weak<TextViewDelegate> d);

  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange r);
  // Scrolls, without animation, so that the line holding the range's end is visible.
  void scrollRangeToVisible(TextRange r);
  bool isEditing() const { return editing_; }

  bool canBecomeFirstResponder() const override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void forceResignFirstResponder() override;

  bool insertText(const std::string& text);
  bool deleteBackward();
  bool replace(TextRange range, const std::string& text);
  // Return is just an inserted "\n", so the delegate can veto it through shouldChangeText.
  bool pressReturn() { return insertText("\n"); }

  // Height the text needs at the current width, container insets included.
  Size sizeThatFits(Size size) const override;
  // This is the plain text, even when attributed text is set.
  std::string displayText() const override { return text_; }
  std::string dumpDetails() const override;

 protected:
  void boundsSizeChanged(Size oldSize) override;
  void touchesEnded(const std::vector<Touch>& touches) override;

 private:
  // The single path for every edit: veto check, text update, caret move, resize, then did-change
  // and the notification.
  bool change(TextRange range, const std::string& text);
  void updateContentSize();

  std::string text_;
  // Set only by setAttributedText and reset by setText or any edit. While it is present,
  // sizeThatFits measures it instead of text_.
  std::optional<AttributedString> attributed_;
  Font font_ = Font::system(12);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  bool editable_ = true, selectable_ = true;
  EdgeInsets containerInset_{8, 0, 8, 0};
  // The padding is applied on both sides, so the wrap width loses 2 × padding_.
  double padding_ = 5;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  bool enablesReturnKeyAutomatically_ = false;
  AutocorrectionType autocorrect_ = AutocorrectionType::Default;
  ViewPtr inputView_, inputAccessoryView_;
  Weak<TextViewDelegate> textDelegate_;
  // Kept in UTF-16 units and clamped to the text length by setSelectedRange.
  TextRange selection_;
  // True between a successful becomeFirstResponder and forceResignFirstResponder; typing needs it.
  bool editing_ = false;
};

}  // namespace ui
