/*
 * Root screen of the Mine tab: it holds the login flag read once at load, the member record
 * `mineModel_`, the table that draws both, and a spinner. Each command goes through PZDataService,
 * and its answer comes back to one handler here. The handler fills the shared record or
 * `recentProfit` and then reloads the table, so the header and footer are rebuilt from the new
 * values. The callbacks capture a shared pointer to this screen, which keeps it alive until its
 * answers arrive. Only a logged-in member sends commands.
 */
#include "funds/MineViewController.h"

#include "account/SessionKeys.h"
#include "funds/FundFlowTimes.h"
#include "funds/FundsAnswers.h"
#include "funds/Money.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/command/PZAlertView.h"
#include "shell/command/PZDataService.h"
#include "shell/start/AppDelegate.h"
#include "shell/utilities/AvatarAddress.h"

namespace haldren {

namespace {

// A key missing from the record, or holding null, counts as absent. Either way the caller leaves
// the stored value as it is.
bool isPresent(const sys::Value* value) {
  return value && !value->is_null();
}

}  // namespace

void MineViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  // The flag is read only here, so a later login or logout is not picked up by this screen
  // instance.
  isLogin_ = AppDelegate::shared()->isLogin();
  mineModel_ = std::make_shared<MineModel>();
  // The table must exist before the next two setters run, because they write into
  // `mineTableView_`; the first reload then sees the login flag and the empty record together.
  createTableView();
  createIndicator();
  mineTableView_->setIsLogin(isLogin_);
  mineTableView_->setMineModel(mineModel_);
  mineTableView_->reloadData();
  // A visitor's tab is "更多"; a member's reads as its tab button does.
  setTitle(isLogin_ ? "我的" : "更多");
  // The settings button is always created, but hidden for a visitor, so the navigation bar keeps
  // the same item in both states.
  creatNavItems(isLogin_);
  // On the first showing, `viewWillAppear` also sends `accountFund`, so that command goes out
  // twice.
  if (isLogin_) {
    loadAccountFund();
    loadFundFlow();
  }
}

void MineViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) {
    navigation->navigationBar()->setTranslucent(false);
  }
  // A visitor's screen has nothing to fetch, so the spinner never starts and the table stays
  // enabled.
  if (!isLogin_) return;
  // The table stays disabled until `userInfo` succeeds or fails; both paths call `userInfoEnded`.
  // The `accountFund` answer does not re-enable it.
  indicator_->startAnimating();
  mineTableView_->setUserInteractionEnabled(false);
  loadUserInfo();
  loadAccountFund();
}

void MineViewController::createTableView() {
  const ui::Size screen = ui::Screen::main().bounds().size;
  // The height is the screen less 64 and 50 points. For example, a 667-point screen gives a
  // 553-point table.
  mineTableView_ = PZBaseTableView::create<MineTableView>(
      ui::Rect{0, 0, screen.width, screen.height - 64 - 50}, ui::TableViewStyle::Grouped);
  view()->addSubview(mineTableView_);
}

void MineViewController::createIndicator() {
  const ui::Size screen = ui::Screen::main().bounds().size;
  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  // The 80-point square sits centred horizontally, with its middle 40 points above the screen's
  // middle; for example, on a 667-point screen its top is at 253.5.
  indicator_->setFrame({screen.width / 2 - 40, screen.height / 2 - 80, 80, 80});
  indicator_->setBackgroundColor(ui::Color::black());
  indicator_->setCornerRadius(5);
  indicator_->setClipsToBounds(true);
  indicator_->setAlpha(0.8);
  view()->addSubview(indicator_);
}

void MineViewController::creatNavItems(bool isLogin) {
  settingButton_ = std::make_shared<ui::Button>(ui::Rect{0, 0, 20, 20});
  settingButton_->setImage(ui::Image::named("设置.png"));
  settingButton_->addTarget(this, &MineViewController::setAction, ui::ControlEvent::TouchUpInside);
  // The button is always made, so the item is always placed; only its visibility depends on the
  // flag.
  settingButton_->setHidden(!isLogin);
  navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(settingButton_));
}

void MineViewController::loadAccountFund() {
  // The screen's shared pointer is captured, so the answer still reaches a live object even if the
  // screen is popped first.
  auto screen = self<MineViewController>();
  PZDataService::send(
      Command::accountFund, funds::sessionParameters(),
      [screen](const std::optional<sys::Value>& answer) { screen->accountFundAnswered(answer); },
      [](const net::Error& error) { sys::Log::write(error.message); });
}

void MineViewController::loadFundFlow() {
  sys::Value parameters = sys::Value::object();
  parameters["page"] = 1;
  // The request asks for one page of up to 1000 rows, and nothing follows later pages, so rows
  // beyond the first 1000 are not counted in the profit.
  parameters["size"] = 1000;
  parameters["token"] = funds::stored("token");
  parameters["userId"] = funds::stored("userId");
  // An empty `orderType` asks for every kind; `interestCents` keeps only the interest rows
  // afterwards.
  parameters["orderType"] = "";
  // Yesterday's profit: the interest paid on the calendar day before today.
  const fundtimes::Period yesterday = fundtimes::yesterday();
  parameters["fromTime"] = yesterday.fromTime;
  parameters["toTime"] = yesterday.toTime;
  parameters["projectId"] = 0;
  parameters["projectType"] = "0";
  auto screen = self<MineViewController>();
  PZDataService::send(
      Command::fundFlow, parameters,
      [screen](const std::optional<sys::Value>& answer) { screen->fundFlowAnswered(answer); },
      [](const net::Error& error) { sys::Log::write("error=" + error.message); });
}

void MineViewController::loadUserInfo() {
  auto screen = self<MineViewController>();
  PZDataService::send(
      Command::userInfo, funds::sessionParameters(),
      [screen](const std::optional<sys::Value>& answer) { screen->userInfoAnswered(answer); },
      [screen](const net::Error& error) {
        sys::Log::write(error.message);
        // Without this call a failed request would leave the spinner running and the table
        // untouchable.
        screen->userInfoEnded();
      });
}

void MineViewController::accountFundAnswered(const std::optional<sys::Value>& answer) {
  // With `AbsentCode::isFailure`, an answer without a code gives a non-zero code, so code 0
  // implies an answer is present. That is why `answer->` is read below without a check.
  const std::int64_t code = funds::codeOf(answer, AbsentCode::isFailure);
  if (code != 0) {
    PZAlertView::showAlertView(code);
    return;
  }
  // The record is expected at index 1. A shorter answer, or a non-object there, leaves the model
  // and table untouched.
  if (answer->size() < 2 || !(*answer)[1].is_object()) return;
  // The record is only overwritten key by key, so fields this answer leaves out keep what
  // `userInfo` put there.
  mineModel_->setValuesForKeysWithDictionary((*answer)[1]);
  mineTableView_->setMineModel(mineModel_);
  // Reloading rebuilds the summary header, which shows the new assets and profit.
  mineTableView_->reloadData();
}

std::int64_t MineViewController::interestCents(const std::optional<sys::Value>& answer) {
  std::int64_t sum = 0;
  if (!answer || !answer->is_array()) return sum;
  // Rows start at index 2. For example, interest rows with amounts "1.10" and "2.205" give 110 +
  // 221 = 331 cents.
  for (std::size_t i = 2; i < answer->size(); ++i) {
    const sys::Value& row = (*answer)[i];
    const sys::Value* type = sys::find(row, "orderType");
    // Rows without an `orderType`, or of any other kind, add nothing.
    if (!type || sys::intValue(*type) != 4) continue;
    const sys::Value* amount = sys::find(row, "amount");
    // `money::add` saturates rather than wrapping, so a very large total stays at the int64 limit.
    if (amount) sum = money::add(sum, money::cents(*amount));
  }
  return sum;
}

void MineViewController::fundFlowAnswered(const std::optional<sys::Value>& answer) {
  const std::int64_t profit = interestCents(answer);
  // The profit is stored and the table is reloaded whatever the code is; an answer that is not an
  // array yields 0.
  PZAlertView::showAlertView(funds::codeOf(answer, AbsentCode::isFailure));
  mineTableView_->setRecentProfit(profit);
  mineTableView_->reloadData();
}

void MineViewController::userInfoEnded() {
  indicator_->stopAnimating();
  mineTableView_->setUserInteractionEnabled(true);
}

void MineViewController::userInfoAnswered(const std::optional<sys::Value>& answer) {
  // Ending the wait first means the table is re-enabled on every path below, including error
  // codes.
  userInfoEnded();
  const std::int64_t code = funds::codeOf(answer, AbsentCode::isFailure);
  if (code != 0) {
    PZAlertView::showAlertView(code);
    return;
  }
  // The same shape check as `accountFundAnswered` applies, but the spinner has already stopped.
  if (answer->size() < 2 || !(*answer)[1].is_object()) return;
  const sys::Value& record = (*answer)[1];
  mineModel_->setValuesForKeysWithDictionary(record);
  mineTableView_->setMineModel(mineModel_);
  storeProfile(record);
  mineTableView_->reloadData();
}

void MineViewController::storeProfile(const sys::Value& record) {
  auto& defaults = sys::UserDefaults::standard();
  // A key the answer leaves out keeps what is stored: a missing `isCheck`
  // must not make a verified member unverified.
  for (const char* key : {"isCheck", "isSetDrawPswd"}) {
    const sys::Value* value = sys::find(record, key);
    if (isPresent(value)) defaults.setObject(key, *value);
  }

  // Nulls in these six keys become "", so `nickDic` is built from strings only, with no null
  // values.
  for (const char* key : {"marital", "address", "industry", "income", "educate", "occupation"}) {
    if (mineModel_->valueForKey(key).is_null()) mineModel_->setValueForKey(key, "");
  }
  // The dictionary used here is the merged model, not the raw record, so keys from `accountFund`
  // are included too.
  defaults.setObject(SessionKeys::kNickDic, SessionKeys::nickDicOf(mineModel_->dictionary()));

  // The avatar is stored under a key per stored username. Without a stored username, nothing is
  // written or removed.
  if (auto username = defaults.stringForKey("username")) {
    const std::string avatarKey = "myheadId" + *username;
    const sys::Value* headImg = sys::find(record, "headImg");
    const std::string address =
        headImg && headImg->is_string() ? avatarAddress(headImg->get<std::string>()) : "";
    // If `headImg` is missing, is not a string, or gives an empty address, the stored avatar is
    // removed so a stale one is not shown.
    if (!address.empty()) {
      defaults.setString(avatarKey, address);
    } else {
      defaults.removeObjectForKey(avatarKey);
    }
  }

  const sys::Value* userName = sys::find(record, "userName");
  // `nickName` is only overwritten when the answer carries a non-null `userName`.
  if (isPresent(userName)) defaults.setObject("nickName", *userName);
}

void MineViewController::setAction() {
  sys::Value properties = sys::Value::object();
  // The properties carry a snapshot of the dictionary. A screen that is a MineModelHolder also
  // gets the live shared record, so its edits show up here.
  properties["mineModel"] = mineModel_->dictionary();
  auto screen = ScreenRegistry::create("SettingViewController", properties);
  auto navigation = navigationController();
  // The screen may not be registered, or this screen may not be inside a navigation stack; both
  // cases are logged and nothing is pushed.
  if (!screen || !navigation) {
    sys::Log::write("no settings screen to open");
    return;
  }
  if (auto holder = std::dynamic_pointer_cast<MineModelHolder>(screen)) {
    holder->setMineModel(mineModel_);
  }
  navigation->pushViewController(screen, true);
}

}  // namespace haldren
