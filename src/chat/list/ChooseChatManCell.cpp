/*
 * Sets up the picker row in a 60-point cell: a round 40-point avatar, the name, and a 20-point
 * check box at the right edge.
 */
#include "chat/list/ChooseChatManCell.h"

#include "platform/ui/views/Screen.h"

namespace haldren {

ChooseChatManCell::ChooseChatManCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double width = ui::Screen::main().bounds().width();
  setFrame({0, 0, width, 60});
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  headImg_ = std::make_shared<ui::ImageView>(ui::Rect(15, 10, 40, 40));
  headImg_->setCornerRadius(20);
  headImg_->setClipsToBounds(true);
  // On a 375-point screen the name runs from x 70 to 315, and the box sits at 335–355, so a long
  // name stops 20 points short of the box.
  nameLabel_ = std::make_shared<ui::Label>(ui::Rect(70, 15, width - 130, 30));
  selectButton_ =
      std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(width - 40, 20, 20, 20));
  selectButton_->setCornerRadius(2.5);
  selectButton_->setBorderWidth(1.5);
  selectButton_->setBorderColor(ui::Color::lightGray());
  // In the normal state the box shows only its gray border; the tick image appears only when the
  // button is selected.
  selectButton_->setBackgroundImage(nullptr, ui::ControlState::Normal);
  selectButton_->setBackgroundImage(ui::Image::named("按钮对勾.png"), ui::ControlState::Selected);
  // It shows the tick; the row takes the touch.
  selectButton_->setUserInteractionEnabled(false);
  contentView()->addSubview(headImg_);
  contentView()->addSubview(nameLabel_);
  contentView()->addSubview(selectButton_);
}

}  // namespace haldren
