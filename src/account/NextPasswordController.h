#pragma once
// Step 2 of resetting a forgotten password: the title "忘记密码" and a
// NextPasswordView as large as its view, handed the type, the expected code
// and the number of step 1. Hides the tab bar while pushed.
#include <memory>
#include <string>

#include "account/NextPasswordView.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class NextPasswordController : public BaseViewController {
 public:
  NextPasswordController();

  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  const std::string& verifyStr() const { return verifyStr_; }
  void setVerifyStr(const std::string& value) { verifyStr_ = value; }
  const std::string& mobileNbr() const { return mobileNbr_; }
  void setMobileNbr(const std::string& value) { mobileNbr_ = value; }

  void viewDidLoad() override;

  const std::shared_ptr<NextPasswordView>& nextView() const { return nextView_; }

 private:
  int type_ = 2;
  std::string verifyStr_;
  std::string mobileNbr_;
  std::shared_ptr<NextPasswordView> nextView_;
};

}  // namespace haldren
