#pragma once
// Registration, step 2: nickname, login password twice and the service
// agreement, then `register` with the number and the code step 1 kept. On
// success the new session token and member id are stored (the member is
// logged in from the next start on, not in this run), the IM account is
// registered, and the road ends on the screen registration was opened from.
#include <memory>
#include <optional>
#include <string>

#include "account/AccountFormController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class FinishRegisterViewController : public AccountFormController {
 public:
  FinishRegisterViewController() = default;

  void viewDidLoad() override;

  // The agreement box: ticks or unticks it; "完成" takes taps only ticked.
  void checkButtonAction();
  // The agreement text: the agreement page on the web server.
  void tapAction();
  // The button "完成".
  void finishAction();

  static constexpr const char* kNoNickname = "请输入昵称";
  static constexpr const char* kMismatch = "两次输入的密码不一致";
  static constexpr const char* kEmpty = "请输入密码";
  static constexpr const char* kBadPassword = "密码格式不正确";
  static constexpr const char* kNetworkFailed = "网络出现问题";
  static constexpr const char* kAgreementPath = "/wap/agreement/zcdl";

  static std::optional<std::string> checkFields(const std::string& nickname,
                                                const std::string& password,
                                                const std::string& repeat);
  // The number step 1 sent the code to: the one registered.
  const std::string& mobileNbr() const { return mobileNbr_; }
  void setMobileNbr(std::string number) { mobileNbr_ = std::move(number); }

  // The parameters of `register` from the fields and what step 1 kept.
  static sys::Value registerParameters(const std::string& mobileNbr, const std::string& nickname,
                                       const std::string& password);

  const std::shared_ptr<SettingImageView>& nickName() const { return nickName_; }
  const std::shared_ptr<SettingImageView>& loginPassword1() const { return loginPassword1_; }
  const std::shared_ptr<SettingImageView>& loginPassword2() const { return loginPassword2_; }
  const std::shared_ptr<ui::Button>& checkBox() const { return checkBox_; }
  const std::shared_ptr<ui::Label>& agreementLabel() const { return agreementLabel_; }
  const std::shared_ptr<ui::Button>& finishBtn() const { return finishBtn_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return spinner_; }
  bool isSending() const { return sending_; }

 private:
  // `register`, once the nickname is known to be free.
  void sendRegister(const std::string& nickname, const std::string& password);
  void setSending(bool sending);
  void updateFinishButton();
  void answered(const std::optional<sys::Value>& answer, const std::string& password,
                const std::string& escapedNickname);

  std::string mobileNbr_;
  std::shared_ptr<SettingImageView> nickName_;
  std::shared_ptr<SettingImageView> loginPassword1_;
  std::shared_ptr<SettingImageView> loginPassword2_;
  std::shared_ptr<ui::Button> checkBox_;
  std::shared_ptr<ui::Label> agreementLabel_;
  std::shared_ptr<ui::Button> finishBtn_;
  std::shared_ptr<ui::ActivityIndicatorView> spinner_;
  bool sending_ = false;
};

}  // namespace haldren
