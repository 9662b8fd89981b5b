#pragma once
// Step 2 of resetting a forgotten password: the new password twice, then
// `findPassword` with the session, the number and code of step 1, `pswdType`
// type + 48 and the upper-case digest. The success alert's button makes a new tab
// shell the window's root.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/views/View.h"

namespace haldren {

class NextPasswordView : public ui::View {
 public:
  // `type`: 1 the login password, 2 the payment password (number pad).
  NextPasswordView(const ui::Rect& frame, int type);

  int type() const { return type_; }
  const std::string& verifyStr() const { return verifyStr_; }
  void setVerifyStr(const std::string& value) { verifyStr_ = value; }
  const std::string& mobileNbr() const { return mobileNbr_; }
  void setMobileNbr(const std::string& value) { mobileNbr_ = value; }

  void nextBtnAction();
  void tapAction();

  static constexpr const char* kMismatch = "两次密码输入不一致，请重新输入";
  static constexpr const char* kNotSix = "支付密码须为6位数字";
  static constexpr const char* kSuccess = "修改成功，请记住您的新密码";
  static constexpr long kSuccessTag = 100;

  // The message of the first failing check for `type`, or nothing.
  static std::optional<std::string> checkFields(int type, const std::string& password,
                                                const std::string& repeat);
  sys::Value findPasswordParameters(const std::string& password) const;

  const std::shared_ptr<ui::TextField>& pwdField1() const { return pwdField1_; }
  const std::shared_ptr<ui::TextField>& pwdField2() const { return pwdField2_; }
  const std::shared_ptr<ui::Button>& nextBtn() const { return nextBtn_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }

 private:
  void loadPasswordData();
  void answered(const std::optional<sys::Value>& answer);

  int type_;
  std::string verifyStr_;
  std::string mobileNbr_;
  std::shared_ptr<ui::TextField> pwdField1_;
  std::shared_ptr<ui::TextField> pwdField2_;
  std::shared_ptr<ui::Button> nextBtn_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
};

}  // namespace haldren
