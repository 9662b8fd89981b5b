#pragma once
// Step 1 of changing the login password (`pswdType` 1) or the payment
// password (2): the current password, which travels only as a digest in
// step 2 (NextViewController).
#include <memory>
#include <string>

#include "account/AccountFormController.h"
#include "platform/ui/text/TextField.h"
#include "shell/widgets/BaseButton.h"

namespace haldren {

class ChangePasswordViewController : public AccountFormController {
 public:
  ChangePasswordViewController() = default;

  int pswdType() const { return pswdType_; }
  void setPswdType(int type) { pswdType_ = type; }

  void viewDidLoad() override;
  // The bar turns translucent in place of the base screen's appearance step:
  // this step does not route push messages.
  void viewWillAppear(bool animated) override;

  // The button "下一步".
  void nextChangeAction();

  static constexpr const char* kEmpty = "请输入原始密码";
  static std::string titleFor(int pswdType) {
    return pswdType == 1 ? "修改登录密码" : "修改支付密码";
  }

  const std::shared_ptr<ui::TextField>& oldPassword() const { return oldPassword_; }
  const std::shared_ptr<BaseButton>& nextBtn() const { return nextBtn_; }

 private:
  int pswdType_ = 1;
  std::shared_ptr<ui::TextField> oldPassword_;
  std::shared_ptr<BaseButton> nextBtn_;
};

}  // namespace haldren
