/*
 * Drives the settings table as its own data source and delegate: four sections with fixed row
 * counts, a profile row built from user defaults and the member record, and a logout footer under
 * the last section. Selecting a row does one of three things: it opens a URL, asks a logged-out
 * member to log in, or creates a screen through ScreenRegistry and pushes it on the owning view
 * controller's navigation stack. Alerts come back to alertViewClickedButton, which tells the
 * logout alert from the login alert by tag and title. Logout sends `loginOut` and calls endSession
 * from both the answer callback and the failure callback.
 */
#include "account/SettingTableView.h"

#include "account/BaseSettingCell.h"
#include "account/IMAccount.h"
#include "account/SessionKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/command/PZDataService.h"
#include "shell/start/AppDelegate.h"
#include "shell/start/MainViewController.h"

namespace haldren {

namespace {

constexpr const char* kLoginTitle = "未登录";
constexpr const char* kLoginMessage = "您尚未登录，无法执行此操作，请先登录";
constexpr const char* kLogoutMessage = "退出后不会删除任何历史数据，下次登录依然可以使用本帐号";

// Icon and title of one list row; section 0 has no entry because its profile row is built in code.
struct Row {
  const char* icon;
  const char* title;
};
// Sections 1 to 3, by row.
const Row kRows[4][4] = {
    {},
    {{"登录密码1.png", "登录密码"}, {"交易密码1.png", "支付密码"}, {"银行卡1.png", "我的银行卡"}},
    {{"更新2.png", "当前版本"}},
    {{"点赞2.png", "去评分"},
     {"意见反馈2.png", "意见反馈"},
     {"帮助中心3.png", "帮助中心"},
     {"logo2.png", "关于Haldren"}},
};

// A black 80-point square spinner centred on the screen: on a 375-point-wide screen its x is 375 /
// 2 - 40 = 147.5.
std::shared_ptr<ui::ActivityIndicatorView> loadingIndicator() {
  const ui::Rect screen = ui::Screen::main().bounds();
  auto indicator =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  indicator->setFrame({screen.width() / 2 - 40, screen.height() / 2 - 40, 80, 80});
  indicator->setBackgroundColor(ui::Color::black().withAlpha(0.8));
  indicator->setCornerRadius(5);
  return indicator;
}

// Sections 0 and 1 (profile, passwords, bank cards) need a member; section 2 is handled before
// this check, and section 3 never asks.
bool needsLogin(const ui::IndexPath& path) {
  return path.section == 0 || path.section == 1;
}

}  // namespace

SettingTableView::SettingTableView(const ui::Rect& frame)
    : PZBaseTableView(frame, ui::TableViewStyle::Grouped) {
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  // Indexed by row of section 3; row 0 has no class because didSelectRowAtIndexPath opens the
  // review URL for it instead.
  controllerList_ = {{"", "去评分"},
                     {"FeedbackViewController", "意见反馈"},
                     {"HelpCenterViewController", "帮助中心"},
                     {"AboutViewController", "关于Haldren"}};
  // Added once as a subview and brought to the front only when logout starts.
  indicator_ = loadingIndicator();
  addSubview(indicator_);

  const double width = ui::Screen::main().bounds().width();
  logoutFooter_ = std::make_shared<ui::View>(ui::Rect(0, 0, width, 90));
  // The button is 200 points wide and centred in the 90-point footer: on a 375-point screen its x
  // is (375 - 200) / 2 = 87.5.
  logoutButton_ = std::make_shared<ui::Button>(ui::Rect((width - 200) / 2, 25, 200, 40));
  logoutButton_->setBackgroundColor(ui::Color::rgb255(251, 77, 83));
  logoutButton_->setCornerRadius(5);
  logoutButton_->setTitle("退出登录");
  logoutButton_->setTitleColor(ui::Color::whiteColor());
  logoutButton_->titleLabel()->setFont(ui::Font::system(18));
  // Every tap goes through signOut, which checks the login flag before showing any logout alert.
  logoutButton_->addTarget(this, &SettingTableView::signOut, ui::ControlEvent::TouchUpInside);
  logoutFooter_->addSubview(logoutButton_);
}

long SettingTableView::numberOfRowsInSection(ui::TableView&, long section) {
  // Must agree with kRows and controllerList_: section 1 has three rows and section 3 has four;
  // any other section reports none, so an out-of-range index is never asked for a cell.
  static const long rows[] = {1, 3, 1, 4};
  return section >= 0 && section < 4 ? rows[section] : 0;
}

std::optional<double> SettingTableView::heightForRowAtIndexPath(ui::TableView&,
                                                                const ui::IndexPath& path) {
  // The 100-point profile height also sizes its cell in cellForRowAtIndexPath, so the two must
  // change together.
  return path.section == 0 ? 100 : 44;
}

std::optional<double> SettingTableView::heightForFooterInSection(ui::TableView&, long section) {
  // The 90-point footer of section 3 matches the height of logoutFooter_'s frame.
  return section == 3 ? 90 : 16;
}

ui::ViewPtr SettingTableView::viewForFooterInSection(ui::TableView&, long section) {
  return section == 3 ? logoutFooter_ : nullptr;
}

std::shared_ptr<ui::TableViewCell> SettingTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const long section = path.section, row = path.row;
  // A new cell is made on every call, with no reuse, so the badges added below never pile up on a
  // recycled cell.
  auto cell = std::make_shared<BaseSettingCell>(section == 0 ? 100 : 44);
  cell->setAccessoryType(section == 2 ? ui::TableViewCellAccessory::None
                                      : ui::TableViewCellAccessory::DisclosureIndicator);
  if (section != 0) {
    // Relies on numberOfRowsInSection: rows 0 to 2 of section 1 and rows 0 to 3 of section 3 all
    // have entries here.
    const Row& r = kRows[section][row];
    cell->imgView()->setImage(ui::Image::named(r.icon));
    cell->imgView()->setUserInteractionEnabled(false);
    cell->txLabel()->setText(r.title);
    // Only the version row shows detail text and has no disclosure arrow.
    if (section == 2) cell->dtLabel()->setText(AppDelegate::kVersion);
    return cell;
  }

  // The profile row.
  cell->imgView()->setFrame({7, 10, 80, 80});
  cell->txLabel()->setFrame({97, 25, 200, 20});
  // A logged-out member sees the default avatar and a placeholder name, whatever the record holds.
  if (!isLogin_) {
    cell->imgView()->setImage(ui::Image::named("默认头像50px.png"));
    cell->imgView()->setUserInteractionEnabled(false);
    cell->txLabel()->setText("昵称");
    return cell;
  }
  auto& defaults = sys::UserDefaults::standard();
  // The avatar is stored per user name; a missing key gives the loader an empty string, with the
  // default image passed alongside.
  const std::string avatar =
      defaults.stringForKey(SessionKeys::avatarKey(SessionKeys::username())).value_or("");
  ui::ImageLoader::shared().setImage(*cell->imgView(), avatar, "默认头像50px.png");
  cell->txLabel()->setText(defaults.stringForKey(SessionKeys::kNickName).value_or(""));
  // The phone badge is always shown; the other two depend on the record, and each badge sits 30
  // points right of the one before, so three badges land at x 97, 127 and 157.
  std::vector<std::string> badges{"phone.png"};
  if (mineModel_ && sys::intValue(mineModel_->isCheck()) == 49) badges.push_back("people.png");
  if (mineModel_ && sys::intValue(mineModel_->isSetDrawPswd()) == 1) badges.push_back("lock.png");
  for (std::size_t i = 0; i < badges.size(); ++i) {
    auto badge =
        std::make_shared<ui::ImageView>(ui::Rect(97 + 30.0 * static_cast<double>(i), 50, 20, 20));
    badge->setImage(ui::Image::named(badges[i]));
    cell->contentView()->addSubview(badge);
  }
  return cell;
}

void SettingTableView::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) {
  // Deselected first, so the row does not stay highlighted when an alert or a pushed screen
  // returns.
  table.deselectRowAtIndexPath(path, true);
  const auto& settings = sys::Settings::current();
  // The version row opens the store page for everyone, before the login check.
  if (path.section == 2) {
    ui::Application::shared().openURL(settings.appStoreURL);
    return;
  }
  if (needsLogin(path) && !isLogin_) {
    showLoginAlert();
    return;
  }
  const long row = path.row;
  switch (path.section) {
    case 0: {
      sys::Value properties = sys::Value::object();
      // The record goes in twice: first as fields for the registry's factory, then, when the
      // screen is a MineModelHolder, as the same object, so changes made there reach this table's
      // record.
      properties["mineModel"] = mineModel_ ? mineModel_->dictionary() : sys::Value::object();
      auto screen = ScreenRegistry::create("AuthenticationViewController", properties);
      if (auto holder = std::dynamic_pointer_cast<MineModelHolder>(screen))
        holder->setMineModel(mineModel_);
      push(screen);
      break;
    }
    case 1:
      if (row == 0) {
        pushClass("ChangePasswordViewController", {{"pswdType", 1}});
      } else if (row == 1) {
        // A missing record counts as no payment password set, so the member is sent to the screen
        // that sets one.
        const bool isSet = mineModel_ && sys::intValue(mineModel_->isSetDrawPswd()) != 0;
        if (isSet)
          pushClass("ChangePayPswdViewController", {{"isSetDrawPswd", true}});
        else
          pushClass("DrawingPswdViewController", {{"isSetDrawPswd", false}});
      } else {
        pushClass("BankCardViewController", sys::Value::object());
      }
      break;
    case 3:
      if (row == 0) {
        ui::Application::shared().openURL(settings.appReviewURL);
      } else {
        // Rows 1 to 3 index controllerList_ directly; a class that fails to create leaves screen
        // null, and push only logs it.
        const auto& [className, title] = controllerList_[static_cast<std::size_t>(row)];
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
  // The view reaches navigation through its owning view controller; a table that is not in a
  // navigation stack pushes nothing.
  auto owner = viewController();
  auto navigation = owner ? owner->navigationController() : nullptr;
  if (!screen || !navigation) {
    sys::Log::write("settings: nothing to open");
    return;
  }
  navigation->pushViewController(screen, true);
}

void SettingTableView::pushClass(const std::string& className, const sys::Value& properties) {
  push(ScreenRegistry::create(className, properties));
}

void SettingTableView::showLoginAlert() {
  ui::AlertView::show(kLoginTitle, kLoginMessage, this, "取消", {"登录"});
}

void SettingTableView::signOut() {
  if (!isLogin_) {
    showLoginAlert();
    return;
  }
  auto alert = std::make_shared<ui::AlertView>("", kLogoutMessage, this, "取消",
                                               std::vector<std::string>{"退出登录"});
  // The tag lets alertViewClickedButton tell this untitled alert from the login alert, which is
  // matched by its title.
  alert->setTag(kLogoutAlertTag);
  alert->show();
}

void SettingTableView::alertViewClickedButton(ui::AlertView& alert, int index) {
  if (alert.tag() == kLogoutAlertTag) {
    // Index 1 is the single other button, "退出登录"; any other index closes the alert and changes
    // nothing.
    if (index == 1) logOutAction();
    return;
  }
  if (alert.title() == kLoginTitle && index == 1) {
    auto login = ScreenRegistry::create("LoginViewController");
    // The login screen hides the tab bar, as the settings screen does.
    if (login) login->setHidesBottomBarWhenPushed(true);
    push(login);
  }
}

void SettingTableView::logOutAction() {
  indicator_->startAnimating();
  // Brought forward so cells laid out after it was added do not hide it.
  bringSubviewToFront(indicator_);
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  // Both callbacks hold a strong pointer, so this view stays alive until endSession has run, even
  // if its screen is gone.
  auto self = std::static_pointer_cast<SettingTableView>(shared_from_this());
  PZDataService::send(
      Command::loginOut, secondDic,
      [self](const std::optional<sys::Value>& answer) {
        sys::Log::write("loginOut answered " +
                        (answer ? sys::describe(*answer) : std::string("nothing")));
        self->endSession();
      },
      [self](const net::Error& error) {
        sys::Log::write("loginOut failed: " + error.description());
        self->endSession();
      });
}

void SettingTableView::endSession() {
  // Runs once per logout, after either the answer or the failure; the spinner stops before the
  // root is replaced.
  indicator_->stopAnimating();
  auto& defaults = sys::UserDefaults::standard();
  defaults.setString(SessionKeys::kToken, "");
  defaults.setInteger(SessionKeys::kUserId, 0);
  SessionKeys::clearMember();
  IMAccount::logout();
  AppDelegate::shared()->setIsLogin(false);
  // Comes last, after the session keys are cleared and the flag is dropped, so the new tab shell
  // starts logged out.
  MainViewController::becomeRootFromScreen(window());
}

}  // namespace haldren
