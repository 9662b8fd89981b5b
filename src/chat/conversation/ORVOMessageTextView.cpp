/*
 * Implements the input bar's text field and its helpers. The view observes its own text-change
 * notification to redraw, so drawRect can lay the placeholder over an empty field. The length rule
 * (maxCharactersPerLine) serves both to shorten the placeholder and to count lines. A long press
 * opens a one-item menu whose action is paste: text goes in as if typed, and otherwise a picture
 * goes to the shared image confirmation tagged with pasteTarget_.
 */
#include "chat/conversation/ORVOMessageTextView.h"

#include <algorithm>

#include "chat/conversation/ORVOAlertToSendImage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/text/MenuController.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/views/GraphicsContext.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

namespace {

// Only the six ASCII white-space bytes count, so no byte of a multi-byte UTF-8 character ever
// matches and trimming cannot cut one apart.
bool isWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// For example, "a\nb\n" has two breaks, which gives 3 pieces and a result of 4.
std::size_t MessageInputView::numberOfLines(const std::string& text) {
  const std::size_t pieces =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  return pieces + 1;
}

// The two ends move inward until they meet, so a text made only of white space gives an empty
// string.
std::string MessageInputView::stringByTrimingWhitespace(const std::string& text) {
  std::size_t from = 0, to = text.size();
  while (from < to && isWhitespace(text[from])) ++from;
  while (to > from && isWhitespace(text[to - 1])) --to;
  return text.substr(from, to - from);
}

// Any model name that does not start with "iPad" counts as a phone.
bool isPhoneIdiom() {
  return !ui::Device::current().model().starts_with("iPad");
}

ORVOMessageTextView::ORVOMessageTextView() : ORVOMessageTextView(ui::Rect()) {}

ORVOMessageTextView::ORVOMessageTextView(const ui::Rect& frame) : ui::TextView(frame) {
  setup();
}

// Unregisters from the notification center so no change notification reaches a destroyed view.
ORVOMessageTextView::~ORVOMessageTextView() {
  sys::NotificationCenter::standard().removeObserver(this);
}

void ORVOMessageTextView::setup() {
  // Every change of the text redraws, so the placeholder shows and hides
  // with it.
  ui::Weak<ORVOMessageTextView> weak(this);
  // The check on the sender keeps other text views' edits from redrawing this one.
  sys::NotificationCenter::standard().addObserver(this, ui::kTextViewTextDidChangeNotification,
                                                  [weak](const sys::Notification& note) {
                                                    auto* self = weak.get();
                                                    if (self && note.sender == self)
                                                      self->setNeedsDisplay();
                                                  });
  placeHolderTextColor_ = ui::Color::lightGray();
  setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  setScrollIndicatorInsets({10, 0, 10, 8});
  // The base setters are called directly here and for the font and alignment below. This bypasses
  // this class's overrides, so the font applies at once instead of on a later loop turn.
  ui::TextView::setContentInset({0, 0, 0, 0});
  setScrollEnabled(true);
  setScrollsToTop(false);
  setUserInteractionEnabled(true);
  ui::TextView::setFont(ui::Font::system(16));
  setTextColor(ui::Color::black());
  setBackgroundColor(ui::Color::whiteColor());
  ui::TextView::setTextAlignment(ui::TextAlignment::Left);
  setCornerRadius(6);
  setClipsToBounds(true);
  // Acting only on Began opens the menu once per press rather than on every later state of the
  // gesture.
  auto press = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& g) {
    if (g.state() != ui::GestureState::Began) return;
    if (auto* self = weak.get()) self->showEditMenu();
  });
  addGestureRecognizer(press);
}

void ORVOMessageTextView::setPlaceHolder(const std::optional<std::string>& placeHolder) {
  // The unshortened argument is compared with the stored value, and two empty optionals compare
  // equal, so clearing twice does nothing.
  if (placeHolder == placeHolder_) return;
  std::optional<std::string> stored = placeHolder;
  const std::size_t max = maxCharactersPerLine();
  // On a phone the maximum is 33. A 40-unit placeholder keeps its first 25 units, trimmed, plus
  // "...", so it stays under the limit.
  if (stored && ui::utf16Length(*stored) > max) {
    stored =
        MessageInputView::stringByTrimingWhitespace(ui::substring(*stored, {0, max - 8})) + "...";
  }
  placeHolder_ = std::move(stored);
  setNeedsDisplay();
}

void ORVOMessageTextView::setPlaceHolderTextColor(const ui::Color& color) {
  if (color == placeHolderTextColor_) return;
  placeHolderTextColor_ = color;
  setNeedsDisplay();
}

bool ORVOMessageTextView::showsPlaceHolder() const {
  return text().empty() && placeHolder_.has_value();
}

void ORVOMessageTextView::setText(const std::string& text) {
  ui::TextView::setText(text);
  setNeedsDisplay();
}

void ORVOMessageTextView::setAttributedText(const ui::AttributedString& text) {
  ui::TextView::setAttributedText(text);
  setNeedsDisplay();
}

void ORVOMessageTextView::setFont(const ui::Font& font) {
  ui::Weak<ORVOMessageTextView> weak(this);
  // The weak handle skips the change if the view is gone before the posted task runs.
  sys::RunLoop::main().post([weak, font] {
    auto* self = weak.get();
    if (!self) return;
    self->ui::TextView::setFont(font);
    self->setNeedsDisplay();
  });
}

void ORVOMessageTextView::setTextAlignment(ui::TextAlignment alignment) {
  ui::TextView::setTextAlignment(alignment);
  setNeedsDisplay();
}

void ORVOMessageTextView::setContentInset(const ui::EdgeInsets& inset) {
  ui::TextView::setContentInset(inset);
  setNeedsDisplay();
}

std::size_t ORVOMessageTextView::maxCharactersPerLine() {
  return isPhoneIdiom() ? 33 : 109;
}

// On a phone, 70 characters give 70 / 33 = 2 plus 1, which is 3 lines, while exactly 33 characters
// already give 2.
std::size_t ORVOMessageTextView::numberOfLinesForMessage(const std::string& text) {
  return ui::utf16Length(text) / maxCharactersPerLine() + 1;
}

std::size_t ORVOMessageTextView::numberOfLinesOfText() const {
  return numberOfLinesForMessage(text());
}

bool ORVOMessageTextView::canPerformAction(const std::string& action) const {
  // Every other action, such as copy or select, is refused, so the menu shows paste alone.
  return action == kPasteAction;
}

void ORVOMessageTextView::showEditMenu() {
  // A field that is not editing must first become first responder; if it refuses, no menu appears.
  if (!isEditing() && !becomeFirstResponder()) return;
  auto& menu = ui::MenuController::shared();
  ui::Weak<ORVOMessageTextView> weak(this);
  menu.setMenuItems({{kPasteTitle, [weak] {
                        if (auto* self = weak.get()) self->paste();
                      }}});
  menu.setTargetRect(bounds(), std::static_pointer_cast<ui::View>(shared_from_this()));
  menu.setMenuVisible(true, true);
}

// When the pasteboard holds both, text wins and the picture is ignored.
void ORVOMessageTextView::paste() {
  auto& board = ui::Pasteboard::general();
  if (board.hasStrings()) {
    // As typed: the delegate decides (a lone line break is the send key).
    const std::string text = board.string().value_or(std::string());
    if (isEditing()) {
      insertText(text);
    } else {
      // Outside editing, the pasted text replaces the current selection instead of going through
      // insertText.
      replace(selectedRange(), text);
    }
    return;
  }
  if (board.hasImages())
    ORVOAlertToSendImage::shareInstance().showInViewWith(board.image(), pasteTarget_);
}

void ORVOMessageTextView::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
  ui::TextView::drawRect(context, rect);
  // The base class draws the text first, so the placeholder is painted only over an empty field.
  if (!showsPlaceHolder()) return;
  context.drawText({*placeHolder_, ui::Rect(10, 7, rect.width(), rect.height()), font(),
                    placeHolderTextColor_, ui::LineBreakMode::TruncateTail, textAlignment()});
}

std::string ORVOMessageTextView::dumpDetails() const {
  std::string details = ui::TextView::dumpDetails();
  if (showsPlaceHolder()) details += " placeholder=\"" + *placeHolder_ + "\"";
  return details;
}

}  // namespace haldren
