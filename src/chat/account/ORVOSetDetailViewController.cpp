/*
 * Builds the nickname and avatar screen and answers its buttons; viewDidLoad makes every widget
 * the handlers use, so it must run first. The done button trims the field and sends the nickname
 * to the IM client. The avatar button raises an action sheet whose chosen title opens a picker
 * through presentPicker. The picker's answer reaches uploadAvatar, which sends the picture and
 * then, on the main run loop, updates the button only if the screen still lives.
 */
#include "chat/account/ORVOSetDetailViewController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

namespace {

// Used both to build the sheet and to match the tapped button, so one string serves both sides.
constexpr const char* kCameraTitle = "拍照";
constexpr const char* kAlbumTitle = "相册";

// Blanks (white space, not line breaks) off both ends.
std::string trimBlanks(const std::string& text) {
  // Only spaces and tabs count. For two spaces, Amy, a space and a tab, first is 2 and last is 4,
  // so substr(2, 3) is Amy. An all-blank text gives npos and an empty result, which clickToFinish
  // refuses.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

// shared_from_this needs the controller to be owned by a shared_ptr when this runs; the cast is to
// this class, which the object is.
std::weak_ptr<ORVOSetDetailViewController> ORVOSetDetailViewController::weakSelf() {
  return std::static_pointer_cast<ORVOSetDetailViewController>(shared_from_this());
}

void ORVOSetDetailViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::whiteColor());
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  navigationItem()->setHidesBackButton(true);
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 0, 200, 44));
  titleLabel_->setBackgroundColor(ui::Color::clear());
  titleLabel_->setFont(ui::Font::boldSystem(20));
  titleLabel_->setTextColor(ui::Color::whiteColor());
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setText(kTitle);
  setTitle(kTitle);
  navigationItem()->setTitleView(titleLabel_);

  // Layout follows the screen width: the 56-point avatar is centred, so a width of 320 puts it at
  // x 132, and a radius of 28, half its side, with clipping makes it round.
  const double width = ui::Screen::main().bounds().width();
  setAvatarBtn_ =
      std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect((width - 56) / 2, 30, 56, 56));
  setAvatarBtn_->setBackgroundImage(ui::Image::named("默认头像50px.png"));
  setAvatarBtn_->setCornerRadius(28);
  setAvatarBtn_->setClipsToBounds(true);
  setAvatarBtn_->addTarget(this, &ORVOSetDetailViewController::clickToSetAvatar,
                           ui::ControlEvent::TouchUpInside);
  view()->addSubview(setAvatarBtn_);

  nameTextF_ = std::make_shared<ui::TextField>(ui::Rect(20, 110, width - 40, 44));
  nameTextF_->setPlaceholder("请输入昵称");
  nameTextF_->setTextColor(ui::Color::rgb255(85, 85, 85));
  view()->addSubview(nameTextF_);
  // The half-point underline sits at y 154, the field's bottom (110 plus 44), and the done button
  // starts 30 points below it.
  baseLine_ = std::make_shared<ui::View>(ui::Rect(20, 154, width - 40, 0.5));
  baseLine_->setBackgroundColor(ui::Color::rgb255(193, 210, 236));
  view()->addSubview(baseLine_);

  doneBtn_ =
      std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(20, 184, width - 40, 44));
  doneBtn_->setTitle("完成");
  doneBtn_->setTitleColor(ui::Color::whiteColor());
  doneBtn_->setBackgroundColor(ui::Color::rgb255(111, 214, 107));
  doneBtn_->setCornerRadius(5);
  doneBtn_->addTarget(this, &ORVOSetDetailViewController::clickToFinish,
                      ui::ControlEvent::TouchUpInside);
  view()->addSubview(doneBtn_);
  // The keyboard comes up at once, so the nickname can be typed without a tap.
  nameTextF_->becomeFirstResponder();
}

void ORVOSetDetailViewController::touchesBegan(const std::vector<ui::Touch>&) {
  view()->endEditing(true);
}

// --- nickname --------------------------------------------------------------------------

void ORVOSetDetailViewController::clickToFinish() {
  const std::string nickname = trimBlanks(nameTextF_->text());
  // A nickname left empty after trimming only shows a message; nothing is sent.
  if (nickname.empty()) {
    ProgressIndicator::showMessage("请输入昵称", view());
    return;
  }
  // The answer is not looked at: the screen stays as it is.
  services::Im::client().updateMyInfo(
      services::ImProfileChange::nickname(nickname),
      [](const std::optional<services::ChatUser>&, const std::optional<services::ImError>&) {});
}

// --- avatar ----------------------------------------------------------------------------

void ORVOSetDetailViewController::clickToSetAvatar() {
  // The keyboard goes down before the sheet shows; the tag lets the shared delegate callback pick
  // this sheet out.
  nameTextF_->resignFirstResponder();
  auto sheet = std::make_shared<ui::ActionSheet>(
      "更换头像", ui::Weak<ui::ActionSheetDelegate>(this), "取消", std::nullopt,
      std::vector<std::string>{kCameraTitle, kAlbumTitle});
  sheet->setTag(kAvatarSheetTag);
  sheet->showInView(nullptr);
}

void ORVOSetDetailViewController::actionSheetClickedButton(ui::ActionSheet& sheet, int index) {
  if (sheet.tag() != kAvatarSheetTag) return;
  // The button is matched by its title, so the cancel button and any other index fall through and
  // do nothing.
  const std::string title = sheet.buttonTitleAtIndex(index);
  if (title == kCameraTitle) {
    cameraClick();
  } else if (title == kAlbumTitle) {
    photoClick();
  }
}

void ORVOSetDetailViewController::presentPicker(ui::ImagePickerSourceType source,
                                                std::vector<std::string> mediaTypes) {
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setSourceType(source);
  picker->setMediaTypes(std::move(mediaTypes));
  // Camera controls are only set for the camera; the delegate is this controller, so the picker's
  // answers come to imagePickerDidFinishPicking and imagePickerDidCancel.
  if (source == ui::ImagePickerSourceType::Camera) picker->setShowsCameraControls(true);
  picker->setModalTransitionStyle(ui::ModalTransitionStyle::CoverVertical);
  picker->setPickerDelegate(ui::Weak<ui::ImagePickerControllerDelegate>(this));
  presentViewController(picker, true);
}

void ORVOSetDetailViewController::cameraClick() {
  // Without a camera the choice does nothing. The camera asks for still images only, while the
  // library offers every media type it has, so a film can come back from it.
  if (!ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera)) return;
  presentPicker(ui::ImagePickerSourceType::Camera, {ui::kMediaTypeImage});
}

void ORVOSetDetailViewController::photoClick() {
  presentPicker(
      ui::ImagePickerSourceType::PhotoLibrary,
      ui::ImagePickerController::availableMediaTypes(ui::ImagePickerSourceType::PhotoLibrary));
}

void ORVOSetDetailViewController::imagePickerDidFinishPicking(ui::ImagePickerController& picker,
                                                              const ui::ImagePickerInfo& info) {
  sys::Log::write("Action - imagePickerController");
  // A film or a missing picture is only logged; either way the picker is dismissed.
  if (info.mediaType != ui::kMediaTypeImage || !info.originalImage) {
    sys::Log::write("avatar: only a still picture can be an avatar");
  } else {
    uploadAvatar(info.originalImage);
  }
  picker.dismissViewController(true);
}

void ORVOSetDetailViewController::imagePickerDidCancel(ui::ImagePickerController& picker) {
  picker.dismissViewController(true);
}

void ORVOSetDetailViewController::uploadAvatar(const ui::ImagePtr& picked) {
  // The indicator stays until the answer's handler hides every indicator of the view.
  ProgressIndicator::showMessageToView("正在上传！", view());
  // The whole picture, as picked.
  const ui::ImagePtr image = picked;
  const std::string jpeg = image->jpegData(1.0);
  // The request holds the screen only weakly, so a closed screen is not kept alive and its late
  // answer does nothing. The handling is posted to the main run loop, where the views change.
  auto weak = weakSelf();
  services::Im::client().updateMyInfo(services::ImProfileChange::avatar(jpeg),
                                      [weak, image](const std::optional<services::ChatUser>&,
                                                    const std::optional<services::ImError>& error) {
                                        sys::RunLoop::main().post([weak, image, error] {
                                          auto self = weak.lock();
                                          if (!self) return;
                                          ProgressIndicator::hideAll(self->view(), true);
                                          // On failure the button keeps its old picture; on
                                          // success it shows the same picture that was sent.
                                          if (error) {
                                            sys::Log::write("update headView fail");
                                            ProgressIndicator::showMessage("上传失败!",
                                                                           self->view());
                                            return;
                                          }
                                          ProgressIndicator::showMessage("上传成功", self->view());
                                          self->setAvatarBtn_->setBackgroundImage(image);
                                        });
                                      });
}

}  // namespace haldren
