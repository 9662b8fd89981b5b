#pragma once
// The text field of the chat's input bar: a multi-line text view that shows a
// placeholder while empty, counts its lines for the bar's growth rule, offers
// only paste in its edit menu, and turns a pasted picture into the
// pasted-image confirmation instead of inserting it.
//
// A long press shows the edit menu with its one item, "粘贴". A pasted text
// goes in through the delegate like typed keys (so a lone line break is the
// send key); a picture goes to the confirmation, tagged with `pasteTarget`,
// so only the screen that owns this field sends it.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/ui/text/TextView.h"
#include "platform/ui/views/Color.h"

namespace haldren {

// Text operations of the input field.
namespace MessageInputView {
// The pieces of `text` between its line breaks, plus one: "" and "ab" count
// 2, "a\nb" 3 (the bar's growth rule is built on these counts).
std::size_t numberOfLines(const std::string& text);
// `text` without white space and line breaks at both ends.
std::string stringByTrimingWhitespace(const std::string& text);
}  // namespace MessageInputView

class ORVOMessageTextView : public ui::TextView {
 public:
  static constexpr const char* kPasteTitle = "粘贴";
  static constexpr const char* kPasteAction = "paste";

  ORVOMessageTextView();
  explicit ORVOMessageTextView(const ui::Rect& frame);
  ~ORVOMessageTextView() override;

  // The reference look: 16-point system font, black on white, rounded
  // corners, light grey placeholder; the view redraws when its text changes.
  void setup();

  const std::optional<std::string>& placeHolder() const { return placeHolder_; }
  // Stores the text (shortened past maxCharactersPerLine) and redraws; the
  // same text again changes nothing.
  void setPlaceHolder(const std::optional<std::string>& placeHolder);
  const ui::Color& placeHolderTextColor() const { return placeHolderTextColor_; }
  void setPlaceHolderTextColor(const ui::Color& color);
  // Whether a draw now shows the placeholder (empty text, placeholder set).
  bool showsPlaceHolder() const;

  void setText(const std::string& text);
  void setAttributedText(const ui::AttributedString& text);
  // Takes effect on the next turn of the main loop, after the caller (a
  // layout pass) has finished.
  void setFont(const ui::Font& font);
  void setTextAlignment(ui::TextAlignment alignment);
  void setContentInset(const ui::EdgeInsets& inset);

  // 33 characters on a phone, 109 on any other device.
  static std::size_t maxCharactersPerLine();
  // Lines by length alone: characters / maxCharactersPerLine + 1.
  static std::size_t numberOfLinesForMessage(const std::string& text);
  std::size_t numberOfLinesOfText() const;

  // The edit menu offers paste only.
  bool canPerformAction(const std::string& action) const;
  // A text on the pasteboard goes in as typed; else a picture opens the
  // confirmation; an empty pasteboard does nothing.
  void paste();
  void showEditMenu();

  const std::string& pasteTarget() const { return pasteTarget_; }
  void setPasteTarget(std::string target) { pasteTarget_ = std::move(target); }

  // While empty, the placeholder at (10, 7) in the view's font, its tail
  // truncated.
  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;
  std::string dumpDetails() const override;

 private:
  std::optional<std::string> placeHolder_;
  ui::Color placeHolderTextColor_ = ui::Color::lightGray();
  std::string pasteTarget_;
};

// Whether the device is a phone (not a tablet): the input limits depend on it.
bool isPhoneIdiom();

}  // namespace haldren
