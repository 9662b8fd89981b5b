/*
 * Builds the shared settings row: a clear cell as wide as the screen with its background picture,
 * then the icon, the title and the detail added as content subviews, all sized for the given
 * height.
 */
#include "account/BaseSettingCell.h"

#include "platform/ui/images/ImageView.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

BaseSettingCell::BaseSettingCell(double height)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  const double width = ui::Screen::main().bounds().width();
  // The frame is set explicitly so that the background picture matches the requested height, for
  // example 70 for the avatar row.
  setFrame({0, 0, width, height});
  setBackgroundColor(ui::Color::clear());
  auto background = std::make_shared<ui::ImageView>(ui::Rect(0, 0, width, height));
  background->setImage(ui::Image::named(kBackground));
  setBackgroundView(background);

  imgView_ = std::make_shared<ZoomImageView>(ui::Rect(7, 7, 30, 30));
  contentView()->addSubview(imgView_);
  txLabel_ = std::make_shared<ui::Label>(ui::Rect(42, 11, 80, 20));
  txLabel_->setFont(ui::Font::boldSystem(15));
  txLabel_->setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(txLabel_);
  // The detail runs from x 142 to 25 points short of the right edge: on a 375-point screen it is
  // 375 − 167 = 208 points wide.
  dtLabel_ = std::make_shared<ui::Label>(ui::Rect(142, 11, width - 167, 20));
  dtLabel_->setFont(ui::Font::boldSystem(13));
  dtLabel_->setTextColor(ui::Color::gray());
  dtLabel_->setTextAlignment(ui::TextAlignment::Right);
  dtLabel_->setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(dtLabel_);
}

}  // namespace haldren
