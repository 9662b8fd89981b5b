#pragma once
// The payment-password page of a member who has set one: "忘记密码？" opens
// the reset road (ForgetPasswordController, type 2), "修改" the change road
// (ChangePasswordViewController, pswdType 2).
#include <memory>

#include "account/AccountFormController.h"
#include "platform/ui/controls/Button.h"
#include "shell/widgets/BaseButton.h"
#include "shell/widgets/SettingImageView.h"

namespace haldren {

class ChangePayPswdViewController : public AccountFormController {
 public:
  ChangePayPswdViewController() = default;

  // Set YES by the settings page; the page does not read it.
  bool isSetDrawPswd() const { return isSetDrawPswd_; }
  void setIsSetDrawPswd(bool value) { isSetDrawPswd_ = value; }

  void viewDidLoad() override;
  // The bar turns translucent in place of the base screen's appearance step:
  // the page does not route push messages.
  void viewWillAppear(bool animated) override;

  void forgetPswdAction();
  void changePayPswdAction();

  const std::shared_ptr<SettingImageView>& row() const { return row_; }
  const std::shared_ptr<ui::Button>& forgetBtn() const { return forgetBtn_; }
  const std::shared_ptr<BaseButton>& changeBtn() const { return changeBtn_; }

 private:
  bool isSetDrawPswd_ = false;
  std::shared_ptr<SettingImageView> row_;
  std::shared_ptr<ui::Button> forgetBtn_;
  std::shared_ptr<BaseButton> changeBtn_;
};

}  // namespace haldren
