#pragma once
// The set-up step after an IM registration, "输入昵称": a nickname and an
// avatar for the new IM user. "完成" sends the nickname, trimmed of blanks at
// both ends (a blank one is refused with "请输入昵称"); its answer is not
// looked at. The avatar button offers the camera ("拍照") and the photo
// library ("相册", the platform's picture picker); the picked picture goes up
// whole, as JPEG at quality 1.0, behind a spinner, and shows on the button
// once the service has it. A picked film is no avatar: it is only logged.
// Nothing leaves the screen by code.
#include <memory>
#include <string>
#include <vector>

#include "platform/services/im/ImClient.h"
#include "platform/ui/alerts/ActionSheet.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImagePickerController.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"

namespace haldren {

class ORVOSetDetailViewController : public ui::ViewController,
                                    public ui::ActionSheetDelegate,
                                    public ui::ImagePickerControllerDelegate {
 public:
  static constexpr const char* kClassName = "ORVOSetDetailViewController";
  static constexpr const char* kTitle = "输入昵称";
  static constexpr long kAvatarSheetTag = 201;

  void viewDidLoad() override;
  void touchesBegan(const std::vector<ui::Touch>& touches) override;

  void clickToFinish();
  void clickToSetAvatar();
  void photoClick();
  void cameraClick();

  void actionSheetClickedButton(ui::ActionSheet& sheet, int index) override;
  void imagePickerDidFinishPicking(ui::ImagePickerController& picker,
                                   const ui::ImagePickerInfo& info) override;
  void imagePickerDidCancel(ui::ImagePickerController& picker) override;

  const std::shared_ptr<ui::Button>& doneBtn() const { return doneBtn_; }
  const std::shared_ptr<ui::Button>& setAvatarBtn() const { return setAvatarBtn_; }
  const std::shared_ptr<ui::TextField>& nameTextF() const { return nameTextF_; }
  const ui::ViewPtr& baseLine() const { return baseLine_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

 private:
  void uploadAvatar(const ui::ImagePtr& picked);
  void presentPicker(ui::ImagePickerSourceType source, std::vector<std::string> mediaTypes);
  std::weak_ptr<ORVOSetDetailViewController> weakSelf();

  std::shared_ptr<ui::Button> doneBtn_;
  std::shared_ptr<ui::Button> setAvatarBtn_;
  std::shared_ptr<ui::TextField> nameTextF_;
  ui::ViewPtr baseLine_;
  std::shared_ptr<ui::Label> titleLabel_;
};

}  // namespace haldren
