#include "account/BaseSettingCell.h"

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"

namespace haldren {

BaseSettingCell::BaseSettingCell(ui::TableViewCellStyle style, const std::string& identifier)
    : ui::TableViewCell(style, identifier) {
  buildSubviews();
}

void BaseSettingCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  if (!imgView_) buildSubviews();
}

void BaseSettingCell::buildSubviews() {
  const double W = ui::Screen::main().bounds().width();
  imgView_ = std::make_shared<ZoomImageView>(ui::Rect(7, 7, 30, 30));
  contentView()->addSubview(imgView_);

  txLabel_ = std::make_shared<ui::Label>(ui::Rect(7 + 30 + 5, 11, 80, 20));
  txLabel_->setFont(ui::Font::boldSystem(15));
  txLabel_->setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(txLabel_);

  dtLabel_ = std::make_shared<ui::Label>(ui::Rect(txLabel_->frame().maxX() + 20, 11, W - 167, 20));
  dtLabel_->setFont(ui::Font::boldSystem(13));
  dtLabel_->setTextColor(ui::Color::gray());
  dtLabel_->setTextAlignment(ui::TextAlignment::Right);
  dtLabel_->setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(dtLabel_);
}

void BaseSettingCell::setIconZooms(bool zooms) {
  imgView_->setUserInteractionEnabled(zooms);
  if (imgView_->tapGesture()) imgView_->tapGesture()->setEnabled(zooms);
}

}  // namespace haldren
