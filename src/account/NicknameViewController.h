#pragma once
// The nickname change, pushed by the account page: the server checks the
// new nickname is free (`parameterCheck`), then stores it (`userInfoReset`,
// carrying the stored profile values `nickDic` back unchanged); only then
// does it go into the session key `nickName` and the IM profile.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewController.h"

namespace haldren {

class NicknameViewController : public BaseViewController, public ui::TextFieldDelegate {
 public:
  static constexpr const char* kTaken = "该昵称已存在";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void touchesBegan(const std::vector<ui::Touch>& touches) override;

  // "保存".
  void saveAction();
  void textFieldChange();
  bool textFieldShouldReturn(ui::TextField& field) override;

  // The `userInfoReset` parameters: the stored `nickDic`, then token,
  // userId and userName (the escaped nickname) over them.
  static sys::Value resetParameters(const std::string& escapedNickname);

  const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }
  const std::shared_ptr<ui::Label>& alertLabel() const { return alertLabel_; }
  const std::shared_ptr<ui::Button>& saveButton() const { return saveButton_; }

 private:
  void parameterCheck(const std::string& nickname);
  void loadData(const std::string& nickname);

  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<ui::Label> alertLabel_;
  std::shared_ptr<ui::Button> saveButton_;
};

}  // namespace haldren
