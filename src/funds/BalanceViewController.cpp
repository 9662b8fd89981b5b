/*
 * Builds the balance screen from `balance_` and turns its three buttons into navigation; nothing
 * here talks to the server. A white strip near the top shows the balance through `shownFigure`
 * with a "元" suffix, two half-width buttons sit below it, and a full-width button sits below
 * those. Withdraw and recharge push screens by name and hand over the same `balance_` under
 * different keys. The label is filled only in `viewDidLoad`, so `setBalance` must be called before
 * the view loads for the figure to appear.
 */
#include "funds/BalanceViewController.h"

#include "funds/FundsAnswers.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/MainViewController.h"
#include "shell/utilities/ShownValue.h"
#include "shell/widgets/BaseButton.h"

namespace haldren {

// Set in the constructor rather than in `viewDidLoad`, so the setting is in place before any
// navigation controller pushes this screen.
BalanceViewController::BalanceViewController() {
  setHidesBottomBarWhenPushed(true);
}

void BalanceViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // Layout is based on the main screen's width, not on this view's bounds.
  const double w = ui::Screen::main().bounds().size.width;
  setTitle("余额");
  view()->setBackgroundColor(ui::Color::white(0.96));

  auto strip = std::make_shared<ui::View>(ui::Rect{0, 74, w, 50});
  strip->setBackgroundColor(ui::Color::whiteColor());
  auto title = std::make_shared<ui::Label>(ui::Rect{10, 0, 100, 50});
  title->setText("可用余额：");
  strip->addSubview(title);
  // Right-aligned, 200 wide at x = w - 210, so the text ends 10 points from the right edge; for w
  // = 320 the label spans x 110 to 310.
  balanceLabel_ = std::make_shared<ui::Label>(ui::Rect{w - 210, 0, 200, 50});
  balanceLabel_->setTextAlignment(ui::TextAlignment::Right);
  balanceLabel_->setTextColor(ui::Color::rgb(0.99, 0.17, 0.03, 1));
  balanceLabel_->setText(shownFigure(balance_, "", "元"));
  strip->addSubview(balanceLabel_);
  view()->addSubview(strip);

  // The button row starts 30 points below the strip, which runs from y 74 to 124, so the row
  // starts at y 154.
  const double top = 74 + 50 + 30;
  // Each button is w/2 - 40 wide, at x 20 and x w/2 + 20, leaving a 40-point gap between them; for
  // w = 320 both are 120 wide, at x 20 and x 180.
  auto withdraw = std::make_shared<ui::Button>(ui::Rect{20, top, w / 2 - 40, 40});
  withdraw->setCornerRadius(5);
  withdraw->setBackgroundColor(ui::Color::white(0.8667));
  withdraw->setTitle("提现");
  withdraw->setTitleColor(ui::Color::gray());
  withdraw->addTarget(this, &BalanceViewController::withdrawAction,
                      ui::ControlEvent::TouchUpInside);
  view()->addSubview(withdraw);
  auto recharge = std::make_shared<ui::Button>(ui::Rect{w / 2 + 20, top, w / 2 - 40, 40});
  recharge->setCornerRadius(5);
  recharge->setBackgroundColor(ui::Color::rgb(0.9921, 0.5255, 0.153, 1));
  recharge->setTitle("充值");
  recharge->setTitleColor(ui::Color::whiteColor());
  recharge->addTarget(this, &BalanceViewController::rechargeAction,
                      ui::ControlEvent::TouchUpInside);
  view()->addSubview(recharge);

  // Placed at y 224, which is 30 points below the bottom of the button row (154 + 40 = 194).
  auto financing = std::make_shared<BaseButton>(ui::Rect{20, 74 + 50 + 100, w - 40, 50}, "u14_blue",
                                                "我要理财", 17);
  financing->addTarget(this, &BalanceViewController::financingAction,
                       ui::ControlEvent::TouchUpInside);
  view()->addSubview(financing);
}

void BalanceViewController::withdrawAction() {
  // The withdraw screen takes the balance under "ownAmount", while the recharge screen takes it
  // under "balance".
  funds::pushByName(*this, "WithdrawViewController", {{"ownAmount", balance_}});
}

void BalanceViewController::rechargeAction() {
  funds::pushByName(*this, "RechargeViewController", {{"balance", balance_}});
}

void BalanceViewController::financingAction() {
  // The window is looked up only when the view is loaded; otherwise null is passed.
  MainViewController::becomeRootFromScreen(isViewLoaded() ? view()->window() : nullptr, 1);
}

}  // namespace haldren
