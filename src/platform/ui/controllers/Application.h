#pragma once
// The application: its delegate and its state events, the key window, the
// icon's badge number, remote-notification registration and opened URLs.
// The front end and tests play the state changes (launch, enterBackground,
// becomeActive, receiveRemoteNotification).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/Object.h"
#include "platform/ui/views/Window.h"

namespace ui {

class Application;

enum class ApplicationState { Active, Inactive, Background };
enum class BackgroundFetchResult { NewData, NoData, Failed };
namespace InterfaceOrientationMask {
constexpr unsigned Portrait = 1u << 1, LandscapeLeft = 1u << 4, LandscapeRight = 1u << 3,
                   PortraitUpsideDown = 1u << 2, All = 30, AllButUpsideDown = 26;
}
namespace RemoteNotificationType {
constexpr unsigned None = 0, Badge = 1, Sound = 2, Alert = 4, NewsstandContent = 8;
}

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool didFinishLaunching(Application&, const sys::Value& /*launchOptions*/) {
    return true;
  }
  virtual void willResignActive(Application&) {}
  virtual void didEnterBackground(Application&) {}
  virtual void willEnterForeground(Application&) {}
  virtual void didBecomeActive(Application&) {}
  virtual void willTerminate(Application&) {}
  virtual void didRegisterForRemoteNotifications(Application&, const std::string& /*deviceToken*/) {
  }
  virtual void didFailToRegisterForRemoteNotifications(Application&, const std::string& /*error*/) {
  }
  // The old form, without a completion.
  virtual void didReceiveRemoteNotification(Application&, const sys::Value& /*payload*/) {}
  // The form with a completion; the default calls the old form and reports
  // no data.
  virtual void didReceiveRemoteNotification(Application& app, const sys::Value& payload,
                                            std::function<void(BackgroundFetchResult)> completion) {
    didReceiveRemoteNotification(app, payload);
    if (completion) completion(BackgroundFetchResult::NoData);
  }
  virtual bool openURL(Application&, const std::string& /*url*/, const std::string& /*sourceApp*/) {
    return false;
  }
  virtual unsigned supportedInterfaceOrientations(Application&, Window*) {
    return InterfaceOrientationMask::AllButUpsideDown;
  }
  virtual void didReceiveMemoryWarning(Application&) {}
};

class Application {
 public:
  static Application& shared();

  // The delegate is held strongly, as the platform holds it.
  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> d) { delegate_ = std::move(d); }

  // Launch: did-finish-launching, then did-become-active. Returns the
  // delegate's answer.
  bool launch(const sys::Value& launchOptions = sys::Value::object());
  // Home button: will-resign-active, did-enter-background.
  void enterBackground();
  // Back: will-enter-foreground, did-become-active.
  void enterForeground();
  void resignActive();  // will-resign-active only (a call or the notice centre)
  void becomeActive();  // did-become-active only
  void terminate();
  void receiveMemoryWarning();
  ApplicationState applicationState() const { return state_; }

  // Push: the delegate's completion form; the result passed to the
  // completion is returned (nullopt when the delegate never called it).
  std::optional<BackgroundFetchResult> receiveRemoteNotification(const sys::Value& payload);
  void registerForRemoteNotifications(unsigned types);
  unsigned registeredNotificationTypes() const { return registeredTypes_; }
  bool isRegisteredForRemoteNotifications() const { return registeredTypes_ != 0; }
  void deliverDeviceToken(const std::string& token);
  void failRemoteRegistration(const std::string& error);

  std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
  void setKeyWindow(const std::shared_ptr<Window>& w);
  std::vector<std::shared_ptr<Window>> windows() const;
  void addWindow(const std::shared_ptr<Window>& w);

  long applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(long n) { badge_ = n; }
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool h, bool /*animated*/ = false) { statusBarHidden_ = h; }
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle s, bool /*animated*/ = false) { statusBarStyle_ = s; }
  bool isNetworkActivityIndicatorVisible() const { return networkIndicator_; }
  void setNetworkActivityIndicatorVisible(bool v) { networkIndicator_ = v; }
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool d) { idleTimerDisabled_ = d; }
  // Touch events off (counted, as the platform counts begin/end pairs).
  void beginIgnoringInteractionEvents() { ++ignoring_; }
  void endIgnoringInteractionEvents() {
    if (ignoring_ > 0) --ignoring_;
  }
  bool isIgnoringInteractionEvents() const { return ignoring_ > 0; }

  // Other apps and pages: the URLs asked to open, in order. canOpenURL is
  // true for schemes a test installed (and http/https).
  bool openURL(const std::string& url);
  bool canOpenURL(const std::string& url) const;
  void installScheme(const std::string& scheme) { schemes_.push_back(scheme); }
  const std::vector<std::string>& openedURLs() const { return opened_; }

  // Sends the delegate's open-URL event (another app handing a URL back).
  bool handleOpenURL(const std::string& url, const std::string& sourceApp = {});

  void reset();  // tests: no delegate, no windows, badge 0, state active

 private:
  Application() = default;
  std::shared_ptr<ApplicationDelegate> delegate_;
  std::weak_ptr<Window> keyWindow_;
  std::vector<std::weak_ptr<Window>> windows_;
  ApplicationState state_ = ApplicationState::Active;
  unsigned registeredTypes_ = 0;
  long badge_ = 0;
  bool statusBarHidden_ = false;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  bool networkIndicator_ = false;
  bool idleTimerDisabled_ = false;
  int ignoring_ = 0;
  std::vector<std::string> schemes_;
  std::vector<std::string> opened_;
};

}  // namespace ui
