#pragma once
// The forgotten login password, step 2: the new password twice, then
// `findPassword` (`pswdType` 49) with the lower-case digest, the stored
// number and the kept code. Success ends the road on the login screen; it
// writes no session keys, whatever the answer carries.
#include <memory>
#include <optional>
#include <string>

#include "account/AccountFormController.h"
#include "platform/foundation/Value.h"

namespace haldren {

class SubmitViewController : public AccountFormController {
 public:
  SubmitViewController() = default;

  void viewDidLoad() override;

  // The button "提交".
  void submitAction();

  static constexpr const char* kMismatch = "两次输入的密码不一致";
  static constexpr const char* kEmpty = "请输入密码";
  static constexpr const char* kNetworkFailed = "网络出现问题";

  static std::optional<std::string> checkFields(const std::string& password,
                                                const std::string& repeat);
  static sys::Value findPasswordParameters(const std::string& mobileNbr,
                                           const std::string& password);

  // The number step 1 sent the code to: the one whose password is reset.
  const std::string& mobileNbr() const { return mobileNbr_; }
  void setMobileNbr(std::string number) { mobileNbr_ = std::move(number); }

  const std::shared_ptr<SettingImageView>& loginPassword1() const { return loginPassword1_; }
  const std::shared_ptr<SettingImageView>& loginPassword2() const { return loginPassword2_; }
  const std::shared_ptr<BaseButton>& submitBtn() const { return submitBtn_; }
  bool isSending() const { return sending_; }

 private:
  void answered(const std::optional<sys::Value>& answer, const std::string& password);

  std::string mobileNbr_;
  std::shared_ptr<SettingImageView> loginPassword1_;
  std::shared_ptr<SettingImageView> loginPassword2_;
  std::shared_ptr<BaseButton> submitBtn_;
  bool sending_ = false;
};

}  // namespace haldren
