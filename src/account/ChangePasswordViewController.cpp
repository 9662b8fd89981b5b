/*
 * Builds the first step of a password change: one password field between two rule lines, and a
 * "下一步" button. Once the field holds text, the button pushes NextViewController with the typed
 * password and the same pswdType_. The title and the field kind both follow pswdType_, so
 * setPswdType must be called before the view loads.
 */
#include "account/ChangePasswordViewController.h"

#include "account/NextViewController.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

void ChangePasswordViewController::viewDidLoad() {
  AccountFormController::viewDidLoad();
  const double W = ui::Screen::main().bounds().width();
  setTitle(titleFor(pswdType_));

  // The field sits at y 80 with height 44, so the rules at 79 and 124 border its top and bottom
  // edges; on a 375-point screen the field is 355 wide.
  oldPassword_ =
      NextViewController::passwordField(ui::Rect(10, 80, W - 20, 44), "请输入原始密码", pswdType_);
  view()->addSubview(NextViewController::line(79));
  oldPassword_->setDelegate(ui::Weak<ui::TextFieldDelegate>(this));
  view()->addSubview(oldPassword_);
  view()->addSubview(NextViewController::line(124));

  nextBtn_ = std::make_shared<BaseButton>(ui::Rect(20, 150, W - 40, 40), "w_u3.png", "下一步", 17);
  nextBtn_->addTarget(this, &ChangePasswordViewController::nextChangeAction,
                      ui::ControlEvent::TouchUpInside);
  view()->addSubview(nextBtn_);

  addAlertLabel();
  useBackTitle();
}

void ChangePasswordViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
}

void ChangePasswordViewController::nextChangeAction() {
  closeKeyboard();
  if (oldPassword_->text().empty()) {
    showMessage(kEmpty);
    return;
  }
  auto next = std::make_shared<NextViewController>();
  next->setOldPassword(oldPassword_->text());
  next->setPswdType(pswdType_);
  if (auto navigation = navigationController()) navigation->pushViewController(next, true);
}

}  // namespace haldren
