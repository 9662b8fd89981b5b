/*
 * Keeps one process-wide application object with its lifecycle state, windows and URL and
 * notification bookkeeping. Each lifecycle method sets state_ and then forwards to the delegate
 * when one is set. reset() returns every field to its default and is registered on the reset list
 * at the screens stage.
 */
#include "platform/ui/controllers/Application.h"

#include <algorithm>
#include "platform/foundation/ResetList.h"

namespace ui {

Application& Application::shared() {
  static Application app;
  return app;
}

bool Application::launch(const sys::Value& launchOptions) {
  state_ = ApplicationState::Inactive;
  bool ok = true;
  auto d = delegate_;
  // didBecomeActive still follows when didFinishLaunching returns false; only the returned value
  // reflects the failure.
  if (d) ok = d->didFinishLaunching(*this, launchOptions);
  state_ = ApplicationState::Active;
  if (d) d->didBecomeActive(*this);
  return ok;
}

void Application::resignActive() {
  state_ = ApplicationState::Inactive;
  if (auto d = delegate_) d->willResignActive(*this);
}

void Application::becomeActive() {
  state_ = ApplicationState::Active;
  if (auto d = delegate_) d->didBecomeActive(*this);
}

void Application::enterBackground() {
  // The delegate therefore hears willResignActive, then didEnterBackground.
  resignActive();
  state_ = ApplicationState::Background;
  if (auto d = delegate_) d->didEnterBackground(*this);
}

void Application::enterForeground() {
  state_ = ApplicationState::Inactive;
  if (auto d = delegate_) d->willEnterForeground(*this);
  becomeActive();
}

void Application::terminate() {
  if (auto d = delegate_) d->willTerminate(*this);
}

void Application::receiveMemoryWarning() {
  if (auto d = delegate_) d->didReceiveMemoryWarning(*this);
}

std::optional<BackgroundFetchResult> Application::receiveRemoteNotification(
    const sys::Value& payload) {
  std::optional<BackgroundFetchResult> result;
  // The result stays nullopt unless there is a delegate and it calls the handler before this call
  // returns.
  if (auto d = delegate_)
    d->didReceiveRemoteNotification(*this, payload,
                                    [&result](BackgroundFetchResult r) { result = r; });
  return result;
}

void Application::registerForRemoteNotifications(unsigned types) {
  registeredTypes_ = types;
}

void Application::deliverDeviceToken(const std::string& token) {
  if (auto d = delegate_) d->didRegisterForRemoteNotifications(*this, token);
}

void Application::failRemoteRegistration(const std::string& error) {
  if (auto d = delegate_) d->didFailToRegisterForRemoteNotifications(*this, error);
}

void Application::setKeyWindow(const std::shared_ptr<Window>& w) {
  keyWindow_ = w;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::vector<std::shared_ptr<Window>> out;
  for (auto& w : windows_)
    if (auto s = w.lock()) out.push_back(s);
  return out;
}

void Application::addWindow(const std::shared_ptr<Window>& w) {
  // Dead windows are pruned first, and a window already in the list is not added a second time.
  std::erase_if(windows_, [](const std::weak_ptr<Window>& x) { return x.expired(); });
  for (auto& x : windows_)
    if (x.lock() == w) return;
  windows_.push_back(w);
}

bool Application::openURL(const std::string& url) {
  // Every URL is recorded, including those that cannot be opened.
  opened_.push_back(url);
  return canOpenURL(url);
}

bool Application::canOpenURL(const std::string& url) const {
  // The scheme is everything before the first colon and is compared case-sensitively. "tel:123" is
  // accepted by the built-in list, "mailto:x" only if its scheme is in schemes_, and "foo" with no
  // colon is refused.
  auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  if (scheme == "http" || scheme == "https" || scheme == "tel" || scheme == "sms") return true;
  return std::find(schemes_.begin(), schemes_.end(), scheme) != schemes_.end();
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApp) {
  if (auto d = delegate_) return d->openURL(*this, url, sourceApp);
  return false;
}

// The fields are cleared one by one because the shared object itself is never recreated.
void Application::reset() {
  delegate_.reset();
  keyWindow_.reset();
  windows_.clear();
  state_ = ApplicationState::Active;
  registeredTypes_ = 0;
  badge_ = 0;
  statusBarHidden_ = false;
  statusBarStyle_ = StatusBarStyle::Default;
  networkIndicator_ = false;
  idleTimerDisabled_ = false;
  ignoring_ = 0;
  schemes_.clear();
  opened_.clear();
}

namespace {
const sys::ResetRegistration applicationReset("application", sys::ResetStage::screens,
                                              [] { Application::shared().reset(); });
}  // namespace

}  // namespace ui
