/*
 * Lays out the first-run guide: four pictures the size of the view side by side in a paging scroll
 * view four views wide, and a start button added to the scroll view itself so it moves with the
 * pages. Tapping it replaces the window's root with a new tab shell.
 */
#include "shell/start/GuideViewController.h"

#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"
#include "shell/start/MainViewController.h"

namespace haldren {

void GuideViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  const ui::Rect bounds = view()->bounds();
  const double w = bounds.size.width;
  const double h = bounds.size.height;

  scroll_ = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, w, h});
  scroll_->setContentSize({4 * w, h});
  scroll_->setPagingEnabled(true);
  scroll_->setShowsHorizontalScrollIndicator(false);
  view()->addSubview(scroll_);

  for (int i = 0; i < 4; ++i) {
    auto page = std::make_shared<ui::ImageView>(ui::Rect{w * i, 0, w, h});
    page->setImage(ui::Image::named("理财" + std::to_string(i + 1) + ".png"));
    scroll_->addSubview(page);
  }

  const ui::Rect screen = ui::Screen::main().bounds();
  const double sw = screen.size.width;
  const double sh = screen.size.height;
  // Placed by the screen's size in the middle third of the fourth page: on a 375×667 screen x is
  // 125 + 1125 = 1250, width 125, top at 500.25.
  startButton_ = std::make_shared<ui::Button>(ui::Rect{sw / 3 + 3 * sw, 0.75 * sh, sw / 3, 40});
  startButton_->setTitle("立即体验");
  startButton_->setBackgroundColor(buttonColor());
  startButton_->setCornerRadius(5);
  startButton_->setMasksToBounds(true);
  startButton_->addTarget(this, &GuideViewController::buttonAction,
                          ui::ControlEvent::TouchUpInside);
  scroll_->addSubview(startButton_);
}

// The view's window can be empty once the guide is off screen; becomeRootFromScreen then falls
// back to the application delegate's window.
void GuideViewController::buttonAction() {
  MainViewController::becomeRootFromScreen(view()->window());
}

}  // namespace haldren
