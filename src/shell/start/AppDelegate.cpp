/*
 * Starts the application and routes its push events. Launch makes the window and sets up sharing,
 * the IM and push clients and the push network observers. It then reads a marker plist in the
 * documents folder: when this version's first-run flag is there, a stored token is checked with
 * the server before the main screen shows; otherwise the flag is written and the guide shows.
 * Every launch asks for the control line. Accepted notifications with a "type" post kGoToMessageVC
 * at once in the background, or behind an alert that keeps its own payload.
 */
#include "shell/start/AppDelegate.h"
#include "shared/command/ReturnCodes.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Push.h"
#include "platform/services/Sharing.h"
#include "platform/services/im/Im.h"
#include "shell/base/BaseViewController.h"
#include "shell/command/PZDataService.h"
#include "shell/command/ReturnCode.h"
#include "shell/start/FirstShowController.h"
#include "shell/start/GuideViewController.h"
#include "shell/start/MainViewController.h"

namespace haldren {

namespace {

// Drops every trailing slash of the host, so "h/" and "h//" with "/sina2/callback" both give
// "h/sina2/callback".
std::string joinPath(std::string host, const std::string& path) {
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + path;
}

}  // namespace

void AppDelegate::installFrame() {
  AppFrame::install({[] { return std::shared_ptr<AppFrame>(AppDelegate::shared()); },
                     MainViewController::becomeRoot});
}

std::shared_ptr<AppDelegate> AppDelegate::shared() {
  auto& app = ui::Application::shared();
  // The application's delegate is reused when it is an AppDelegate; otherwise a new one replaces
  // it, so every later call returns the same object.
  if (auto delegate = std::dynamic_pointer_cast<AppDelegate>(app.delegate())) return delegate;
  auto delegate = std::make_shared<AppDelegate>();
  app.setDelegate(delegate);
  return delegate;
}

std::string AppDelegate::firstRunKey() {
  // The key carries kVersion, so after a version change no flag is found under the new key and
  // launch takes the first-run path again.
  return std::string("FirstRun") + kVersion;
}

bool AppDelegate::acceptPayload(const sys::Value& payload) {
  // Payloads nested within sys::kMaxNesting levels pass; a deeper one is logged and refused.
  if (sys::nestingWithin(payload)) return true;
  sys::Log::write("push payload refused: nested deeper than " + std::to_string(sys::kMaxNesting) +
                  " levels");
  return false;
}

bool AppDelegate::didFinishLaunching(ui::Application& /*app*/, const sys::Value& givenOptions) {
  // setNotificationAction reads this flag to choose between an alert and an immediate post; the
  // background and active callbacks keep it current.
  isForeground_ = true;
  // The launch options may hold a push payload: the same depth rule.
  const sys::Value noOptions = sys::Value::object();
  // A refused payload is swapped for an empty object, so the IM setup below never sees it.
  const sys::Value& launchOptions = acceptPayload(givenOptions) ? givenOptions : noOptions;

  window_ = std::make_shared<ui::Window>();
  window_->makeKeyAndVisible();

  setUpSharing();

  auto& im = services::Im::client();
  // shared_from_this needs the delegate to be owned by a shared_ptr already, as shared() makes it.
  im.addDelegate(std::shared_ptr<services::ImListener>(shared_from_this()));
  im.setup(launchOptions, sys::Settings::current().imAppKey, "Publish channel", false, "");

  auto& push = services::Push::client();
  push.setup(sys::Settings::current().pushAppKey, "Publish channel", false);
  push.registerForRemoteNotificationTypes(
      services::kPushTypeBadge | services::kPushTypeSound | services::kPushTypeAlert, sys::Value());
  observePushNetwork();

  // A push target that was open when the process ended never wrote its
  // empty text; without this its route would stay blocked for good.
  sys::UserDefaults::standard().removeObjectForKey(kShowControllerKey);

  const auto marker = sys::AppHome::documents() / markerFileName();
  const sys::Value flags = sys::Plist::readDictionary(marker);
  const sys::Value* firstRun = sys::find(flags, firstRunKey());
  // Only a flag that reads true marks a later run; a missing key or a false value leads to the
  // first-run branch.
  if (firstRun && sys::boolValue(*firstRun)) {
    window_->setRootViewController(std::make_shared<FirstShowController>());
    auto token = sys::UserDefaults::standard().objectForKey("token");
    // An absent, null or empty-text token means logged out with no server call; any other value,
    // text or not, goes to checkToken.
    if (!token || token->is_null() || (token->is_string() && token->get<std::string>().empty())) {
      isLogin_ = false;
      // The IM client learns that no platform session backs the chat.
      services::Im::client().setPlatformSession("");
      showMainViewController();
    } else {
      checkToken(token->is_string() ? token->get<std::string>() : sys::describe(*token));
    }
  } else {
    sys::Log::write("第一次运行");
    // A first run starts logged out: no platform session backs the chat.
    services::Im::client().setPlatformSession("");
    sys::Value fresh = sys::Value::object();
    fresh[firstRunKey()] = true;
    // A failed write is only logged; with no flag stored, the next launch is treated as a first
    // run too.
    if (!sys::Plist::writeDictionary(marker, fresh)) {
      sys::Log::write("could not write " + marker.string());
    }
    // The first run shows the guide and neither checks a token nor calls showMainViewController
    // here.
    window_->setRootViewController(std::make_shared<GuideViewController>());
  }

  // Sent on every launch, in either branch, without waiting for the token check.
  _getControlLine();
  return true;
}

void AppDelegate::setUpSharing() {
  const sys::Settings& settings = sys::Settings::current();
  auto& sharing = services::Sharing::client();
  sharing.setAppKey(settings.sharingAppKey);
  sharing.setQQHandler(settings.qqAppId, settings.qqAppKey, settings.sharingWebAddress);
  sharing.setWechatHandler(settings.wechatAppId, settings.wechatAppSecret,
                           settings.sharingWebAddress);
  // The same redirect address serves both the SSO call and the Sina Weibo handler.
  const std::string redirect = joinPath(settings.weiboRedirectHost, "/sina2/callback");
  sharing.openSinaSSO(settings.weiboAppKey, redirect);
  sharing.setSinaWeiboHandler(redirect);
  using services::SharePlatform;
  sharing.hidePlatformsNotInstalled({SharePlatform::WechatSession, SharePlatform::WechatFavorite,
                                     SharePlatform::WechatTimeline, SharePlatform::QQ,
                                     SharePlatform::Qzone, SharePlatform::SinaWeibo,
                                     SharePlatform::TencentWeibo, SharePlatform::Douban});
}

void AppDelegate::observePushNetwork() {
  auto& center = sys::NotificationCenter::standard();
  std::shared_ptr<void> owner = shared_from_this();
  // The network's states are only logged.
  auto on = [&](const char* name, void (AppDelegate::*method)()) {
    // Each observer is registered under the delegate as owner and calls the member function given
    // with it.
    center.addObserver(
        owner, name, ui::whileAlive(this, ui::checkOnly, [this, method](const sys::Notification&) {
          (this->*method)();
        }));
  };
  on(services::kPushNetworkDidSetup, &AppDelegate::networkDidSetup);
  on(services::kPushNetworkIsConnecting, &AppDelegate::networkIsConnecting);
  on(services::kPushNetworkDidClose, &AppDelegate::networkDidClose);
  on(services::kPushNetworkDidRegister, &AppDelegate::networkDidRegister);
  on(services::kPushNetworkDidLogin, &AppDelegate::networkDidLogin);
  // A message may open screens and alerts.
  center.addObserver(
      owner, services::kPushNetworkDidReceiveMessage,
      ui::whileAlive(this, ui::keepAlive, [this](const sys::Notification& notification) {
        receivePushMessage(notification.userInfo);
      }));
}

void AppDelegate::checkToken(const std::string& token) {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = token;
  // Login stores both; without a stored id the check goes out with the token
  // alone and the server decides.
  if (auto userId = sys::UserDefaults::standard().objectForKey("userId")) {
    secondDic["userId"] = *userId;
  }
  // The captured shared_ptr keeps the delegate alive until whichever callback runs.
  auto self = shared_from_this();
  PZDataService::send(
      Command::userInfo, secondDic,
      [self, token](const std::optional<sys::Value>& answer) {
        // Only code 1 ends the kept session: an element 0 without a code
        // counts as 0, and an answer that is absent or unreadable alike
        // keeps the member logged in.
        const long long code = returnCodeOf(answer, AbsentCode::countsAsZero).value_or(0);
        if (code == returncode::kSessionExpired) {
          sys::Log::write("口令已过期");
          self->setIsLogin(false);
          services::Im::client().setPlatformSession("");
        } else {
          self->setIsLogin(true);
          // The IM server opens the member's account only with his platform
          // session: a login of this run (after a failed one, or from the
          // chat's own login screen) carries the session kept from the last.
          services::Im::client().setPlatformSession(token);
        }
        // The failure path ends here too, so launch reaches the main screen whatever the check
        // returns.
        self->showMainViewController();
      },
      [self](const net::Error&) {
        // A connection failure logs the member out, unlike an absent or unreadable answer, which
        // keeps him logged in.
        self->setIsLogin(false);
        services::Im::client().setPlatformSession("");
        self->showMainViewController();
      });
}

void AppDelegate::_getControlLine() {
  PZDataService::send(
      Command::controlLine, sys::Value::object(),
      [](const std::optional<sys::Value>& answer) {
        // Only a successful answer replaces the limits the bid screen reads.
        if (returnCodeOf(answer, AbsentCode::isFailure) != 0) {
          sys::Log::write("controlLine kept: the answer was not a success");
          return;
        }
        sys::UserDefaults::standard().setObject("controlLine", *answer);
      },
      [](const net::Error& error) { sys::Log::write("error=" + error.description()); });
}

void AppDelegate::showMainViewController() {
  MainViewController::becomeRoot(window_);
}

void AppDelegate::willResignActive(ui::Application& app) {
  app.setApplicationIconBadgeNumber(0);
}

void AppDelegate::didEnterBackground(ui::Application& /*app*/) {
  isForeground_ = false;
}

void AppDelegate::didBecomeActive(ui::Application& /*app*/) {
  isForeground_ = true;
}

void AppDelegate::didRegisterForRemoteNotifications(ui::Application& /*app*/,
                                                    const std::string& deviceToken) {
  services::Push::client().registerDeviceToken(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotifications(ui::Application& /*app*/,
                                                          const std::string& error) {
  sys::Log::write("did Fail To Register For Remote Notifications With Error: " + error);
}

void AppDelegate::didReceiveRemoteNotification(ui::Application& /*app*/,
                                               const sys::Value& payload) {
  if (!acceptPayload(payload)) return;
  services::Push::client().handleRemoteNotification(payload);
}

void AppDelegate::didReceiveRemoteNotification(
    ui::Application& /*app*/, const sys::Value& payload,
    std::function<void(ui::BackgroundFetchResult)> completion) {
  if (!acceptPayload(payload)) {
    // The completion runs on every path: NoData for a refused payload, NewData otherwise, before
    // the payload is stored or shown.
    if (completion) completion(ui::BackgroundFetchResult::NoData);
    return;
  }
  services::Push::client().handleRemoteNotification(payload);
  if (completion) completion(ui::BackgroundFetchResult::NewData);
  // The last accepted payload is kept for the no-argument sendNotification, which a clicked alert
  // falls back to.
  userInfoDic_ = payload;
  // Only an object with a "type" key leads to an alert or a post.
  if (payload.is_object() && payload.contains("type")) setNotificationAction(payload);
}

unsigned AppDelegate::supportedInterfaceOrientations(ui::Application& /*app*/,
                                                     ui::Window* /*window*/) {
  return ui::InterfaceOrientationMask::Portrait;
}

void AppDelegate::handleActionWithIdentifier(const std::string& /*identifier*/,
                                             const sys::Value& /*payload*/) {
  sys::Log::write("回调");
}

void AppDelegate::setNotificationAction(const sys::Value& payload) {
  std::string text;
  if (const sys::Value* aps = sys::find(payload, "aps")) {
    if (const sys::Value* alert = sys::find(*aps, "alert")) {
      // A non-text alert is shown as its described text; without aps or alert the text stays
      // empty.
      text = alert->is_string() ? alert->get<std::string>() : sys::describe(*alert);
    }
  }
  if (!isForeground_) {
    // In the background no alert is shown: the payload is posted at once.
    sendNotification(payload);
    return;
  }
  auto alert =
      std::make_shared<ui::AlertView>(text, "", ui::Weak<ui::AlertViewDelegate>(this),
                                      std::string("再说吧"), std::vector<std::string>{"去看看"});
  keptAlertPayloads();  // drops entries of alerts that are gone
  // Each alert is paired with its own payload through a weak pointer, so the list never keeps an
  // alert alive and several open alerts keep their messages apart.
  alertPayloads_.emplace_back(alert, payload);
  alert->show();
}

void AppDelegate::alertViewClickedButton(ui::AlertView& alert, int index) {
  // The entry is taken before the index is read, so any button removes it.
  std::optional<sys::Value> payload = takeAlertPayload(alert);
  if (index == 1) {
    sys::Log::write("去看看");
    // The message the member said yes to, not whichever came last.
    if (payload) {
      sendNotification(*payload);
    } else {
      // With no payload kept for this alert, the last accepted payload is posted.
      sendNotification();
    }
  } else if (index == 0) {
    sys::Log::write("再说吧");
  }
}

void AppDelegate::alertViewDidDismiss(ui::AlertView& alert, int /*index*/) {
  // Dismiss and cancel drop the entry too; after a click it is already gone, so this takes
  // nothing.
  takeAlertPayload(alert);
}

void AppDelegate::alertViewCancel(ui::AlertView& alert) {
  takeAlertPayload(alert);
}

std::optional<sys::Value> AppDelegate::takeAlertPayload(const ui::AlertView& alert) {
  std::optional<sys::Value> payload;
  // One pass moves out the first payload whose alert matches and removes every matching entry and
  // every expired one. Example: [A live, B expired, A live] asked for A returns A's first payload
  // and leaves the list empty.
  std::erase_if(alertPayloads_, [&](auto& entry) {
    auto kept = entry.first.lock();
    if (kept.get() == &alert && !payload) payload = std::move(entry.second);
    return !kept || kept.get() == &alert;
  });
  return payload;
}

std::size_t AppDelegate::keptAlertPayloads() {
  // Removes entries whose alerts are gone and returns how many remain.
  std::erase_if(alertPayloads_, [](const auto& entry) { return entry.first.expired(); });
  return alertPayloads_.size();
}

void AppDelegate::sendNotification() {
  sendNotification(userInfoDic_);
}

void AppDelegate::sendNotification(const sys::Value& payload) {
  // Both overloads end here, posting kGoToMessageVC with the payload.
  sys::NotificationCenter::standard().post(kGoToMessageVC, payload, nullptr);
}

void AppDelegate::networkDidSetup() {
  sys::Log::write("Event - networkDidSetup");
}
void AppDelegate::networkIsConnecting() {
  sys::Log::write("Event - networkIsConnecting");
}
void AppDelegate::networkDidClose() {
  sys::Log::write("Event - networkDidClose");
}
void AppDelegate::networkDidRegister() {
  sys::Log::write("Event - networkDidRegister");
}
void AppDelegate::networkDidLogin() {
  sys::Log::write("Event - networkDidLogin");
}

void AppDelegate::receivePushMessage(const sys::Value& data) {
  sys::Log::write("Event - receivePushMessage");
  // Null data gets its own log line; any other data is logged in its described form.
  if (data.is_null()) {
    sys::Log::write("The message carried no data");
  } else {
    sys::Log::write("The message - " + sys::describe(data));
  }
}

}  // namespace haldren
