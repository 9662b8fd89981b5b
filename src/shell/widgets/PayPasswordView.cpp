/*
 * Builds a modal payment-password pop-up over the whole screen and collects kDigits digits through
 * a hidden number-pad field. shouldChangeCharacters filters each edit of the field to digits and
 * caps its length. textChanged mirrors the typed count as dots in the box labels beneath the
 * field. Once the count reaches kDigits, textChanged hands a copy of the digits to the completion,
 * wipes that copy and calls close. close clears the field and boxes, resets finishing_ and
 * detaches the pop-up. The pop-up must be owned by a std::shared_ptr before show or either close
 * path runs, since they call shared_from_this.
 */
#include "shell/widgets/PayPasswordView.h"

#include <cstdio>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"

namespace haldren {

namespace {
constexpr double kPanelInset = 20;
constexpr double kPanelTop = 90;
constexpr double kPanelHeight = 200;
constexpr double kBoxSide = 40;
constexpr const char* kDot = "●";

}  // namespace

PayPasswordView::PayPasswordView() : ui::View(ui::Screen::main().bounds()) {
  const double width = bounds().width();
  setBackgroundColor(ui::Color::black().withAlpha(0.4));

  const double panelWidth = width - 2 * kPanelInset;
  // The panel is inset 20 points from each side and starts 90 points from the top, so on a
  // 375-point-wide screen it is 335 wide.
  panel_ = std::make_shared<ui::View>(ui::Rect(kPanelInset, kPanelTop, panelWidth, kPanelHeight));
  panel_->setBackgroundColor(ui::Color::whiteColor());
  panel_->setCornerRadius(5);
  addSubview(panel_);

  closeButton_ = std::make_shared<ui::Button>(ui::Rect(0, 0, 44, 44));
  closeButton_->setTitle(kCloseTitle);
  closeButton_->setTitleColor(ui::Color::darkGray());
  closeButton_->addTarget(this, &PayPasswordView::closeTapped, ui::ControlEvent::TouchUpInside);
  panel_->addSubview(closeButton_);

  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(44, 0, panelWidth - 88, 44));
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setFont(ui::Font::system(17));
  panel_->addSubview(titleLabel_);

  auto line = std::make_shared<ui::View>(ui::Rect(0, 44, panelWidth, 0.5));
  line->setBackgroundColor(ui::Color::lightGray());
  panel_->addSubview(line);

  detailLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 54, panelWidth, 20));
  detailLabel_->setTextAlignment(ui::TextAlignment::Center);
  detailLabel_->setFont(ui::Font::system(15));
  detailLabel_->setTextColor(ui::Color::darkGray());
  panel_->addSubview(detailLabel_);

  amountLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 76, panelWidth, 44));
  amountLabel_->setTextAlignment(ui::TextAlignment::Center);
  amountLabel_->setFont(ui::Font::system(30));
  panel_->addSubview(amountLabel_);
  setAmount(0);

  // Centres the row of boxes in the panel: with a 335-point panel, 6 boxes of 40 take 240 points
  // and start at (335 - 240) / 2 = 47.5.
  const double boxesX = (panelWidth - kDigits * kBoxSide) / 2;
  const double boxesY = 136;
  for (int i = 0; i < kDigits; ++i) {
    auto box =
        std::make_shared<ui::Label>(ui::Rect(boxesX + i * kBoxSide, boxesY, kBoxSide, kBoxSide));
    box->setTextAlignment(ui::TextAlignment::Center);
    box->setBorderWidth(0.5);
    box->setBorderColor(ui::Color::lightGray());
    panel_->addSubview(box);
    boxes_[static_cast<size_t>(i)] = box;
  }

  // The field lies over the boxes and shows nothing itself: the boxes show
  // the dots.
  field_ = std::make_shared<ui::TextField>(ui::Rect(boxesX, boxesY, kDigits * kBoxSide, kBoxSide));
  field_->setPlaceholder(kFieldPlaceholder);
  field_->setPlaceholderColor(ui::Color::clear());
  field_->setTextColor(ui::Color::clear());
  field_->setBackgroundColor(ui::Color::clear());
  field_->setKeyboardType(ui::KeyboardType::NumberPad);
  field_->setSecureTextEntry(true);
  field_->setDelegate(this);
  field_->addTarget(this, &PayPasswordView::textChanged, ui::ControlEvent::EditingChanged);
  panel_->addSubview(field_);
}

void PayPasswordView::setTitle(const std::string& title) {
  titleLabel_->setText(title);
}

void PayPasswordView::setDetail(const std::string& detail) {
  detailLabel_->setText(detail);
}

void PayPasswordView::setAmount(double amount) {
  amount_ = amount;
  char text[64];
  std::snprintf(text, sizeof text, "￥%.2f  ", amount);
  amountLabel_->setText(text);
}

void PayPasswordView::show(const ui::ViewPtr& host) {
  ui::ViewPtr target = host;
  // A null host falls back to the key window; with neither, the pop-up is not added and the
  // keyboard is not raised.
  if (!target) target = ui::Application::shared().keyWindow();
  if (!target) return;
  setFrame(target->bounds());
  target->addSubview(std::static_pointer_cast<ui::View>(shared_from_this()));
  field_->becomeFirstResponder();
}

int PayPasswordView::typedCount() const {
  return static_cast<int>(ui::utf16Length(field_->text()));
}

bool PayPasswordView::shouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                             const std::string& replacement) {
  // While a full code is being handed on, every further edit is refused.
  if (finishing_) return false;
  if (!replacement.empty() && !sys::isDigits(replacement)) return false;
  const std::size_t length = ui::utf16Length(field.text());
  // The length after the edit is the current UTF-16 length, minus the replaced span, plus the
  // replacement. replacement.size() counts bytes, which matches characters only because the check
  // above lets digits alone through. With 5 typed, inserting "7" gives 6 and is allowed, pasting
  // "12" gives 7 and is refused, and a backspace over one digit gives 4. min stops a range longer
  // than the text from wrapping the unsigned subtraction.
  const std::size_t after = length - std::min(range.length, length) + replacement.size();
  return after <= static_cast<std::size_t>(kDigits);
}

void PayPasswordView::textChanged() {
  const int count = typedCount();
  for (int i = 0; i < kDigits; ++i) boxes_[static_cast<size_t>(i)]->setText(i < count ? kDot : "");
  if (count < kDigits || finishing_) return;
  finishing_ = true;
  // Alive until the completion and the close are through, even when the
  // completion drops the last reference to the pop-up.
  auto self = shared_from_this();
  std::string digits = field_->text();
  // The completion is copied first, so it keeps running even if it replaces completion_ through
  // setCompletion.
  auto completion = completion_;
  if (completion) completion(digits);
  std::fill(digits.begin(), digits.end(), '\0');
  close();
}

void PayPasswordView::closeTapped() {
  auto self = shared_from_this();
  close();
}

void PayPasswordView::close() {
  if (field_->isFirstResponder()) field_->forceResignFirstResponder();
  field_->setText("");
  for (auto& box : boxes_) box->setText("");
  finishing_ = false;
  if (superviewRaw()) {
    auto self = shared_from_this();
    removeFromSuperview();
    sys::RunLoop::main().releaseLater(self);
  }
}

}  // namespace haldren
