/*
 * Builds the welcome pages and lets a tap anywhere toggle the navigation bar; viewWillAppear makes
 * the bar translucent so the pages drawn under it show through.
 */
#include "shell/start/WelcomeController.h"

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

void WelcomeController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("欢迎页");

  const ui::Rect screen = ui::Screen::main().bounds();
  const double sw = screen.size.width;
  const double sh = screen.size.height;
  scroll_ = std::make_shared<ui::ScrollView>(view()->bounds());
  // Pages are a screen wide while the content height equals the view's, so the scroll moves only
  // across.
  scroll_->setContentSize({4 * sw, view()->bounds().size.height});
  scroll_->setPagingEnabled(true);
  scroll_->setShowsHorizontalScrollIndicator(false);
  view()->addSubview(scroll_);

  for (int i = 0; i < 4; ++i) {
    // Each page starts 64 points above the scroll view's top and is a full screen tall, so on a
    // 667-point screen it ends at 603.
    auto page = std::make_shared<ui::ImageView>(ui::Rect{i * sw, -64, sw, sh});
    page->setImage(ui::Image::named("理财" + std::to_string(i + 1) + ".png"));
    scroll_->addSubview(page);
  }

  tap_ = std::make_shared<ui::TapGestureRecognizer>();
  tap_->addTarget(this, &WelcomeController::tapAction);
  view()->addGestureRecognizer(tap_);
}

void WelcomeController::viewWillAppear(bool animated) {
  // The platform's step only: this page never registers for push routing.
  ui::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
}

void WelcomeController::tapAction() {
  auto navigation = navigationController();
  if (!navigation) return;
  // Flips the bar's hidden state with animation; outside a navigation controller a tap does
  // nothing.
  navigation->setNavigationBarHidden(!navigation->isNavigationBarHidden(), true);
}

}  // namespace haldren
