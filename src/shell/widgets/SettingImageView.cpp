/*
 * Builds one form row on an image view. build forces the row height, sets the row picture and adds
 * a caption label, a text field after it and a right label, each only when asked for. The row is
 * its own field's delegate, so the return key dismisses the keyboard.
 */
#include "shell/widgets/SettingImageView.h"

#include "platform/ui/views/Screen.h"

namespace haldren {

SettingImageView::SettingImageView(const ui::Rect& frame,
                                   const std::optional<std::string>& leftText,
                                   const std::optional<std::string>& rightText, bool withTextField,
                                   unsigned labelWidth)
    : ui::ImageView(frame) {
  build(leftText, rightText, withTextField, labelWidth);
}

void SettingImageView::build(const std::optional<std::string>& leftText,
                             const std::optional<std::string>& rightText, bool withTextField,
                             unsigned labelWidth) {
  ui::Rect f = frame();
  // Only the height is overridden; the origin and width of the given frame are kept.
  f.size.height = kRowHeight;
  setFrame(f);
  setUserInteractionEnabled(true);
  setImage(ui::Image::named("u6_bank.png"));

  if (leftText) {
    leftLabel_ = std::make_shared<ui::Label>(ui::Rect(10, 0, labelWidth, kRowHeight));
    leftLabel_->setText(*leftText);
    addSubview(leftLabel_);
  }
  if (withTextField) {
    const double screenWidth = ui::Screen::main().bounds().width();
    const double captionWidth = leftLabel_ ? leftLabel_->frame().width() : 0;
    // With an 80-point caption the field starts at 10 + 80 + 10 = 100 and, on a 375-point screen,
    // is 375 - 80 - 30 = 265 wide; with no caption it starts at 10 and is 345 wide.
    const double x = leftLabel_ ? leftLabel_->frame().maxX() + 10 : 10;
    textField_ = std::make_shared<ui::TextField>(
        ui::Rect(x, 0, screenWidth - captionWidth - 30, kRowHeight));
    textField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    textField_->setDelegate(ui::Weak<ui::TextFieldDelegate>(this));
    addSubview(textField_);
  }
  if (rightText) {
    rightLabel_ = std::make_shared<ui::Label>(ui::Rect());
    rightLabel_->setText(*rightText);
    addSubview(rightLabel_);
  }
}

bool SettingImageView::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

}  // namespace haldren
