#pragma once
// The change of the mobile number: the new number (checked as soon as it has
// 11 characters), an SMS code of type 3 sent to it, then `phoneNumberReset`
// with the code the answer brought, or the typed one when it brought none
// (ExpectedCode).
// On success the new number becomes `username`, the avatar address moves to
// the new number's key, and the road ends on the stack's root.
#include <memory>
#include <optional>
#include <string>

#include "account/AccountFormController.h"
#include "account/CodeCountDown.h"
#include "account/MobileAvailability.h"
#include "account/PhoneVerifyCode.h"
#include "platform/foundation/Value.h"

namespace haldren {

class ConfirmViewController : public AccountFormController {
 public:
  ConfirmViewController();

  void viewDidLoad() override;

  // Every edit of the number field.
  void textFieldChange(ui::Control& field);
  // The get-code button.
  void getBindVerifyAction();
  // The button "确认".
  void confirmAction();

  static constexpr const char* kCodeFailed = "验证码获取失败";
  static constexpr const char* kBadNumber = "手机号码不正确";
  static constexpr const char* kChanged = "换绑成功";

  static sys::Value phoneNumberResetParameters(const std::string& newNumber);

  const std::shared_ptr<SettingImageView>& phoneNumberView() const { return rows_.numberRow; }
  const std::shared_ptr<SettingImageView>& verifyView() const { return rows_.codeRow; }
  const std::shared_ptr<BaseButton>& getVerifyBtn() const { return rows_.codeButton; }
  const std::shared_ptr<BaseButton>& confirmBtn() const { return confirmBtn_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return spinner_; }
  const std::shared_ptr<ui::ImageView>& isAvailableImgView() const { return isAvailableImgView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }
  const std::optional<std::string>& verifyCode() const { return expected_.code(); }
  const ExpectedCode& expectedCode() const { return expected_; }
  const MobileAvailability& availability() const { return *availability_; }
  bool isSending() const { return sending_; }

 private:
  // The screen's own alerts: their button ends the road on the root.
  void alertAndLeave(const std::string& title, const std::string& message,
                     const std::string& button);
  void setSending(bool sending);
  void answered(const std::optional<sys::Value>& answer, const std::string& newNumber);

  CodeRows rows_;
  std::shared_ptr<BaseButton> confirmBtn_;
  std::shared_ptr<ui::ActivityIndicatorView> spinner_;
  std::shared_ptr<ui::ImageView> isAvailableImgView_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::unique_ptr<MobileAvailability> availability_;
  ExpectedCode expected_;
  // The number the last code went to: the one the change moves the account to.
  std::optional<std::string> codeNumber_;
  bool sending_ = false;
  CodeCountDown countDown_;
};

}  // namespace haldren
