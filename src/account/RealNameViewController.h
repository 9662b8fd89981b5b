#pragma once
// Real-name authentication's form: the legal name and the identity-card
// number go to the server with `credentialIdentify` and the code the SMS step
// kept under `realNameCode`. Success writes 50 (under review) under
// `isCheck`; the success alert's button ends the road on the opener
// (`isFinancing` YES) or on the root.
//
// With `isCheck` YES the screen only shows a verified member's `realName`
// and `idCard` as the opener gave them, with no button.
#include <memory>
#include <optional>
#include <string>

#include "account/AccountFormController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/text/TextField.h"
#include "shell/widgets/BaseButton.h"

namespace haldren {

class RealNameViewController : public AccountFormController {
 public:
  RealNameViewController() = default;

  bool isCheck() const { return isCheck_; }
  void setIsCheck(bool value) { isCheck_ = value; }
  bool isFinancing() const { return isFinancing_; }
  void setIsFinancing(bool value) { isFinancing_ = value; }
  const std::string& realName() const { return realName_; }
  void setRealName(const std::string& value) { realName_ = value; }
  const std::string& idCard() const { return idCard_; }
  void setIdCard(const std::string& value) { idCard_ = value; }

  void viewDidLoad() override;

  // The button "提交".
  void submitNameAction();

  static constexpr const char* kEmpty = "请输入姓名和身份证";
  static constexpr const char* kSubmitted = "提交成功，正在审核";

  // The parameters of `credentialIdentify` from the session keys.
  static sys::Value credentialParameters(const std::string& name, const std::string& idCard);

  // Form mode.
  const std::shared_ptr<ui::TextField>& nameText() const { return nameText_; }
  const std::shared_ptr<ui::TextField>& IDcardText() const { return IDcardText_; }
  const std::shared_ptr<BaseButton>& submitBtn() const { return submitBtn_; }
  // Read-only mode.
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& idCardLabel() const { return idCardLabel_; }
  bool isSending() const { return sending_; }

 private:
  void setSending(bool sending);
  void answered(const std::optional<sys::Value>& answer);

  bool isCheck_ = false;
  bool isFinancing_ = false;
  std::string realName_;
  std::string idCard_;
  std::shared_ptr<ui::TextField> nameText_;
  std::shared_ptr<ui::TextField> IDcardText_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> idCardLabel_;
  std::shared_ptr<BaseButton> submitBtn_;
  bool sending_ = false;
};

}  // namespace haldren
