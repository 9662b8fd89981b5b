/*
 * Lays out a tab button as a 25-point aspect-fit picture at the top with a centred grey title
 * strip below it.
 */
#include "shell/widgets/PZButton.h"

namespace haldren {

PZButton::PZButton(const ui::Rect& frame, ui::ImagePtr image, const std::string& title)
    : ui::Button(frame) {
  const double width = frame.size.width;
  // For a 64-wide button, the picture's x is (64 - 25) / 2 = 19.5.
  imgView_ = std::make_shared<ui::ImageView>(ui::Rect{(width - 25) / 2, 2, 25, 25});
  imgView_->setImage(std::move(image));
  imgView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  addSubview(imgView_);

  lable_ = std::make_shared<ui::Label>(ui::Rect{0, 27, width, 25});
  lable_->setText(title);
  lable_->setTextAlignment(ui::TextAlignment::Center);
  lable_->setFont(ui::Font::system(13));
  lable_->setTextColor(normalTitleColor());
  addSubview(lable_);
}

}  // namespace haldren
