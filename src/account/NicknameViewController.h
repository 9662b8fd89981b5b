#pragma once
// "昵称": the member's nickname in one field. "保存" checks with the server
// that the nickname is free (`parameterCheck`, type 1), then stores it
// (`userInfoReset` with the stored profile values of `nickDic`, loaded with
// `userInfo` first when the member's record has not come yet), in the session
// keys and in the IM service, and goes back. An empty field goes
// back at once. Every answer and failure stops the indicator; the check goes
// on only on return code 0 with `isavailable` 1.
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class NicknameViewController : public BaseViewController, public ui::TextFieldDelegate {
 public:
  static constexpr const char* kTaken = "该昵称已存在";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
  const std::shared_ptr<ui::Label>& alertLabel() const { return alertLabel_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }

  void saveAction();
  bool textFieldShouldReturn(ui::TextField& field) override;

 private:
  void textFieldChange();
  void loadData();
  void loadProfile();
  void rename(const sys::Value& nickDic);

  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<ui::Label> alertLabel_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
};

}  // namespace haldren
