#pragma once
// One tab button of the shell: a 25-point picture centred 2 points from the
// top and the title under it (from y = 27, full width, 25 high, centred,
// system font 13, grey until selected).
#include <memory>
#include <string>

#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class PZButton : public ui::Button {
 public:
  PZButton(const ui::Rect& frame, ui::ImagePtr image, const std::string& title);

  const std::shared_ptr<ui::ImageView>& imgView() const { return imgView_; }
  const std::shared_ptr<ui::Label>& lable() const { return lable_; }

  // The button reads as its title.
  std::string displayText() const override { return lable_->text(); }

  static ui::Color normalTitleColor() { return ui::Color::rgb(0.4, 0.4, 0.4, 1); }
  static ui::Color selectedTitleColor() { return ui::Color::rgb(0.99, 0.17, 0.03, 1); }

 private:
  std::shared_ptr<ui::ImageView> imgView_;
  std::shared_ptr<ui::Label> lable_;
};

}  // namespace haldren
