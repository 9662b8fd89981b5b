#pragma once
// The login screen: the member logs in with the mobile number and the login
// password. A login answered with return code 0 writes the session keys,
// starts the member's IM login, sets the login flag and makes a new tab shell
// the window's root. The screen is also the way to registration and to the
// forgotten login password.
//
// Openers make it with its plain constructor and push it onto their own
// navigation stack.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "shell/base/BaseViewController.h"
#include "shell/widgets/BaseButton.h"
#include "shell/widgets/SettingImageView.h"

namespace haldren {

class LoginViewController : public BaseViewController {
 public:
  LoginViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // A touch outside the fields closes the keyboard.
  void touchesBegan(const std::vector<ui::Touch>& touches) override;

  // The bar button "注册": pushes the registration screen.
  void registerAction();
  // The button "登录": checks the fields and sends `login`.
  void loginAction();
  // The link "忘记密码?": pushes the forgotten-password screen.
  void forgetPasswordAction();

  // The input messages.
  static constexpr const char* kBothEmpty = "请输入手机号码和密码";
  static constexpr const char* kNumberEmpty = "请输入手机号码";
  static constexpr const char* kNumberInvalid = "手机号码不正确";
  static constexpr const char* kPasswordEmpty = "请输入密码";
  static constexpr const char* kLoginFailed = "登录失败";
  // The notice of a login the disk refused to keep for the next start.
  static constexpr const char* kLoginNotKept = "登录信息保存失败";
  // The fixed MAC text of the command.
  static constexpr const char* kLoginMac = "02:00:00:00:00:00";

  // The message of the first failing field check, or nothing when the
  // fields may be sent.
  static std::optional<std::string> checkFields(const std::string& number,
                                                const std::string& password);
  // The parameters of `login` for these fields, in the order the server
  // reads them.
  static sys::Value loginParameters(const std::string& number, const std::string& password);

  const std::shared_ptr<SettingImageView>& phoneNumberView() const { return phoneNumberView_; }
  const std::shared_ptr<SettingImageView>& passWordView() const { return passWordView_; }
  const std::shared_ptr<BaseButton>& loginBtn() const { return loginBtn_; }
  const std::shared_ptr<ui::Button>& forgetPasswordBtn() const { return forgetPasswordBtn_; }
  const std::shared_ptr<ui::Label>& alertLabel() const { return alertLabel_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return spinner_; }
  // A login is on its way.
  bool isSending() const { return sending_; }

 private:
  void buildViews();
  void prefill();
  void closeKeyboard();
  // The fading alert label: in over one second, then out over one second,
  // or (`stay`) in and kept until the next tap of "登录".
  void showAlert(const std::string& message, bool stay = false);
  void hideAlert();
  void setSending(bool sending);
  // `number` and `password` are what the request sent: the fields may have
  // been edited while it was out.
  void loginAnswered(const std::optional<sys::Value>& answer, const std::string& number,
                     const std::string& password);
  void loginFailed();

  std::shared_ptr<SettingImageView> phoneNumberView_;
  std::shared_ptr<SettingImageView> passWordView_;
  std::shared_ptr<BaseButton> loginBtn_;
  std::shared_ptr<ui::Button> forgetPasswordBtn_;
  std::shared_ptr<ui::Label> alertLabel_;
  std::shared_ptr<ui::ActivityIndicatorView> spinner_;
  bool sending_ = false;
  // Counts the messages shown, so that the fade-out of an older message
  // does not cut a newer one short.
  unsigned alertGeneration_ = 0;
};

}  // namespace haldren
