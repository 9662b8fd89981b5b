/*
 * Builds a 60-point, screen-wide row with a 40-point avatar, a name label and a follow button 68
 * points from the right edge. `layoutSubviews` hides that button on every pass, so a reused cell
 * never shows it.
 */
#include "circle/MyAttentionCell.h"

#include "platform/ui/views/Screen.h"

namespace haldren {

MyAttentionCell::MyAttentionCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  const double width = ui::Screen::main().bounds().width();
  setFrame({0, 0, width, kHeight});
  userPhoto_ = std::make_shared<ZoomImageView>(ui::Rect(10, 10, 40, 40));
  userNameLabel_ = std::make_shared<ui::Label>(ui::Rect(70, 15, 200, 30));
  attentionButton_ = std::make_shared<ui::Button>(ui::Rect(width - 68, 14, 50, 30));
  contentView()->addSubview(userPhoto_);
  contentView()->addSubview(userNameLabel_);
  contentView()->addSubview(attentionButton_);
}

void MyAttentionCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  attentionButton_->setHidden(true);
}

}  // namespace haldren
