#pragma once
// A one-line text field. Typing goes through the delegate as a keyboard
// would: each key asks shouldChangeCharacters for the replaced range (UTF-16
// units, see Text.h); an accepted change updates the text, sends the
// editing-changed event and posts the text-did-change notification. Setting
// the text in code asks no one and sends nothing.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/Control.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/text/TextInput.h"

namespace ui {

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  virtual bool shouldChangeCharacters(TextField&, TextRange /*range*/,
                                      const std::string& /*replacement*/) {
    return true;
  }
  virtual bool textFieldShouldClear(TextField&) { return true; }
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

class TextField : public Control {
 public:
  TextField();
  explicit TextField(const Rect& frame);

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& p) { placeholder_ = p; }
  const std::optional<Color>& placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(std::optional<Color> c) { placeholderColor_ = std::move(c); }
  const std::optional<AttributedString>& attributedPlaceholder() const { return attrPlaceholder_; }
  void setAttributedPlaceholder(const AttributedString& p);
  const Font& font() const { return font_; }
  void setFont(const Font& f) { font_ = f; }
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& c) { textColor_ = c; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a) { alignment_ = a; }
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle s) { borderStyle_ = s; }
  const ImagePtr& background() const { return background_; }
  void setBackground(ImagePtr image) { background_ = std::move(image); }

  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool s) { secure_ = s; }
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType k) { keyboardType_ = k; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType r) { returnKeyType_ = r; }
  AutocapitalizationType autocapitalizationType() const { return autocap_; }
  void setAutocapitalizationType(AutocapitalizationType a) { autocap_ = a; }
  AutocorrectionType autocorrectionType() const { return autocorrect_; }
  void setAutocorrectionType(AutocorrectionType a) { autocorrect_ = a; }
  KeyboardAppearance keyboardAppearance() const { return keyboardAppearance_; }
  void setKeyboardAppearance(KeyboardAppearance a) { keyboardAppearance_ = a; }
  bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
  void setEnablesReturnKeyAutomatically(bool e) { enablesReturnKeyAutomatically_ = e; }
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode m) { clearButtonMode_ = m; }
  bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
  void setClearsOnBeginEditing(bool c) { clearsOnBeginEditing_ = c; }
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool a) { adjustsFontSize_ = a; }
  double minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(double s) { minimumFontSize_ = s; }

  const ViewPtr& leftView() const { return leftView_; }
  void setLeftView(ViewPtr v);
  TextFieldViewMode leftViewMode() const { return leftViewMode_; }
  void setLeftViewMode(TextFieldViewMode m) { leftViewMode_ = m; }
  const ViewPtr& rightView() const { return rightView_; }
  void setRightView(ViewPtr v);
  TextFieldViewMode rightViewMode() const { return rightViewMode_; }
  void setRightViewMode(TextFieldViewMode m) { rightViewMode_ = m; }
  // Replacements of the keyboard and the bar above it (kept; shown to the
  // driver as views).
  const ViewPtr& inputView() const { return inputView_; }
  void setInputView(ViewPtr v) { inputView_ = std::move(v); }
  const ViewPtr& inputAccessoryView() const { return inputAccessoryView_; }
  void setInputAccessoryView(ViewPtr v) { inputAccessoryView_ = std::move(v); }

  Weak<TextFieldDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<TextFieldDelegate> d) { delegate_ = std::move(d); }

  bool isEditing() const { return editing_; }
  // The caret or selection, in UTF-16 units (at the end after typing).
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange r);

  // First responder: asks the delegate, resigns the current one, shows the
  // keyboard, then editing-did-begin and the delegate's did-begin.
  bool canBecomeFirstResponder() const override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void forceResignFirstResponder() override;

  // Keyboard input (the field must be editing). Each returns whether the
  // delegate let the change through.
  bool insertText(const std::string& text);  // one key, or a paste
  bool deleteBackward();
  bool replace(TextRange range, const std::string& text);
  // Return key: asks textFieldShouldReturn, then sends
  // editing-did-end-on-exit. Returns the delegate's answer.
  bool pressReturn();
  // The clear button: asks textFieldShouldClear, then empties the text.
  bool pressClear();

  Size sizeThatFits(Size size) const override;
  std::string displayText() const override;  // the text, secure text as bullets
  std::string dumpDetails() const override;

 protected:
  void touchDidEnd(bool inside) override;

 private:
  std::string text_;
  std::string placeholder_;
  std::optional<Color> placeholderColor_;
  std::optional<AttributedString> attrPlaceholder_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  ImagePtr background_;
  bool secure_ = false;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  AutocapitalizationType autocap_ = AutocapitalizationType::Sentences;
  AutocorrectionType autocorrect_ = AutocorrectionType::Default;
  KeyboardAppearance keyboardAppearance_ = KeyboardAppearance::Default;
  bool enablesReturnKeyAutomatically_ = false;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  bool clearsOnBeginEditing_ = false;
  bool adjustsFontSize_ = false;
  double minimumFontSize_ = 0;
  ViewPtr leftView_, rightView_, inputView_, inputAccessoryView_;
  TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never;
  TextFieldViewMode rightViewMode_ = TextFieldViewMode::Never;
  Weak<TextFieldDelegate> delegate_;
  bool editing_ = false;
  TextRange selection_;
};

}  // namespace ui
