#pragma once
// The SMS step of setting the payment password: the code (type 40) goes to
// the member's own number and is kept under `code`; "下一步" opens the form
// (PayViewController) with the step's flags.
#include "account/SmsStepController.h"

namespace haldren {

class DrawingPswdViewController : public SmsStepController {
 public:
  DrawingPswdViewController() = default;

  // Chooses the title ("更改支付密码" for YES; every opener sets NO).
  bool isSetDrawPswd() const { return isSetDrawPswd_; }
  void setIsSetDrawPswd(bool value) { isSetDrawPswd_ = value; }

  static std::string titleFor(bool isSetDrawPswd) {
    return isSetDrawPswd ? "更改支付密码" : "设置支付密码";
  }

 protected:
  std::string screenTitle() const override { return titleFor(isSetDrawPswd_); }
  int codeType() const override;
  const char* codeKey() const override;
  ui::ViewControllerPtr makeForm(const std::weak_ptr<ui::ViewController>& opener) override;
  // The step makes the bar translucent in place of the base screen's
  // appearance step, so it does not route push messages.
  bool routesPushMessages() const override { return false; }

 private:
  bool isSetDrawPswd_ = false;
};

}  // namespace haldren
