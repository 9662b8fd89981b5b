#pragma once
// The set-up step after an IM registration, "输入昵称": a nickname and an
// avatar for the new IM user. "完成" sends the nickname, trimmed of blanks at
// both ends (a blank one is refused with "请输入昵称"), and shows how it went.
// The avatar button offers the camera ("拍照") and the albums ("相册", the
// chat's album picker, still pictures only); the picked picture is scaled
// down, sent as JPEG behind a spinner, and shown on the button once the
// service has it. Nothing leaves the screen by code.
#include <memory>
#include <string>
#include <vector>

#include "chat/ORVOPhotoPickerViewControllerDelegate.h"
#include "platform/services/ImClient.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace haldren {

class ORVOSetDetailViewController : public ui::ViewController,
                                    public ui::ActionSheetDelegate,
                                    public ui::ImagePickerControllerDelegate,
                                    public ORVOPhotoPickerViewControllerDelegate {
 public:
  static constexpr const char* kClassName = "ORVOSetDetailViewController";
  static constexpr const char* kTitle = "输入昵称";
  static constexpr long kAvatarSheetTag = 201;
  // The longest side of an avatar sent, in pixels.
  static constexpr double kAvatarMostPixels = 640;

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
  void selectedPhotoArray(ui::ViewController& picker,
                          const std::vector<ui::ImagePtr>& photos) override;

  // The picture as the avatar goes up: at most kAvatarMostPixels on its
  // longest side, upright.
  static ui::ImagePtr avatarImage(const ui::ImagePtr& picked);

  const std::shared_ptr<ui::Button>& doneBtn() const { return doneBtn_; }
  const std::shared_ptr<ui::Button>& setAvatarBtn() const { return setAvatarBtn_; }
  const std::shared_ptr<ui::TextField>& nameTextF() const { return nameTextF_; }
  const ui::ViewPtr& baseLine() const { return baseLine_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

 private:
  void uploadAvatar(const ui::ImagePtr& picked);
  std::weak_ptr<ORVOSetDetailViewController> weakSelf();

  std::shared_ptr<ui::Button> doneBtn_;
  std::shared_ptr<ui::Button> setAvatarBtn_;
  std::shared_ptr<ui::TextField> nameTextF_;
  ui::ViewPtr baseLine_;
  std::shared_ptr<ui::Label> titleLabel_;
};

}  // namespace haldren
