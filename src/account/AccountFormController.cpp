#include "account/AccountFormController.h"

#include <algorithm>

#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Screen.h"
#include "shell/FadingAlertLabel.h"

namespace haldren {

void AccountFormController::touchesBegan(const std::vector<ui::Touch>& /*touches*/) {
  closeKeyboard();
}

void AccountFormController::closeKeyboard() {
  if (isViewLoaded()) view()->endEditing(true);
}

std::weak_ptr<ui::ViewController> AccountFormController::screenUnder(
    const ui::ViewController& screen) {
  auto navigation = screen.navigationController();
  if (!navigation) return {};
  const auto& stack = navigation->viewControllers();
  auto it = std::find_if(stack.begin(), stack.end(), [&screen](const ui::ViewControllerPtr& vc) {
    return vc.get() == &screen;
  });
  if (it == stack.end() || it == stack.begin()) return {};
  return *(it - 1);
}

void AccountFormController::popToOpener(const std::shared_ptr<ui::NavigationController>& navigation,
                                        const std::weak_ptr<ui::ViewController>& opener) {
  if (!navigation) return;
  auto target = opener.lock();
  const auto& stack = navigation->viewControllers();
  if (target && std::find(stack.begin(), stack.end(), target) != stack.end()) {
    navigation->popToViewController(target, true);
  } else {
    navigation->popToRootViewController(true);
  }
}

void AccountFormController::endRoad(bool toOpener) {
  auto navigation = navigationController();
  if (!navigation) return;
  if (toOpener) {
    popToOpener(navigation, opener_);
  } else {
    navigation->popToRootViewController(true);
  }
}

void AccountFormController::useBackTitle() {
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
}

void AccountFormController::addAlertLabel() {
  const ui::Rect screen = ui::Screen::main().bounds();
  const double W = screen.width();
  const double H = screen.height();
  alertLabel_ = FadingAlertLabel::make(
      ui::Rect(50 * W / 375, 515 * H / 667, W - 100 * W / 375, 20 * H / 667));
  view()->addSubview(alertLabel_);
}

void AccountFormController::showMessage(const std::string& message) {
  FadingAlertLabel::show(alertLabel_, message);
}

std::shared_ptr<ui::ActivityIndicatorView> AccountFormController::addSpinner() {
  const ui::Rect screen = ui::Screen::main().bounds();
  auto spinner =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  spinner->setFrame(ui::Rect((screen.width() - 80) / 2, (screen.height() - 80) / 2, 80, 80));
  spinner->setBackgroundColor(ui::Color::black());
  spinner->setCornerRadius(5);
  spinner->setAlpha(0.8);
  spinner->setHidesWhenStopped(true);
  view()->addSubview(spinner);
  return spinner;
}

void AccountFormController::showButtonAlert(const std::string& title, const std::string& message,
                                            const std::string& button,
                                            std::function<void()> clicked) {
  auto alert = ui::AlertView::show(title, message, {}, button);
  if (clicked) {
    alert->setOnClick([clicked = std::move(clicked)](ui::AlertView&, int) { clicked(); });
  }
}

}  // namespace haldren
