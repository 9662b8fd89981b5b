/*
 * Supplies the three hooks SmsStepController needs for the real-name step: code type kRealName,
 * the key kRealNameCode and the form opened next.
 */
#include "account/GetVerifyCodeController.h"

#include "account/PhoneVerifyCode.h"
#include "account/RealNameViewController.h"
#include "account/SessionKeys.h"

namespace haldren {

int GetVerifyCodeController::codeType() const {
  return PhoneVerifyCode::kRealName;
}

const char* GetVerifyCodeController::codeKey() const {
  return SessionKeys::kRealNameCode;
}

ui::ViewControllerPtr GetVerifyCodeController::makeForm(
    const std::weak_ptr<ui::ViewController>& opener) {
  auto form = std::make_shared<RealNameViewController>();
  // setIsCheck(false) opens the form in form mode.
  form->setIsCheck(false);
  form->setIsFinancing(isFinancing());
  form->setOpener(opener);
  return form;
}

}  // namespace haldren
