#include "chat/account/ORVOPersonInfoCell.h"

#include "platform/ui/views/Screen.h"

namespace haldren {

// Builds one row of the personal-info list, sized to the screen's width at construction, and keeps
// its right-hand parts pinned to the row's real bounds on each layout. The constructor places
// every part from the screen width, with the value label right-aligned so that it ends 35 points
// from the right edge. layoutSubviews then stretches the value and moves the arrow and the bottom
// line for rows taller or wider than at construction.
ORVOPersonInfoCell::ORVOPersonInfoCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double width = ui::Screen::main().bounds().width();
  setFrame({0, 0, width, kHeight});
  titleImgView_ = std::make_shared<ui::ImageView>(ui::Rect(15, 18.5, 20, 20));
  infoTitleLabel_ = std::make_shared<ui::Label>(ui::Rect(45, 0, 90, kHeight));
  infoTitleLabel_->setFont(ui::Font::system(16));
  infoTitleLabel_->setTextColor(ui::Color::rgb255(45, 45, 45));
  // On a 375-point screen the value spans x 160 to 340, which leaves room for the arrow at x 350.
  personInfoConten_ =
      std::make_shared<ui::Label>(ui::Rect(width - 35 - kValueWidth, 0, kValueWidth, kHeight));
  personInfoConten_->setFont(ui::Font::system(17));
  personInfoConten_->setTextColor(ui::Color::rgb255(128, 128, 128));
  personInfoConten_->setTextAlignment(ui::TextAlignment::Right);
  personInfoConten_->setEnabled(false);
  // Zero lines lets the value wrap without limit; the height the list gives the row decides how
  // much of it shows.
  personInfoConten_->setNumberOfLines(0);
  // (57 - 15) / 2 = 21 centres the 15-point arrow in a 57-point row.
  arrowImg_ = std::make_shared<ui::ImageView>(ui::Rect(width - 25, (kHeight - 15) / 2, 10, 15));
  arrowImg_->setImage(ui::Image::named("arrow.png"));
  bottomLine_ = std::make_shared<ui::View>(ui::Rect(0, kHeight - 0.5, width, 0.5));
  bottomLine_->setBackgroundColor(ui::Color::rgb255(208, 208, 208));
  for (const ui::ViewPtr& view :
       {ui::ViewPtr(titleImgView_), ui::ViewPtr(infoTitleLabel_), ui::ViewPtr(personInfoConten_),
        ui::ViewPtr(arrowImg_), bottomLine_}) {
    contentView()->addSubview(view);
  }
}

void ORVOPersonInfoCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The value and the line follow the row's height (a long signature).
  const ui::Rect bounds = contentView()->bounds();
  // Only the height changes; x and width stay as the constructor set them.
  ui::Rect value = personInfoConten_->frame();
  value.size.height = bounds.height();
  personInfoConten_->setFrame(value);
  arrowImg_->setFrame({bounds.width() - 25, (bounds.height() - 15) / 2, 10, 15});
  bottomLine_->setFrame({0, bounds.height() - 0.5, bounds.width(), 0.5});
}

}  // namespace haldren
