/*
 * Fills a grouped table of two sections: section 0 holds the avatar and the nickname, read from
 * user defaults, and section 1 holds the mobile number and the real-name state, read from the
 * MineModel. A tap builds a screen through ScreenRegistry and pushes it on the navigation
 * controller of the view controller that owns the table. The avatar tap instead shows an action
 * sheet, whose choice opens the image picker with this table as its delegate. A picked image is
 * scaled and re-encoded, then pushed inside the picker as a CaptureViewController, which later
 * calls passImage to hand back the crop.
 */
#include "account/AuthenticationTableView.h"

#include "account/BaseSettingCell.h"
#include "account/CaptureViewController.h"
#include "account/SessionKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

AuthenticationTableView::AuthenticationTableView(const ui::Rect& frame)
    : PZBaseTableView(frame, ui::TableViewStyle::Grouped) {}

std::string AuthenticationTableView::realNameText(long long isCheck) {
  switch (isCheck) {
    case 48:
      return "未认证";
    case 49:
      return "已认证";
    case 50:
      return "审核中";
    case 51:
      return "认证失败";
    default:
      return "";
  }
}

std::optional<double> AuthenticationTableView::heightForRowAtIndexPath(ui::TableView&,
                                                                       const ui::IndexPath& path) {
  // Only the avatar row (section 0, row 0) is 70 points high, to fit its 50-point round picture;
  // every other row is 44.
  return path.section == 0 && path.row == 0 ? 70 : 44;
}

std::shared_ptr<ui::TableViewCell> AuthenticationTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const bool avatarRow = path.section == 0 && path.row == 0;
  // A new cell is built for every row instead of dequeued, so the avatar view added below is never
  // added to a cell that already has one.
  auto cell = std::make_shared<BaseSettingCell>(avatarRow ? 70 : 44);
  cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
  // The icon is hidden on every row, so titles start at x 15 instead of the cell's default 42.
  cell->imgView()->setHidden(true);
  cell->txLabel()->setFrame({15, avatarRow ? 25.0 : 12.0, 100, 20});
  cell->dtLabel()->setFrame({115, 15, 120, 15});
  cell->dtLabel()->setTextAlignment(ui::TextAlignment::Left);
  auto& defaults = sys::UserDefaults::standard();
  if (path.section == 0 && path.row == 0) {
    cell->txLabel()->setText("头像");
    const double width = ui::Screen::main().bounds().width();
    // Sits 80 points in from the right edge, so on a 375-point screen it spans x 295 to 345, 10
    // points below the row's top.
    auto avatar = std::make_shared<ui::ImageView>(ui::Rect(width - 80, 10, 50, 50));
    avatar->setCornerRadius(25);
    avatar->setClipsToBounds(true);
    // The address is stored per user, under the avatar key of the session username; a missing key
    // gives an empty address, and the loader gets the default picture with it.
    const std::string address =
        defaults.stringForKey(SessionKeys::avatarKey(SessionKeys::username())).value_or("");
    ui::ImageLoader::shared().setImage(*avatar, address, "默认头像50px.png");
    cell->contentView()->addSubview(avatar);
  } else if (path.section == 0) {
    // The nickname row narrows the title to 50 points and moves the detail to x 65, overriding the
    // frames set for every row above.
    cell->txLabel()->setFrame({15, 12, 50, 20});
    cell->txLabel()->setText("昵称");
    cell->dtLabel()->setFrame({65, 15, 120, 15});
    cell->dtLabel()->setText(defaults.stringForKey(SessionKeys::kNickName).value_or(""));
  } else if (path.row == 0) {
    cell->txLabel()->setText("手机认证");
    const sys::Value& mobile = mineModel_->mobileNbr();
    cell->dtLabel()->setText(shownText(mobile));
  } else {
    cell->txLabel()->setText("实名认证");
    // isCheck is read as an integer, and any value outside 48 to 51 leaves the detail empty.
    cell->dtLabel()->setText(realNameText(sys::integerValue(mineModel_->isCheck())));
  }
  return cell;
}

// Pushes only when there is both a screen and a navigation controller above the owning view
// controller; otherwise it logs and returns, so a null screen or a table outside a navigation
// stack opens nothing.
void AuthenticationTableView::push(const ui::ViewControllerPtr& screen) {
  auto owner = viewController();
  auto navigation = owner ? owner->navigationController() : nullptr;
  if (!screen || !navigation) {
    sys::Log::write("account page: nothing to open");
    return;
  }
  navigation->pushViewController(screen, true);
}

void AuthenticationTableView::didSelectRowAtIndexPath(ui::TableView& table,
                                                      const ui::IndexPath& path) {
  // Deselects first, so the highlight clears even when the tap opens nothing, as with isCheck 50.
  table.deselectRowAtIndexPath(path, true);
  if (path.section == 0 && path.row == 0) {
    // The sheet has no destructive button, and its handler matches the two choices by title rather
    // than by index.
    auto sheet = std::make_shared<ui::ActionSheet>("", this, "取消", std::nullopt,
                                                   std::vector<std::string>{"拍照", "相册"});
    sheet->showInView(window());
    return;
  }
  if (path.section == 0) {
    push(ScreenRegistry::create("NicknameViewController"));
    return;
  }
  if (path.row == 0) {
    push(ScreenRegistry::create("MobileViewController"));
    return;
  }
  const long long isCheck = sys::integerValue(mineModel_->isCheck());
  // Not verified, or refused: the member applies (again).
  if (isCheck == 48 || isCheck == 51) {
    push(ScreenRegistry::create("GetVerifyCodeController"));
  } else if (isCheck == 49) {
    // A verified member opens the read-only form; the properties carry isCheck YES together with
    // the model's name and ID number, and the registered factory reads them.
    sys::Value properties = sys::Value::object();
    properties["isCheck"] = true;
    properties["realName"] = mineModel_->realName();
    properties["idCard"] = mineModel_->idCard();
    push(ScreenRegistry::create("RealNameViewController", properties));
  }
}

void AuthenticationTableView::actionSheetClickedButton(ui::ActionSheet& sheet, int index) {
  // Buttons are told apart by title, so the cancel button and any other index fall through and do
  // nothing.
  const std::string title = sheet.buttonTitleAtIndex(index);
  if (title == "拍照") {
    if (ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera)) {
      openPicker(ui::ImagePickerSourceType::Camera);
    } else {
      // Without a camera, for example on the simulator, the photo library opens instead.
      sys::Log::write("模拟器无法打开相机");
      openPicker(ui::ImagePickerSourceType::PhotoLibrary);
    }
  } else if (title == "相册") {
    openPicker(ui::ImagePickerSourceType::PhotoLibrary);
  }
}

void AuthenticationTableView::openPicker(ui::ImagePickerSourceType source) {
  auto owner = viewController();
  if (!owner) return;
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setSourceType(source);
  // The table is the picker's delegate, so both a finished pick and a cancel come back to it.
  picker->setPickerDelegate(this);
  owner->presentViewController(picker, true);
}

void AuthenticationTableView::imagePickerDidFinishPicking(ui::ImagePickerController& picker,
                                                          const ui::ImagePickerInfo& info) {
  ui::Application::shared().setStatusBarHidden(false);
  // Anything that is not an image, or has no original image, leaves the picker open with nothing
  // pushed.
  if (info.mediaType != ui::kMediaTypeImage || !info.originalImage) return;
  // Made smaller, then through PNG (JPEG when PNG gives nothing) and back:
  // bytes the client made itself, decoded whole.
  auto scaled = info.originalImage->scaledByFactor(0.3);
  ui::ImagePtr image;
  // When scaling or both encodings fail, image stays null, the method returns and the picker stays
  // open.
  if (scaled) {
    std::string data = scaled->pngData();
    if (data.empty()) data = scaled->jpegData(1.0);
    image = ui::Image::fromData(data);
  }
  if (!image) return;
  auto capture = std::make_shared<CaptureViewController>();
  capture->setImage(image);
  // shared_from_this needs the table to be owned by a shared_ptr, as AuthenticationViewController
  // makes it; the crop screen keeps that pointer as its delegate.
  capture->setDelegate(std::static_pointer_cast<AuthenticationTableView>(shared_from_this()));
  // The picker's bar is hidden because the crop screen draws its own 64-point bar.
  picker.setNavigationBarHidden(true);
  picker.pushViewController(capture, true);
}

void AuthenticationTableView::imagePickerDidCancel(ui::ImagePickerController& picker) {
  // A cancel in the picker dismisses the whole picker; the crop screen handles its own cancel
  // button.
  picker.dismissViewController(true);
}

void AuthenticationTableView::passImage(const ui::ImagePtr& image) {
  // Keeps the latest crop and reloads every row.
  image_ = image;
  reloadData();
}

}  // namespace haldren
