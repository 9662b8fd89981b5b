#pragma once
// Step 1 of resetting a forgotten password (payment password: `type` 2;
// login password: `type` 1): the mobile number, a code of type 2·`type`, and
// "下一步", which opens step 2 (NextPasswordController) when the typed code
// equals the expected one. The view does the work; its controller only
// carries the type and the title.
//
// The expected code starts as a placeholder that no SMS code can equal; until
// a code has come, nothing the member types matches, the placeholder itself
// included. An answer that brings no code leaves the check to the server:
// the typed code goes on to step 2, which sends it (ExpectedCode). The
// number the last code went to is remembered: step 2 sends that number,
// whatever the field holds by then.
#include <memory>
#include <string>

#include "account/CodeCountDown.h"
#include "account/PhoneVerifyCode.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/views/View.h"
#include "shell/widgets/BaseButton.h"

namespace haldren {

class ForgetPasswordView : public ui::View {
 public:
  explicit ForgetPasswordView(const ui::Rect& frame);

  int type() const { return type_; }
  void setType(int type) { type_ = type; }

  void getVerifyAction();
  void nextBtnAction();
  void tapAction();

  // The placeholder of the expected code: 31 characters of digits, lower-case
  // letters, one '[' and one '-'.
  static constexpr const char* kNoCode = "k3v9x7q2[m5w8r1t4-z6p0n8b2c5d7f";
  static constexpr const char* kBadNumber = "请输入正确的号码";
  static constexpr const char* kBadCode = "请输入正确的验证码";
  // This screen's own number rule: 11 characters beginning with 12, 13, 15,
  // 17 or 18.
  static bool acceptsNumber(const std::string& number);

  // The bordered box of two rows with captions, as both steps show it; the
  // fields are made by the caller and placed in the rows.
  static std::shared_ptr<ui::View> makeBox(double width, const char* firstCaption,
                                           const std::shared_ptr<ui::TextField>& firstField,
                                           const char* secondCaption,
                                           const std::shared_ptr<ui::TextField>& secondField,
                                           double secondFieldWidth);
  // The red "下一步" with rounded corners under the box.
  static std::shared_ptr<ui::Button> makeNextButton(double width);

  const std::shared_ptr<ui::TextField>& usrField() const { return usrField_; }
  const std::shared_ptr<ui::TextField>& identifyField() const { return identifyField_; }
  const std::shared_ptr<BaseButton>& getVerifyBtn() const { return getVerifyBtn_; }
  const std::shared_ptr<ui::Button>& nextBtn() const { return nextBtn_; }
  std::string verifyStr() const { return expected_.code().value_or(kNoCode); }
  const ExpectedCode& expectedCode() const { return expected_; }
  const std::string& mobileNbr() const { return mobileNbr_; }
  const CodeCountDown& countDown() const { return countDown_; }

 private:
  void loadVerifyData();

  int type_ = 2;
  std::shared_ptr<ui::TextField> usrField_;
  std::shared_ptr<ui::TextField> identifyField_;
  std::shared_ptr<BaseButton> getVerifyBtn_;
  std::shared_ptr<ui::Button> nextBtn_;
  ExpectedCode expected_;
  std::string mobileNbr_;
  CodeCountDown countDown_;
};

}  // namespace haldren
