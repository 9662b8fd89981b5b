/*
 * Builds the payment-password page and routes its two buttons. "忘记密码？" pushes
 * ForgetPasswordController set to type 2, and "修改" pushes ChangePasswordViewController set to
 * pswdType 2, each only when a navigation controller is present. The page sends nothing and keeps
 * no state besides its views and the flag it is given.
 */
#include "account/ChangePayPswdViewController.h"

#include "account/ChangePasswordViewController.h"
#include "account/ForgetPasswordController.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

void ChangePayPswdViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  const double W = ui::Screen::main().bounds().width();
  setTitle("支付密码");

  // The row, the forget link and the change button stack at y 74, 134 and 184, each 10 points
  // below the bottom of the view above it.
  row_ =
      std::make_shared<SettingImageView>(ui::Rect(0, 74, W, 50), "支付密码", "已设置", false, 80);
  // The status label is re-framed inside the row to end 20 points from the right edge; on a
  // 375-point screen it spans x 295 to 355.
  row_->rightLabel()->setFrame(ui::Rect(W - 80, 0, 60, 50));
  row_->rightLabel()->setFont(ui::Font::system(13));
  row_->rightLabel()->setTextColor(ui::Color::gray());
  row_->rightLabel()->setTextAlignment(ui::TextAlignment::Right);
  view()->addSubview(row_);

  forgetBtn_ = std::make_shared<ui::Button>(ui::Rect(W - 110, 134, 100, 30));
  forgetBtn_->setTitle("忘记密码？");
  forgetBtn_->setTitleColor(ui::Color::gray());
  forgetBtn_->titleLabel()->setFont(ui::Font::system(15));
  forgetBtn_->titleLabel()->setTextAlignment(ui::TextAlignment::Right);
  forgetBtn_->addTarget(this, &ChangePayPswdViewController::forgetPswdAction,
                        ui::ControlEvent::TouchUpInside);
  view()->addSubview(forgetBtn_);

  changeBtn_ =
      std::make_shared<BaseButton>(ui::Rect(20, 184, W - 40, 40), "u15add_card.png", "修改", 17);
  changeBtn_->addTarget(this, &ChangePayPswdViewController::changePayPswdAction,
                        ui::ControlEvent::TouchUpInside);
  view()->addSubview(changeBtn_);

  useBackTitle();
}

void ChangePayPswdViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
}

void ChangePayPswdViewController::forgetPswdAction() {
  auto screen = std::make_shared<ForgetPasswordController>();
  screen->setType(2);
  // Without a navigation controller the new screen is built and dropped, so the tap does nothing.
  if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

void ChangePayPswdViewController::changePayPswdAction() {
  auto screen = std::make_shared<ChangePasswordViewController>();
  screen->setPswdType(2);
  if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

}  // namespace haldren
