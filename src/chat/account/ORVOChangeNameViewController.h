#pragma once
// The editor of one field of the own IM record: the nickname, the signature
// or the region (`updateType`, the field type sent). The field starts empty
// with the current value as its placeholder. Nickname and signature take at
// most 30 UTF-16 units: a longer text is cut back to the whole characters
// that fit (an emoji or a character with its marks is never split), with
// "最多输入 30 个字符"; the counter shows what is left. "保存" sends the text
// as it stands, also an empty one, then leaves with "修改成功", or stays with
// "修改失败": the service decides.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"

namespace haldren {

class ORVOChangeNameViewController : public ui::ViewController {
 public:
  static constexpr const char* kClassName = "ORVOChangeNameViewController";
  using UpdateType = unsigned;
  static constexpr UpdateType kNickname = 0;
  static constexpr UpdateType kSignature = 2;
  static constexpr UpdateType kRegion = 4;
  static constexpr std::size_t kMaxLength = 30;

  UpdateType updateType() const { return updateType_; }
  // Set before the view loads.
  void setUpdateType(UpdateType type) { updateType_ = type; }
  // Whether `type` names a field this editor changes.
  static bool isEditable(UpdateType type);

  void viewDidLoad() override;

  void clickToSave();
  void deleteText();
  void textFieldDidChangeName();
  void setupNavigationBar();
  void backClick();

  // The longest beginning of `text` of whole characters (grapheme clusters)
  // that is at most `maxUnits` UTF-16 units long.
  static std::string prefixOfWholeCharacters(const std::string& text, std::size_t maxUnits);

  const std::shared_ptr<ui::TextField>& nameTextField() const { return nameTextField_; }
  const ui::ViewPtr& baseLine() const { return baseLine_; }
  const std::shared_ptr<ui::Label>& suggestLabel() const { return suggestLabel_; }
  const std::shared_ptr<ui::Label>& charNumber() const { return charNumber_; }
  const std::shared_ptr<ui::Button>& deleteButton() const { return deleteButton_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

 private:
  bool isLimited() const { return updateType_ == kNickname || updateType_ == kSignature; }
  void showCount(std::size_t length);

  UpdateType updateType_ = kNickname;
  std::shared_ptr<ui::TextField> nameTextField_;
  ui::ViewPtr baseLine_;
  std::shared_ptr<ui::Label> suggestLabel_;
  std::shared_ptr<ui::Label> charNumber_;
  std::shared_ptr<ui::Button> deleteButton_;
  std::shared_ptr<ui::Label> titleLabel_;
};

}  // namespace haldren
