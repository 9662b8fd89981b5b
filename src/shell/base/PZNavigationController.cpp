/*
 * Styles the bar of each stack it runs once its view loads: barTextColor() for title and tint, the
 * "顶部.png" background, and a translucent bar.
 */
#include "shell/base/PZNavigationController.h"

#include "platform/ui/images/Image.h"

namespace haldren {

void PZNavigationController::viewDidLoad() {
  ui::NavigationController::viewDidLoad();
  auto bar = navigationBar();
  bar->setTitleColor(barTextColor());
  bar->setBackgroundImage(ui::Image::named("顶部.png"), ui::BarMetrics::Default);
  bar->setTranslucent(true);
  bar->setTintColor(barTextColor());
}

}  // namespace haldren
