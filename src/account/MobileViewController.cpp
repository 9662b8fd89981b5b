#include "account/MobileViewController.h"

#include "account/ConfirmViewController.h"
#include "account/SessionKeys.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

namespace haldren {

void MobileViewController::viewDidLoad() {
  AccountFormController::viewDidLoad();
  const double W = ui::Screen::main().bounds().width();
  setTitle("手机认证");

  numberRow_ = std::make_shared<SettingImageView>(ui::Rect(0, 74, W, 50), "认证号码",
                                                  SessionKeys::username(), false, 80);
  numberRow_->rightLabel()->setFrame(ui::Rect(100, 0, W - 120, 50));
  numberRow_->rightLabel()->setFont(ui::Font::system(14));
  numberRow_->rightLabel()->setTextColor(ui::Color::gray());
  view()->addSubview(numberRow_);

  changeBtn_ = std::make_shared<BaseButton>(ui::Rect((W - 180) / 2, 154, 180, 40),
                                            "u15add_card.png", "更换号码", 17);
  changeBtn_->addTarget(this, &MobileViewController::changeNumAction,
                        ui::ControlEvent::TouchUpInside);
  view()->addSubview(changeBtn_);
  useBackTitle();
}

void MobileViewController::changeNumAction() {
  if (auto navigation = navigationController())
    navigation->pushViewController(std::make_shared<ConfirmViewController>(), true);
}

}  // namespace haldren
