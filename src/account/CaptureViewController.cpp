/*
 * Lays out the crop screen and runs its save chain: the crop is uploaded as a file, the IM service
 * gets the avatar, then the userImageReset command records the file name. Each step starts only
 * from the previous step's success callback. Every callback captures a shared pointer to the
 * screen, which keeps the screen alive until the callback runs. fileName_ and username_ carry the
 * upload's result into the later steps. Every failure path ends in failed().
 */
#include "account/CaptureViewController.h"

#include "account/IMAccount.h"
#include "account/SessionKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/alerts/ProgressHUD.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZAlertView.h"
#include "shell/command/PZDataService.h"
#include "shell/command/ReturnCode.h"
#include "shell/utilities/AvatarAddress.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

namespace {
constexpr const char* kFailed = "上传失败!";
}  // namespace

bool CaptureViewController::isPlainFileName(const std::string& name) {
  // Empty names and any ".." are refused before the character check, so "a..b" fails even though
  // each of its characters is allowed.
  if (name.empty() || name.find("..") != std::string::npos) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

void CaptureViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  const ui::Rect screen = ui::Screen::main().bounds();
  view()->setBackgroundColor(ui::Color::black());

  // Starts 64 points down, under the bar built below, and fills the rest of the screen.
  editor_ =
      std::make_shared<ui::ImageCropperView>(ui::Rect(0, 64, screen.width(), screen.height() - 64));
  editor_->setBorderColor(ui::Color::black());
  editor_->setBorderWidth(1);
  editor_->setCropBorderColor(ui::Color::gray());
  editor_->setCropBorderWidth(1);
  // An aspect ratio of 1 keeps the crop frame square.
  editor_->setCropAspectRatio(1);
  editor_->setImage(image_);
  view()->addSubview(editor_);

  // Its own bar: the picker's is hidden.
  auto bar = std::make_shared<ui::View>(ui::Rect(0, 0, screen.width(), 64));
  bar->setBackgroundColor(ui::Color::white(0.97));
  auto title = std::make_shared<ui::Label>(ui::Rect(80, 20, screen.width() - 160, 44));
  title->setText("图片裁剪");
  title->setTextAlignment(ui::TextAlignment::Center);
  title->setFont(ui::Font::boldSystem(17));
  bar->addSubview(title);
  auto cancel = std::make_shared<ui::Button>(ui::Rect(5, 20, 60, 44));
  cancel->setTitle("取消");
  cancel->setTitleColor(ui::Color::black());
  cancel->addTarget(this, &CaptureViewController::cancelButton, ui::ControlEvent::TouchUpInside);
  bar->addSubview(cancel);
  auto done = std::make_shared<ui::Button>(ui::Rect(screen.width() - 65, 20, 60, 44));
  done->setTitle("完成");
  done->setTitleColor(ui::Color::black());
  done->addTarget(this, &CaptureViewController::saveButton, ui::ControlEvent::TouchUpInside);
  bar->addSubview(done);
  view()->addSubview(bar);

  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  // Centred horizontally and 80 points above the vertical middle: on a 375×667 screen its origin
  // is (147.5, 253.5).
  indicator_->setFrame({screen.width() / 2 - 40, screen.height() / 2 - 80, 80, 80});
  indicator_->setBackgroundColor(ui::Color::black().withAlpha(0.8));
  indicator_->setCornerRadius(5);
  view()->addSubview(indicator_);
}

void CaptureViewController::cancelButton() {
  // The picker is this screen's navigation controller, so dismissing it closes the whole avatar
  // road.
  if (auto picker = navigationController()) picker->dismissViewController(true);
}

void CaptureViewController::saveButton() {
  indicator_->startAnimating();
  auto cropped = editor_->croppedImage();
  _loadMyImage(cropped);
  // The delegate receives the crop at once, before any upload answers, so the account page keeps
  // it even when a later step fails.
  if (delegate_) delegate_->passImage(cropped);
}

void CaptureViewController::failed() {
  indicator_->stopAnimating();
  ProgressIndicator::showMessage(kFailed, view());
}

void CaptureViewController::_loadMyImage(const ui::ImagePtr& cropped) {
  // shared_from_this needs the screen to be owned by a shared_ptr, as the table's make_shared
  // makes it.
  auto self = std::static_pointer_cast<CaptureViewController>(shared_from_this());
  if (!cropped) {
    failed();
    return;
  }
  PZDataService::upLoadFileWithURL(
      sys::Settings::current().uploadURL, cropped,
      [self](const std::optional<sys::Value>& answer) {
        // The file entry is element 1 of the answer; no answer, no element 1 or no fileName string
        // all count as a failed upload.
        const sys::Value* file = answer ? sys::at(*answer, 1) : nullptr;
        const auto name = file ? sys::stringAt(*file, "fileName") : std::nullopt;
        if (!name || !isPlainFileName(*name)) {
          sys::Log::write("error:upload answered no usable file name");
          self->failed();
          return;
        }
        // Both values are kept for later: uploadHeadImg sends the name, and the defaults key is
        // built from the username read here.
        self->fileName_ = *name;
        self->username_ = SessionKeys::username();
        self->uploadHeadImgToOrvo();
      },
      [self](const net::Error& error) {
        sys::Log::write("error:" + error.description());
        self->failed();
      });
}

void CaptureViewController::uploadHeadImgToOrvo() {
  auto self = std::static_pointer_cast<CaptureViewController>(shared_from_this());
  const std::string jpeg = image_ ? image_->jpegData(1.0) : std::string();
  IMAccount::updateAvatar(jpeg, [self](const std::optional<services::ImError>& error) {
    // HUDs on the view are hidden on both outcomes, before the branch.
    ui::ProgressHUD::hideAllHUDsForView(self->view(), true);
    if (error) {
      sys::Log::write("update headView fail");
      self->failed();
      return;
    }
    sys::Log::write("上传成功");
    self->uploadHeadImg();
  });
}

void CaptureViewController::uploadHeadImg() {
  auto self = std::static_pointer_cast<CaptureViewController>(shared_from_this());
  sys::Value secondDic = sys::Value::object();
  // Token and user id come from the stored session; image is the file name that the upload
  // returned.
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  secondDic["image"] = fileName_;
  PZDataService::send(
      Command::userImageReset, secondDic,
      [self](const std::optional<sys::Value>& answer) {
        sys::Log::write("recieved=" + (answer ? sys::describe(*answer) : std::string("(null)")));
        // The avatar's change counts as made when element 0, or its code,
        // is missing: only a code other than 0 (or an answer that cannot be
        // read) refuses it.
        const auto code = returnCodeOf(answer, AbsentCode::countsAsZero);
        // An answer with element 0 missing, or with no code in it, reaches this branch as well as
        // an explicit code 0.
        if (code == 0) {
          self->indicator_->stopAnimating();
          sys::UserDefaults::standard().setString(SessionKeys::avatarKey(self->username_),
                                                  avatarAddress(self->fileName_));
          // This screen is the alert's delegate, so tapping "确定" dismisses the picker.
          ui::AlertView::show("修改成功", "", self.get(), "确定");
          return;
        }
        self->failed();
        // The alert for a code shows only when a code could be read; an unreadable answer shows
        // only the failure message.
        if (code) PZAlertView::showAlertView(*code);
      },
      [self](const net::Error& error) {
        sys::Log::write("error=" + error.description());
        self->failed();
      });
}

void CaptureViewController::alertViewClickedButton(ui::AlertView&, int) {
  if (auto picker = navigationController()) picker->dismissViewController(true);
}

}  // namespace haldren
