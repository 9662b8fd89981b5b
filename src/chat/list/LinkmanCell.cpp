/*
 * Builds the recent-contact row in a 60-point cell. A round 46-point avatar sits at the left, with
 * the title and time side by side on top and the message summary below.
 */
#include "chat/list/LinkmanCell.h"

#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

LinkmanCell::LinkmanCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double width = ui::Screen::main().bounds().width();
  setFrame({0, 0, width, 60});
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  headImg_ = std::make_shared<ui::ImageView>(ui::Rect(10, 7, 46, 46));
  headImg_->setCornerRadius(23);
  headImg_->setClipsToBounds(true);
  // On a 375-point screen the title spans x 66–275, and the right-aligned time fills 275–365. The
  // summary takes the full 66–365 below them.
  nameLabel_ = std::make_shared<ui::Label>(ui::Rect(66, 8, width - 166, 22));
  nameLabel_->setFont(ui::Font::system(16));
  timeLabel_ = std::make_shared<ui::Label>(ui::Rect(width - 100, 8, 90, 20));
  timeLabel_->setFont(ui::Font::system(12));
  timeLabel_->setTextAlignment(ui::TextAlignment::Right);
  timeLabel_->setTextColor(ui::Color::gray());
  tipLabel_ = std::make_shared<ui::Label>(ui::Rect(66, 34, width - 76, 20));
  tipLabel_->setFont(ui::Font::system(14));
  tipLabel_->setTextColor(ui::Color::rgb255(128, 128, 128));
  for (const ui::ViewPtr& view : {ui::ViewPtr(headImg_), ui::ViewPtr(nameLabel_),
                                  ui::ViewPtr(timeLabel_), ui::ViewPtr(tipLabel_)}) {
    contentView()->addSubview(view);
  }
}

void LinkmanCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // This runs on every layout pass, so any image put into headImg elsewhere is replaced by the
  // default at the next layout.
  ui::ImageLoader::shared().setImage(*headImg_, "", kDefaultAvatar);
}

}  // namespace haldren
