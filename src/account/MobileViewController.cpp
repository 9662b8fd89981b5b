/*
 * Lays out the screen showing the bound number: the shared number row, then a centred button that
 * pushes ConfirmViewController when tapped.
 */
#include "account/MobileViewController.h"

#include "account/ConfirmViewController.h"
#include "account/SessionKeys.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

void MobileViewController::viewDidLoad() {
  AccountFormController::viewDidLoad();
  const double W = ui::Screen::main().bounds().width();
  setTitle("手机认证");

  numberRow_ = addNumberLabelRow();

  // (W - 180) / 2 centres the 180-point button; on a 375-point screen it starts at x 97.5.
  changeBtn_ = std::make_shared<BaseButton>(ui::Rect((W - 180) / 2, 154, 180, 40),
                                            "u15add_card.png", "更换号码", 17);
  changeBtn_->addTarget(this, &MobileViewController::changeNumAction,
                        ui::ControlEvent::TouchUpInside);
  view()->addSubview(changeBtn_);
  useBackTitle();
}

void MobileViewController::changeNumAction() {
  // Without a navigation controller the tap does nothing.
  if (auto navigation = navigationController())
    navigation->pushViewController(std::make_shared<ConfirmViewController>(), true);
}

}  // namespace haldren
