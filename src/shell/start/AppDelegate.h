#pragma once
// The application delegate: brings the client up (window, sharing, instant
// messaging and push clients, first-run guide or splash and token check,
// the platform's bid limits), holds the process-wide login flag, and turns
// opened push messages into the in-app notification "goToMessageVC".
//
// One instance serves the process: AppDelegate::shared() is the delegate of
// ui::Application::shared() (made and installed on first use).
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/Object.h"
#include "platform/ui/views/Window.h"
#include "shell/base/AppFrame.h"

namespace haldren {

class AppDelegate : public ui::Object,
                    public AppFrame,
                    public ui::ApplicationDelegate,
                    public ui::AlertViewDelegate,
                    public services::ImListener,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  // The application's delegate, installed when the application has none
  // that is an AppDelegate.
  static std::shared_ptr<AppDelegate> shared();
  // Makes the delegate and the tab shell the frame the screens and views
  // below the start-up reach (AppFrame). The app's start does it as it
  // registers the screens (haldren::registerScreens), and so does a test's
  // (support::startCleanRun); installing it again changes nothing.
  static void installFrame();

  // The first-run marker: "Documents/isFirst.plist", key "FirstRun" + version.
  static constexpr const char* kVersion = "1.2.0";
  static std::string firstRunKey();  // "FirstRun1.2.0"
  static std::string markerFileName() { return "isFirst.plist"; }

  // The app's only window; other screens replace its root.
  const std::shared_ptr<ui::Window>& window() const override { return window_; }
  void setWindow(std::shared_ptr<ui::Window> window) { window_ = std::move(window); }
  // A member is logged in (memory only; false at start).
  bool isLogin() const override { return isLogin_; }
  void setIsLogin(bool isLogin) { isLogin_ = isLogin; }
  // The app is in the foreground: a push message then asks first.
  bool isForeground() const { return isForeground_; }
  void setIsForeground(bool foreground) { isForeground_ = foreground; }
  // The payload of the last remote notification.
  const sys::Value& userInfoDic() const { return userInfoDic_; }

  // Start-up: window, outside clients, guide or splash with the token check,
  // controlLine. Returns true.
  bool didFinishLaunching(ui::Application& app, const sys::Value& launchOptions) override;
  // Sends `userInfo` with the token; its outcome sets isLogin and makes a new
  // tab shell the window's root.
  void checkToken(const std::string& token);
  // Sends `controlLine`; a successful answer is stored whole under the
  // user-defaults key `controlLine`.
  void _getControlLine();

  void willResignActive(ui::Application& app) override;  // badge 0
  void didEnterBackground(ui::Application& app) override;
  void didBecomeActive(ui::Application& app) override;
  void willEnterForeground(ui::Application&) override {}
  void willTerminate(ui::Application&) override {}
  void didRegisterForRemoteNotifications(ui::Application& app,
                                         const std::string& deviceToken) override;
  void didFailToRegisterForRemoteNotifications(ui::Application& app,
                                               const std::string& error) override;
  // The form without a completion only hands the payload to the push client.
  void didReceiveRemoteNotification(ui::Application& app, const sys::Value& payload) override;
  void didReceiveRemoteNotification(
      ui::Application& app, const sys::Value& payload,
      std::function<void(ui::BackgroundFetchResult)> completion) override;
  unsigned supportedInterfaceOrientations(ui::Application& app, ui::Window* window) override;
  // No notification actions are registered; only logs.
  void handleActionWithIdentifier(const std::string& identifier, const sys::Value& payload);

  // Presents a push message that carries `type`: an alert while in the
  // foreground, at once otherwise.
  void setNotificationAction(const sys::Value& payload);
  // "去看看" (index 1) routes the payload that alert was shown for; "再说吧"
  // (index 0) does nothing.
  void alertViewClickedButton(ui::AlertView& alert, int index) override;
  // However an alert goes, the payload kept for it goes with it.
  void alertViewDidDismiss(ui::AlertView& alert, int index) override;
  void alertViewCancel(ui::AlertView& alert) override;
  // Payloads kept for notification alerts still open.
  std::size_t keptAlertPayloads();
  // Posts "goToMessageVC" with the last payload received.
  void sendNotification();
  // Posts "goToMessageVC" with `payload`.
  void sendNotification(const sys::Value& payload);

  // Observers of the push client's network-state notifications (log only).
  void networkDidSetup();
  void networkIsConnecting();
  void networkDidClose();
  void networkDidRegister();
  void networkDidLogin();
  void receivePushMessage(const sys::Value& data);

  // Makes a new tab shell the window's root.
  void showMainViewController();

  // Whether a payload from outside nests shallowly enough to be kept, copied
  // and described (logs the refusal).
  static bool acceptPayload(const sys::Value& payload);

 private:
  void setUpSharing();
  void observePushNetwork();

  std::shared_ptr<ui::Window> window_;
  bool isLogin_ = false;
  bool isForeground_ = false;
  sys::Value userInfoDic_ = sys::Value::object();
  // The payload `alert` was shown for, taken out of the kept ones; entries of
  // alerts that are gone are dropped on the way.
  std::optional<sys::Value> takeAlertPayload(const ui::AlertView& alert);

  // The payload each open notification alert was shown for.
  std::vector<std::pair<std::weak_ptr<ui::AlertView>, sys::Value>> alertPayloads_;
};

}  // namespace haldren
