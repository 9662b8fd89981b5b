#pragma once
// The SMS step of real-name authentication: the code (type 19) goes to the
// member's own number and is kept under `realNameCode`, apart from the
// `code` of the other roads; "下一步" opens the form (RealNameViewController)
// in form mode with the step's `isFinancing`.
#include "account/SmsStepController.h"

namespace haldren {

class GetVerifyCodeController : public SmsStepController {
 public:
  GetVerifyCodeController() = default;

 protected:
  std::string screenTitle() const override { return "实名认证"; }
  int codeType() const override;
  const char* codeKey() const override;
  ui::ViewControllerPtr makeForm(const std::weak_ptr<ui::ViewController>& opener) override;
};

}  // namespace haldren
