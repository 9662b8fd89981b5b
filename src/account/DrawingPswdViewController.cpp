/*
 * Fills in the SMS step's hooks for the payment password: the code type, the session key the code
 * is kept under, and a PayViewController form that carries this step's two flags and the opener.
 */
#include "account/DrawingPswdViewController.h"

#include "account/PayViewController.h"
#include "account/PhoneVerifyCode.h"
#include "account/SessionKeys.h"

namespace haldren {

int DrawingPswdViewController::codeType() const {
  return PhoneVerifyCode::kPayPassword;
}

const char* DrawingPswdViewController::codeKey() const {
  return SessionKeys::kCode;
}

ui::ViewControllerPtr DrawingPswdViewController::makeForm(
    const std::weak_ptr<ui::ViewController>& opener) {
  auto form = std::make_shared<PayViewController>();
  form->setIsSetDrawPswd(isSetDrawPswd());
  form->setIsFinancing(isFinancing());
  form->setOpener(opener);
  return form;
}

}  // namespace haldren
