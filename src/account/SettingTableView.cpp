#include "account/SettingTableView.h"

#include "account/BaseSettingCell.h"
#include "account/IMAccount.h"
#include "account/LoginViewController.h"
#include "account/SessionKeys.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "shell/PZDataService.h"
#include "shell/ScreenRegistry.h"

namespace haldren {

namespace {

constexpr long kBadgeStripTag = 300;
constexpr const char* kRowBackground = "u39_setting.png";

double screenWidth() {
  return ui::Screen::main().bounds().width();
}

long long field(const MineModel* model, const char* name) {
  if (!model) return 0;
  const sys::Value& value = model->valueForKey(name);
  return value.is_null() ? 0 : sys::integerValue(value);
}

struct Row {
  const char* icon;
  const char* title;
};

// Sections 1 to 3 (section 0 is the profile row).
const std::vector<std::vector<Row>>& rows() {
  static const std::vector<std::vector<Row>> table = {
      {},
      {{"登录密码1.png", "登录密码"}, {"交易密码1.png", "支付密码"}, {"银行卡1.png", "我的银行卡"}},
      {{"更新2.png", "当前版本"}},
      {{"点赞2.png", "去评分"},
       {"意见反馈2.png", "意见反馈"},
       {"帮助中心3.png", "帮助中心"},
       {"logo2.png", "关于Haldren"}},
  };
  return table;
}

}  // namespace

void SettingTableView::createViews() {
  PZBaseTableView::createViews();
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  registerClass<BaseSettingCell>(BaseSettingCell::kIdentifier);
  controllerList_ = {{"", ""},
                     {"FeedbackViewController", "意见反馈"},
                     {"HelpCenterViewController", "帮助中心"},
                     {"AboutViewController", "关于Haldren"}};

  const ui::Rect screen = ui::Screen::main().bounds();
  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  indicator_->setFrame(
      ui::Rect((screen.width() - 80) / 2, (screen.height() - 64 - 80) / 2, 80, 80));
  indicator_->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.8));
  indicator_->setCornerRadius(5);
  indicator_->setHidesWhenStopped(true);
  addSubview(indicator_);
}

std::vector<std::string> SettingTableView::badgesFor(const MineModel* model) {
  std::vector<std::string> badges = {"phone.png"};
  if (field(model, "isCheck") == 49) badges.emplace_back("people.png");
  if (field(model, "isSetDrawPswd") == 1) badges.emplace_back("lock.png");
  return badges;
}

long SettingTableView::numberOfRowsInSection(ui::TableView&, long section) {
  static const long counts[] = {1, 3, 1, 4};
  return section >= 0 && section < 4 ? counts[section] : 0;
}

std::optional<double> SettingTableView::heightForRowAtIndexPath(ui::TableView&,
                                                                const ui::IndexPath& path) {
  return path.section == 0 ? 100 : 44;
}

std::optional<double> SettingTableView::heightForFooterInSection(ui::TableView&, long section) {
  return section == 3 ? 90 : 16;
}

ui::ViewPtr SettingTableView::viewForFooterInSection(ui::TableView&, long section) {
  if (section != 3) return nullptr;
  auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, screenWidth(), 90));
  logoutButton_ = std::make_shared<ui::Button>(ui::Rect((screenWidth() - 200) / 2, 25, 200, 40));
  logoutButton_->setBackgroundColor(ui::Color::rgb255(251, 77, 83));
  logoutButton_->setCornerRadius(5);
  logoutButton_->setTitle("退出登录");
  logoutButton_->setTitleColor(ui::Color::whiteColor());
  logoutButton_->titleLabel()->setFont(ui::Font::system(18));
  logoutButton_->addTarget(this, &SettingTableView::signOut, ui::ControlEvent::TouchUpInside);
  footer->addSubview(logoutButton_);
  return footer;
}

std::shared_ptr<ui::TableViewCell> SettingTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  auto cell =
      std::dynamic_pointer_cast<BaseSettingCell>(dequeueReusableCell(BaseSettingCell::kIdentifier));
  if (!cell) cell = std::make_shared<BaseSettingCell>();
  // A reused cell is set up afresh: the profile row changes its frames.
  if (auto strip = cell->contentView()->viewWithTag(kBadgeStripTag)) strip->removeFromSuperview();
  cell->imgView()->setFrame(ui::Rect(7, 7, 30, 30));
  cell->txLabel()->setFrame(ui::Rect(42, 11, 80, 20));
  cell->dtLabel()->setText("");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto background = std::make_shared<ui::ImageView>(ui::Image::named(kRowBackground));
  background->setFrame(ui::Rect(0, 0, screenWidth(), path.section == 0 ? 100 : 44));
  cell->setBackgroundView(background);
  cell->setAccessoryType(path.section == 2 ? ui::TableViewCellAccessory::None
                                           : ui::TableViewCellAccessory::DisclosureIndicator);

  if (path.section == 0) {
    configureProfile(*cell);
    return cell;
  }
  const Row& row = rows().at(path.section).at(path.row);
  cell->imgView()->setImage(ui::Image::named(row.icon));
  cell->setIconZooms(false);
  cell->txLabel()->setText(row.title);
  if (path.section == 2) cell->dtLabel()->setText(kVersion);
  return cell;
}

void SettingTableView::configureProfile(BaseSettingCell& cell) {
  cell.imgView()->setFrame(ui::Rect(7, 10, 80, 80));
  cell.txLabel()->setFrame(ui::Rect(7 + 80 + 10, 25, 200, 20));
  if (!isLogin_) {
    cell.imgView()->setImage(ui::Image::named("默认头像50px.png"));
    cell.setIconZooms(false);
    cell.txLabel()->setText("昵称");
    return;
  }
  cell.setIconZooms(true);
  const std::string username = SessionKeys::username();
  const auto address = sys::UserDefaults::standard().stringForKey(SessionKeys::avatarKey(username));
  ui::ImageLoader::shared().setImage(*cell.imgView(), address.value_or(""), "默认头像50px.png");
  const sys::Value nickName = SessionKeys::stored(SessionKeys::kNickName);
  cell.txLabel()->setText(nickName.is_null() ? std::string() : sys::describe(nickName));

  auto strip = std::make_shared<ui::View>(ui::Rect(97, 25 + 20 + 5, 200, 20));
  strip->setTag(kBadgeStripTag);
  double x = 0;
  for (const std::string& badge : badgesFor(mineModel_.get())) {
    auto icon = std::make_shared<ui::ImageView>(ui::Image::named(badge));
    icon->setFrame(ui::Rect(x, 0, 20, 20));
    strip->addSubview(icon);
    x += 30;
  }
  cell.contentView()->addSubview(strip);
}

void SettingTableView::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  if (path.section == 2) {
    ui::Application::shared().openURL(sys::Settings::current().appStoreURL);
    return;
  }
  const bool needsLogin = path.section == 0 || path.section == 1;
  if (needsLogin && !isLogin_) {
    showLoginAlert();
    return;
  }
  switch (path.section) {
    case 0: {
      sys::Value properties = sys::Value::object();
      properties["mineModel"] = mineModel_ ? mineModel_->dictionary() : sys::Value::object();
      auto screen = ScreenRegistry::create("AuthenticationViewController", properties);
      if (auto holder = std::dynamic_pointer_cast<MineModelHolder>(screen)) {
        holder->setMineModel(mineModel_);
      }
      push(screen);
      break;
    }
    case 1:
      if (path.row == 0) {
        pushByName("ChangePasswordViewController", {{"pswdType", 1}});
      } else if (path.row == 1) {
        if (field(mineModel_.get(), "isSetDrawPswd") != 0) {
          pushByName("ChangePayPswdViewController", {{"isSetDrawPswd", true}});
        } else {
          pushByName("DrawingPswdViewController", {{"isSetDrawPswd", false}});
        }
      } else {
        pushByName("BankCardViewController", sys::Value::object());
      }
      break;
    case 3:
      if (path.row == 0) {
        ui::Application::shared().openURL(sys::Settings::current().appReviewURL);
      } else {
        const auto& [className, title] = controllerList_.at(path.row);
        auto screen = ScreenRegistry::create(className);
        if (screen) screen->setTitle(title);
        push(screen);
      }
      break;
    default:
      break;
  }
}

void SettingTableView::push(const ui::ViewControllerPtr& screen) {
  auto owner = viewController();
  auto navigation = owner ? owner->navigationController() : nullptr;
  if (!screen || !navigation) {
    sys::Log::write("no screen to open");
    return;
  }
  navigation->pushViewController(screen, true);
}

void SettingTableView::pushByName(const std::string& className, const sys::Value& properties) {
  auto screen = ScreenRegistry::create(className, properties);
  if (!screen) sys::Log::write("no screen registered for " + className);
  push(screen);
}

void SettingTableView::showLoginAlert() {
  auto alert = ui::AlertView::show(kNotLoggedIn, kNotLoggedInMessage,
                                   ui::Weak<ui::AlertViewDelegate>(this), "取消", {"登录"});
  alert->setTag(kLoginAlertTag);
}

void SettingTableView::signOut() {
  if (!isLogin_) {
    showLoginAlert();
    return;
  }
  auto alert = ui::AlertView::show("", kLogoutMessage, ui::Weak<ui::AlertViewDelegate>(this),
                                   "取消", {"退出登录"});
  alert->setTag(kLogoutAlertTag);
}

void SettingTableView::alertViewClickedButton(ui::AlertView& alert, int index) {
  if (index == alert.cancelButtonIndex()) return;
  if (alert.tag() == kLogoutAlertTag) {
    logOutAction();
  } else if (alert.tag() == kLoginAlertTag) {
    auto login = std::make_shared<LoginViewController>();
    login->setHidesBottomBarWhenPushed(true);
    push(login);
  }
}

void SettingTableView::logOutAction() {
  indicator_->startAnimating();
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  // The list stays alive until the answer has been handled.
  auto self = std::static_pointer_cast<SettingTableView>(shared_from_this());
  PZDataService::send(
      Command::loginOut, secondDic,
      [self](const std::optional<sys::Value>& answer) {
        self->indicator_->stopAnimating();
        sys::Log::write(
            "loginOut answered " +
            (answer ? sys::JsonText::writeCompact(*answer).value_or("?") : std::string("nothing")));
        self->endSession();
      },
      [self](const net::Error& error) {
        self->indicator_->stopAnimating();
        sys::Log::write("loginOut failed: " + error.description());
        self->endSession();
      });
}

void SettingTableView::endSession() {
  const sys::Value empty = "";
  const sys::Value zero = 0;
  SessionKeys::write(SessionKeys::kToken, &empty);
  SessionKeys::write(SessionKeys::kUserId, &zero);
  IMAccount::logout();
  auto app = AppDelegate::shared();
  app->setIsLogin(false);
  app->showMainViewController();
}

}  // namespace haldren
