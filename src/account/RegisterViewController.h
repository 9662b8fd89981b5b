#pragma once
// Registration, step 1: the mobile number, checked with the server as soon
// as it has 11 characters, and an SMS code of type 1, compared on the device
// before step 2 (FinishRegisterViewController) opens when the answer brought
// it, left to the server otherwise (ExpectedCode). The number the code went
// to and the code (`code` in the keychain) are kept for step 2 to send. Pushed by the login
// screen's "注册" and by the circle's register buttons; its own "登录" pushes a login screen.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/AccountFormController.h"
#include "account/CodeCountDown.h"
#include "account/MobileAvailability.h"
#include "account/PhoneVerifyCode.h"

namespace haldren {

class RegisterViewController : public AccountFormController {
 public:
  RegisterViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The bar button "登录": a new login screen on top of this one.
  void navLoginAction();
  // Every edit of a field; only the number field (tag 100) counts.
  void textFieldChange(ui::Control& field);
  // The get-code button.
  void getVerifyAction();
  // The button "下一步".
  void nextRegAction();

  static constexpr const char* kBadNumber = "手机号码不正确";

  const std::shared_ptr<SettingImageView>& phoneNumberView() const { return rows_.numberRow; }
  const std::shared_ptr<SettingImageView>& verifyView() const { return rows_.codeRow; }
  const std::shared_ptr<BaseButton>& getVerifyBtn() const { return rows_.codeButton; }
  const std::shared_ptr<BaseButton>& nextBtn() const { return nextBtn_; }
  const std::shared_ptr<ui::ImageView>& isAvailableImgView() const { return isAvailableImgView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }
  const std::optional<std::string>& verifyCode() const { return expected_.code(); }
  const ExpectedCode& expectedCode() const { return expected_; }
  // The number the code was sent to (step 2 registers it).
  const std::optional<std::string>& codeNumber() const { return codeNumber_; }
  const MobileAvailability& availability() const { return *availability_; }

 private:
  void codeAnswered(const std::string& number, const std::optional<std::string>& code);

  CodeRows rows_;
  std::shared_ptr<BaseButton> nextBtn_;
  std::shared_ptr<ui::ImageView> isAvailableImgView_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::unique_ptr<MobileAvailability> availability_;
  ExpectedCode expected_;
  std::optional<std::string> codeNumber_;
  CodeCountDown countDown_;
};

}  // namespace haldren
