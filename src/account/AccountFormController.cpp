/*
 * Shared behaviour of the account form screens. Touches and Return close the keyboard. The screen
 * below this one on the navigation stack can be remembered and returned to later. Builders add the
 * standard rows, the code button, availability marks, a fading message label, a centred spinner
 * and a one-button alert. rememberOpener must run while this screen sits on the stack, because
 * endRoad(true) pops back only to what it recorded.
 */
#include "account/AccountFormController.h"

#include <algorithm>

#include "account/SessionKeys.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/FadingAlertLabel.h"

namespace haldren {

void AccountFormController::touchesBegan(const std::vector<ui::Touch>& /*touches*/) {
  closeKeyboard();
}

bool AccountFormController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void AccountFormController::closeKeyboard() {
  // Only a loaded view can hold a field being edited, so an unloaded one is left alone.
  if (isViewLoaded()) view()->endEditing(true);
}

// Returns a weak pointer, so remembering the opener does not keep it alive.
std::weak_ptr<ui::ViewController> AccountFormController::screenUnder(
    const ui::ViewController& screen) {
  auto navigation = screen.navigationController();
  if (!navigation) return {};
  const auto& stack = navigation->viewControllers();
  auto it = std::find_if(stack.begin(), stack.end(), [&screen](const ui::ViewControllerPtr& vc) {
    return vc.get() == &screen;
  });
  // Empty when this screen is not on the stack or is at its bottom, with nothing under it.
  if (it == stack.end() || it == stack.begin()) return {};
  return *(it - 1);
}

void AccountFormController::popToOpener(const std::shared_ptr<ui::NavigationController>& navigation,
                                        const std::weak_ptr<ui::ViewController>& opener) {
  if (!navigation) return;
  auto target = opener.lock();
  const auto& stack = navigation->viewControllers();
  // The opener may have been freed or removed from the stack since it was remembered. In either
  // case the pop falls back to the root.
  if (target && std::find(stack.begin(), stack.end(), target) != stack.end()) {
    navigation->popToViewController(target, true);
  } else {
    navigation->popToRootViewController(true);
  }
}

void AccountFormController::rememberOpener() {
  // Only the first call counts, even when it found nothing. If it ran before this screen was
  // pushed, the opener stays empty and endRoad(true) goes to the root.
  if (openerKnown_) return;
  opener_ = screenUnder(*this);
  openerKnown_ = true;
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

AccountFormController::CodeRows AccountFormController::addCodeRows(
    const std::string& numberPlaceholder, const std::string& codePlaceholder) {
  const double W = ui::Screen::main().bounds().width();
  CodeRows rows;
  // The number row spans y 74 to 124 and the code row 124 to 174, each as wide as the screen.
  rows.numberRow = std::make_shared<SettingImageView>(ui::Rect(0, 74, W, 50), std::nullopt,
                                                      std::nullopt, true, 0);
  rows.codeRow = std::make_shared<SettingImageView>(ui::Rect(0, 124, W, 50), std::nullopt,
                                                    std::nullopt, true, 0);
  const std::pair<const std::shared_ptr<SettingImageView>*, const std::string*> fields[] = {
      {&rows.numberRow, &numberPlaceholder}, {&rows.codeRow, &codePlaceholder}};
  // The fields get tags 100 and 200, in order.
  long tag = 100;
  for (const auto& [row, placeholder] : fields) {
    auto field = (*row)->textField();
    field->setPlaceholder(*placeholder);
    field->setKeyboardType(ui::KeyboardType::NumberPad);
    field->setTag(tag);
    tag += 100;
    view()->addSubview(*row);
  }
  rows.codeButton =
      std::make_shared<BaseButton>(ui::Rect(W - 95, 131, 90, 36), "w_u14.png", "获取验证码", 13);
  view()->addSubview(rows.codeButton);
  return rows;
}

void AccountFormController::addAvailabilityViews(
    SettingImageView& row, std::shared_ptr<ui::ImageView>& icon,
    std::shared_ptr<ui::ActivityIndicatorView>& indicator) {
  const double right = row.frame().width();
  // The icon and the indicator share one spot, 80 points in from the row's right edge, so a
  // running check shows in place of the result icon.
  icon = std::make_shared<ui::ImageView>(ui::Rect(right - 80, 10, 30, 30));
  icon->setHidden(true);
  row.addSubview(icon);
  indicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  indicator->setFrame(ui::Rect(right - 80, 10, 40, 40));
  indicator->setHidesWhenStopped(true);
  row.addSubview(indicator);
}

std::shared_ptr<SettingImageView> AccountFormController::addNumberLabelRow() {
  const double W = ui::Screen::main().bounds().width();
  // Takes the same y 74 as the number row of addCodeRows, so a screen uses one or the other.
  auto row = std::make_shared<SettingImageView>(ui::Rect(0, 74, W, 50), "认证号码",
                                                SessionKeys::username(), false, 80);
  row->rightLabel()->setFrame(ui::Rect(100, 0, W - 120, 50));
  row->rightLabel()->setFont(ui::Font::system(14));
  row->rightLabel()->setTextColor(ui::Color::gray());
  view()->addSubview(row);
  return row;
}

void AccountFormController::showSending(ui::View& button, ui::ActivityIndicatorView& spinner,
                                        bool sending) {
  // Disabling the button while the spinner runs stops a second send during the first.
  button.setUserInteractionEnabled(!sending);
  if (sending) {
    spinner.startAnimating();
  } else {
    spinner.stopAnimating();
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
  // An 80-point square centred on the screen.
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
  // Without a callback the alert just closes. The button index the alert passes is ignored.
  if (clicked) {
    alert->setOnClick([clicked = std::move(clicked)](ui::AlertView&, int) { clicked(); });
  }
}

}  // namespace haldren
