#pragma once
// The form of setting the payment password: the new payment password twice,
// then `initDrawPswd` with its lower-case digest and the code the SMS step
// kept. Success writes 1 under `isSetDrawPswd`; the success alert's button
// ends the road on the opener (`isFinancing` YES) or on the root.
//
// The fields are secret: secure entry on the number pad. After a refusal or
// a failed connection "确认" takes taps again, so the member can retry with
// the same code.
#include <memory>
#include <optional>
#include <string>

#include "account/AccountFormController.h"
#include "platform/foundation/Value.h"
#include "shell/widgets/BaseButton.h"
#include "shell/widgets/SettingImageView.h"

namespace haldren {

class PayViewController : public AccountFormController {
 public:
  PayViewController() = default;

  bool isSetDrawPswd() const { return isSetDrawPswd_; }
  void setIsSetDrawPswd(bool value) { isSetDrawPswd_ = value; }
  bool isFinancing() const { return isFinancing_; }
  void setIsFinancing(bool value) { isFinancing_ = value; }

  void viewDidLoad() override;

  // The button "确认".
  void confirmPayPswdAction();

  static constexpr const char* kMismatch = "两次输入的密码不一致";
  static constexpr const char* kEmpty = "请输入密码";
  static constexpr const char* kNotSix = "支付密码须为6位数字";
  static constexpr const char* kSuccessTitle = "交易密码设置成功";

  // The message of the first failing check, or nothing.
  static std::optional<std::string> checkFields(const std::string& password,
                                                const std::string& repeat);
  // The parameters of `initDrawPswd` from the session keys.
  static sys::Value initDrawPswdParameters(const std::string& password);

  const std::shared_ptr<SettingImageView>& payPswdView() const { return payPswdView_; }
  const std::shared_ptr<SettingImageView>& repeatPswdView() const { return repeatPswdView_; }
  const std::shared_ptr<BaseButton>& confirmBtn() const { return confirmBtn_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return spinner_; }
  bool isSending() const { return sending_; }

 private:
  void setSending(bool sending);
  void answered(const std::optional<sys::Value>& answer);

  bool isSetDrawPswd_ = false;
  bool isFinancing_ = false;
  std::shared_ptr<SettingImageView> payPswdView_;
  std::shared_ptr<SettingImageView> repeatPswdView_;
  std::shared_ptr<BaseButton> confirmBtn_;
  std::shared_ptr<ui::ActivityIndicatorView> spinner_;
  bool sending_ = false;
};

}  // namespace haldren
