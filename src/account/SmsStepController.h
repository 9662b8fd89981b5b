#pragma once
// The SMS step of the roads that prove a logged-in member holds the phone of
// the account before a form: the code goes to the stored `username`, which
// the screen shows as "认证号码"; the member types the code, and "下一步"
// opens the road's form when it equals the code the server returned, or,
// when the answer brought none, with the typed code for the server to check
// (ExpectedCode). The code is kept in the keychain under the road's key,
// from which the form sends it.
//
// The payment-password road (DrawingPswdViewController) and the real-name
// road (GetVerifyCodeController) are this screen with their own title, code
// type, key and form.
#include <memory>
#include <optional>
#include <string>

#include "account/AccountFormController.h"
#include "account/CodeCountDown.h"
#include "account/PhoneVerifyCode.h"
#include "shell/widgets/BaseButton.h"
#include "shell/widgets/SettingImageView.h"

namespace haldren {

class SmsStepController : public AccountFormController {
 public:
  // Where the road ends: YES on the opener, NO on the root of the stack.
  bool isFinancing() const { return isFinancing_; }
  void setIsFinancing(bool value) { isFinancing_ = value; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The get-code button: starts the count-down and asks for a code.
  void verificationCodeAction();
  // The button "下一步": compares the typed code and opens the form.
  void nextWithdrawalAction();

  const std::shared_ptr<SettingImageView>& numberRow() const { return numberRow_; }
  const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
  const std::shared_ptr<BaseButton>& verificationCodeBtn() const { return verificationCodeBtn_; }
  const std::shared_ptr<BaseButton>& nextBtn() const { return nextBtn_; }
  const std::optional<std::string>& verifyCode() const { return expected_.code(); }
  const ExpectedCode& expectedCode() const { return expected_; }
  const CodeCountDown& countDown() const { return countDown_; }

 protected:
  SmsStepController();

  virtual std::string screenTitle() const = 0;
  virtual int codeType() const = 0;
  // The keychain key of the expected code.
  virtual const char* codeKey() const = 0;
  // The form this step opens, with the flags handed on and the opener to
  // return to.
  virtual ui::ViewControllerPtr makeForm(const std::weak_ptr<ui::ViewController>& opener) = 0;
  // Whether the screen takes part in push routing when it appears.
  virtual bool routesPushMessages() const { return true; }

 private:
  void codeAnswered(const std::optional<std::string>& code);

  bool isFinancing_ = false;
  std::shared_ptr<SettingImageView> numberRow_;
  std::shared_ptr<SettingImageView> codeRow_;
  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<BaseButton> verificationCodeBtn_;
  std::shared_ptr<BaseButton> nextBtn_;
  ExpectedCode expected_;
  CodeCountDown countDown_;
};

}  // namespace haldren
