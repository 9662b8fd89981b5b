#pragma once
// The bound mobile number ("手机认证") and the way to replace it: "更换号码"
// opens ConfirmViewController.
#include <memory>

#include "account/AccountFormController.h"

namespace haldren {

class MobileViewController : public AccountFormController {
 public:
  MobileViewController() = default;

  void viewDidLoad() override;

  // The button "更换号码".
  void changeNumAction();

  const std::shared_ptr<SettingImageView>& numberRow() const { return numberRow_; }
  const std::shared_ptr<BaseButton>& changeBtn() const { return changeBtn_; }

 private:
  std::shared_ptr<SettingImageView> numberRow_;
  std::shared_ptr<BaseButton> changeBtn_;
};

}  // namespace haldren
