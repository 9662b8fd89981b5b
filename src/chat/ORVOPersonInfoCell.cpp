/*
 * Builds the whole row once, in the constructor. Every subview is made and placed against the main
 * screen's width, not the table's, so the row spans the device's full width. The icon and title
 * sit on the left, the value fills the middle and the arrow sits at the right edge.
 */
#include "chat/ORVOPersonInfoCell.h"

#include "platform/ui/Screen.h"

namespace haldren {

ORVOPersonInfoCell::ORVOPersonInfoCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double width = ui::Screen::main().bounds().width();
  setFrame({0, 0, width, kHeight});
  titleImgView_ = std::make_shared<ui::ImageView>(ui::Rect(15, 18, 21, 21));
  infoTitleLabel_ = std::make_shared<ui::Label>(ui::Rect(46, 13, 90, 31));
  // The value runs from x 136 to 40 points short of the right edge. On a 375-point screen that is
  // 136 to 335, 199 wide, leaving room for the arrow at 345.
  personInfoConten_ = std::make_shared<ui::Label>(ui::Rect(136, 13, width - 176, 31));
  personInfoConten_->setTextAlignment(ui::TextAlignment::Right);
  personInfoConten_->setTextColor(ui::Color::gray());
  // Zero lines lets a long value wrap, but only inside the fixed 31-point height.
  personInfoConten_->setNumberOfLines(0);
  arrowImg_ = std::make_shared<ui::ImageView>(ui::Rect(width - 30, 21, 8, 14));
  arrowImg_->setImage(ui::Image::named("arrow_right.png"));
  // A half-point separator on the bottom edge, at y 56.5. The flexible top margin keeps it at the
  // bottom if the cell is made taller.
  auto line = std::make_shared<ui::View>(ui::Rect(0, kHeight - 0.5, width, 0.5));
  line->setBackgroundColor(ui::Color::white(208.0 / 255));
  line->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin);
  // The order of adding sets the stacking order, so the separator lies over the others.
  for (const ui::ViewPtr& view : {ui::ViewPtr(titleImgView_), ui::ViewPtr(infoTitleLabel_),
                                  ui::ViewPtr(personInfoConten_), ui::ViewPtr(arrowImg_), line}) {
    contentView()->addSubview(view);
  }
}

}  // namespace haldren
