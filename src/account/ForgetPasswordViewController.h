#pragma once
// The forgotten login password, step 1: the registered number and an SMS
// code of type 2. The number the code went to is stored under `username`;
// "下一步" keeps the code (in the keychain) and opens step 2
// (SubmitViewController) when the typed code equals the returned one, or,
// when the answer brought none, with the typed code for the server to check
// (ExpectedCode).
#include <memory>
#include <optional>
#include <string>

#include "account/AccountFormController.h"
#include "account/CodeCountDown.h"
#include "account/PhoneVerifyCode.h"

namespace haldren {

class ForgetPasswordViewController : public AccountFormController {
 public:
  ForgetPasswordViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The get-code button.
  void getVerifyAction();
  // The button "下一步".
  void nextAction();

  static constexpr const char* kNumberEmpty = "请输入手机号码";
  static constexpr const char* kBadNumber = "手机号码不正确";

  const std::shared_ptr<SettingImageView>& phoneNumberView() const { return rows_.numberRow; }
  const std::shared_ptr<SettingImageView>& verifyView() const { return rows_.codeRow; }
  const std::shared_ptr<BaseButton>& getVerifyBtn() const { return rows_.codeButton; }
  const std::shared_ptr<BaseButton>& nextBtn() const { return nextBtn_; }
  const std::optional<std::string>& verifyCode() const { return expected_.code(); }
  const ExpectedCode& expectedCode() const { return expected_; }
  // The number the code was sent to (step 2 resets its password).
  const std::optional<std::string>& codeNumber() const { return codeNumber_; }

 private:
  void codeAnswered(const std::string& number, const std::optional<std::string>& code);

  CodeRows rows_;
  std::shared_ptr<BaseButton> nextBtn_;
  ExpectedCode expected_;
  std::optional<std::string> codeNumber_;
  CodeCountDown countDown_;
};

}  // namespace haldren
