#include "account/AuthenticationTableView.h"

#include "account/BaseSettingCell.h"
#include "account/NicknameViewController.h"
#include "account/SessionKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/ScreenRegistry.h"

namespace haldren {

namespace {

std::string fieldText(const MineModel* model, const char* name) {
  if (!model) return {};
  const sys::Value& value = model->valueForKey(name);
  return value.is_null() ? std::string() : sys::describe(value);
}

}  // namespace

void AuthenticationTableView::createViews() {
  PZBaseTableView::createViews();
  registerClass<BaseSettingCell>(BaseSettingCell::kIdentifier);
}

std::string AuthenticationTableView::realNameState(long long isCheck) {
  switch (isCheck) {
    case 48:
      return "未认证";
    case 49:
      return "已认证";
    case 50:
      return "审核中";
    default:
      return {};
  }
}

long long AuthenticationTableView::isCheck() const {
  if (!mineModel_) return 0;
  const sys::Value& value = mineModel_->valueForKey("isCheck");
  return value.is_null() ? 0 : sys::integerValue(value);
}

std::optional<double> AuthenticationTableView::heightForRowAtIndexPath(ui::TableView&,
                                                                       const ui::IndexPath& path) {
  return path.section == 0 && path.row == 0 ? 70 : 44;
}

std::shared_ptr<ui::TableViewCell> AuthenticationTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  auto cell =
      std::dynamic_pointer_cast<BaseSettingCell>(dequeueReusableCell(BaseSettingCell::kIdentifier));
  if (!cell) cell = std::make_shared<BaseSettingCell>();
  cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setIconZooms(false);
  cell->imgView()->setHidden(true);
  cell->imgView()->setCornerRadius(0);
  cell->dtLabel()->setText("");

  const bool avatarRow = path.section == 0 && path.row == 0;
  const bool nicknameRow = path.section == 0 && path.row == 1;
  cell->txLabel()->setFrame(ui::Rect(15, avatarRow ? 25 : 12, nicknameRow ? 50 : 100, 20));
  cell->dtLabel()->setFrame(ui::Rect(cell->txLabel()->frame().maxX(), 15, 120, 15));
  cell->dtLabel()->setTextAlignment(ui::TextAlignment::Left);

  if (avatarRow) {
    cell->txLabel()->setText("头像");
    const double W = ui::Screen::main().bounds().width();
    cell->imgView()->setHidden(false);
    cell->imgView()->setFrame(ui::Rect(W - 80, 10, 50, 50));
    cell->imgView()->setCornerRadius(25);
    const auto address =
        sys::UserDefaults::standard().stringForKey(SessionKeys::avatarKey(SessionKeys::username()));
    ui::ImageLoader::shared().setImage(*cell->imgView(), address.value_or(""), "默认头像50px.png");
  } else if (nicknameRow) {
    cell->txLabel()->setText("昵称");
    const sys::Value nickName = SessionKeys::stored(SessionKeys::kNickName);
    cell->dtLabel()->setText(nickName.is_null() ? std::string() : sys::describe(nickName));
  } else if (path.row == 0) {
    cell->txLabel()->setText("手机认证");
    cell->dtLabel()->setText(fieldText(mineModel_.get(), "mobileNbr"));
  } else {
    cell->txLabel()->setText("实名认证");
    cell->dtLabel()->setText(realNameState(isCheck()));
  }
  return cell;
}

void AuthenticationTableView::didSelectRowAtIndexPath(ui::TableView& table,
                                                      const ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  if (path.section == 0 && path.row == 0) {
    auto sheet = std::make_shared<ui::ActionSheet>("", ui::Weak<ui::ActionSheetDelegate>(this),
                                                   std::optional<std::string>("取消"), std::nullopt,
                                                   std::vector<std::string>{"拍照", "相册"});
    sheet->showInView(std::static_pointer_cast<ui::View>(shared_from_this()));
    return;
  }
  if (path.section == 0) {
    push(std::make_shared<NicknameViewController>());
  } else if (path.row == 0) {
    push(ScreenRegistry::create("MobileViewController"));
  } else if (isCheck() == 48) {
    push(ScreenRegistry::create("GetVerifyCodeController"));
  } else if (isCheck() == 49) {
    sys::Value properties = sys::Value::object();
    properties["isCheck"] = true;
    properties["realName"] = mineModel_->valueForKey("realName");
    properties["idCard"] = mineModel_->valueForKey("idCard");
    push(ScreenRegistry::create("RealNameViewController", properties));
  }
}

void AuthenticationTableView::push(const ui::ViewControllerPtr& screen) {
  auto owner = viewController();
  auto navigation = owner ? owner->navigationController() : nullptr;
  if (!screen || !navigation) {
    sys::Log::write("no screen to open");
    return;
  }
  navigation->pushViewController(screen, true);
}

void AuthenticationTableView::actionSheetClickedButton(ui::ActionSheet& sheet, int index) {
  const std::string title = sheet.buttonTitleAtIndex(index);
  if (title == "拍照") {
    openPicker(true);
  } else if (title == "相册") {
    openPicker(false);
  }
}

void AuthenticationTableView::openPicker(bool camera) {
  sys::Log::write(std::string("no photo picker for ") + (camera ? "the camera" : "the library"));
}

void AuthenticationTableView::passImage(const ui::ImagePtr& image) {
  image_ = image;
  reloadData();
}

}  // namespace haldren
