#pragma once
// Step 2 of changing the login or payment password: the new password twice,
// then `passwordReset` with the upper-case digests of the current and the
// new password. The success alert's button pops to the stack's root; the
// member stays logged in.
#include <memory>
#include <optional>
#include <string>

#include "account/AccountFormController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/TextField.h"
#include "shell/widgets/BaseButton.h"

namespace haldren {

class NextViewController : public AccountFormController {
 public:
  NextViewController() = default;

  int pswdType() const { return pswdType_; }
  void setPswdType(int type) { pswdType_ = type; }
  void setOldPassword(const std::string& password) { oldPassword_ = password; }

  void viewDidLoad() override;

  // The button "提交".
  void submitAction();

  static constexpr const char* kEmpty = "请输入新密码";
  static constexpr const char* kMismatch = "两次密码输入的不一致，重新输入";
  static constexpr const char* kLoginLength = "密码少于6位或者大于20位";
  static constexpr const char* kPayLength = "密码须为6位数字";
  // A change that never reached the server says so (as the other forms do).
  static constexpr const char* kNetworkFailed = "网络出现问题";

  static std::optional<std::string> checkFields(int pswdType, const std::string& password,
                                                const std::string& repeat);
  static sys::Value passwordResetParameters(int pswdType, const std::string& oldPassword,
                                            const std::string& newPassword);

  // A secure field of these forms (15-point grey text; the number pad for the
  // payment password), and the thin full-width line between fields.
  static std::shared_ptr<ui::TextField> passwordField(const ui::Rect& frame,
                                                      const std::string& placeholder, int pswdType);
  static std::shared_ptr<ui::ImageView> line(double y);

  const std::shared_ptr<ui::TextField>& fristPassword() const { return fristPassword_; }
  const std::shared_ptr<ui::TextField>& repeatNewPassword() const { return repeatNewPassword_; }
  const std::shared_ptr<BaseButton>& submitBtn() const { return submitBtn_; }
  const std::shared_ptr<ui::Label>& hintLabel() const { return hintLabel_; }

 private:
  void changePswd();
  void answered(const std::optional<sys::Value>& answer, const std::string& password);

  int pswdType_ = 1;
  std::string oldPassword_;
  std::shared_ptr<ui::TextField> fristPassword_;
  std::shared_ptr<ui::TextField> repeatNewPassword_;
  std::shared_ptr<ui::Label> hintLabel_;
  std::shared_ptr<BaseButton> submitBtn_;
};

}  // namespace haldren
