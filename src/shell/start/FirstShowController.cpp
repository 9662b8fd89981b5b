/*
 * Builds the splash view after the base class's set-up: the launch picture sized to the view, then
 * a large white spinner on a dimmed, rounded square, started at once.
 */
#include "shell/start/FirstShowController.h"

#include "platform/ui/images/Image.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

void FirstShowController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  launchImage_ = std::make_shared<ui::ImageView>(view()->bounds());
  launchImage_->setImage(ui::Image::named("750x1334.png"));
  view()->addSubview(launchImage_);

  const ui::Rect screen = ui::Screen::main().bounds();
  spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  // An 80-point square centred across the screen whose bottom edge sits at mid-height; on a
  // 375×667 screen it lands at x 147.5, y 253.5.
  spinner_->setFrame({screen.size.width / 2 - 40, screen.size.height / 2 - 80, 80, 80});
  spinner_->setBackgroundColor(ui::Color::black().withAlpha(0.8));
  spinner_->setCornerRadius(5);
  spinner_->setMasksToBounds(true);
  view()->addSubview(spinner_);
  spinner_->startAnimating();
}

}  // namespace haldren
