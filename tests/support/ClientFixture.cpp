/*
 * Builds and tears down the whole-client test world, and gives the steps a test drives it with.
 * SetUp resets the toolkit and process, then makes a command server from the test settings' key,
 * IV and marker and lets it change those settings before they become current. Local push, IM,
 * sharing and address book clients are installed next, and the screens are registered last. Tests
 * then launch, run the loop with drain, advance or waitFor, and read the window, screens, alerts
 * and the commands the server received. restart keeps the home but replaces the application state
 * and the push, IM and sharing clients; TearDown drops the server and removes the home unless
 * temporary files are kept.
 */
#include "support/ClientFixture.h"

#include "client/RegisterScreens.h"
#include "client/ShowingScreens.h"
#include "client/TextFrontEnd.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/services/AddressBook.h"
#include "platform/services/MessageComposeViewController.h"
#include "platform/services/Push.h"
#include "platform/services/Sharing.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "support/CleanRun.h"
#include "support/foundation/Waits.h"
#include "support/ui/Driver.h"

namespace support {

void ClientFixture::SetUp() {
  // The toolkit as the screen driver leaves it, every process-wide service
  // reset (the platform reset list), a fresh home.
  ui::testing::reset();
  home_ = startCleanRun();
  settings_ = sys::Settings::forTests();
  server_ = std::make_unique<CommandServer>(settings_.commandKey, settings_.commandIV,
                                            settings_.clientMarker);
  // applyTo changes settings_ before setCurrent, so the client starts with what the server put
  // there.
  server_->applyTo(settings_);
  sys::Settings::setCurrent(settings_);

  push_ = services::Push::installLocal();
  imCalls_ = ImCallLog::install();
  im_ = services::Im::installLocal();
  sharing_ = services::Sharing::installLocal();
  addressBook_ = services::AddressBook::installLocal();
  services::MessageComposeViewController::resetDevice();

  haldren::registerScreens();
}

void ClientFixture::TearDown() {
  ui::testing::reset();
  server_.reset();
  std::error_code error;
  // The error_code overload keeps a missing or half-removed home from throwing during teardown.
  if (!sys::keepsTemporaryFiles()) std::filesystem::remove_all(home_, error);
}

void ClientFixture::launch(const sys::Value& options) {
  auto& application = ui::Application::shared();
  application.setDelegate(haldren::AppDelegate::shared());
  // launch is called inside one turn of the main run loop, then drain runs every task it posted
  // without moving the clock.
  sys::RunLoop::main().turn([&] { application.launch(options); });
  drain();
}

void ClientFixture::writeFirstRunMarker() {
  sys::Value marker = sys::Value::object();
  marker[haldren::AppDelegate::firstRunKey()] = true;
  // ASSERT_TRUE returns only from this void method on failure, so a caller such as launchReturning
  // still goes on to launch.
  ASSERT_TRUE(sys::Plist::writeDictionary(
      sys::AppHome::documents() / haldren::AppDelegate::markerFileName(), marker));
}

void ClientFixture::launchReturning() {
  writeFirstRunMarker();
  launch();
}

void ClientFixture::restart() {
  // Alerts and the application go first, and drain runs what their removal posted, before the
  // notification centre is emptied and the defaults are reloaded.
  ui::AlertView::dismissAll();
  ui::Application::shared().reset();
  drain();
  sys::NotificationCenter::standard().reset();
  sys::UserDefaults::standard().reload();
  // New push, IM and sharing clients replace the old ones, while imCalls_ and the address book
  // stay.
  push_ = services::Push::installLocal();
  im_ = services::Im::installLocal();
  sharing_ = services::Sharing::installLocal();
}

void ClientFixture::logIn(const std::string& token, long long userId, const std::string& username) {
  auto& defaults = sys::UserDefaults::standard();
  defaults.setString("token", token);
  defaults.setInteger("userId", userId);
  defaults.setString("username", username);
  // The keys go into the standard defaults before the flag is set on the delegate, which app()
  // makes on first use.
  app()->setIsLogin(true);
}

bool ClientFixture::waitFor(const std::function<bool()>& condition, double realTimeout) {
  return runLoopUntil(condition, realTimeout);
}

bool ClientFixture::waitForCommands(std::size_t count, double realTimeout) {
  // count is a total since the server was made: once it has received 2 commands,
  // waitForCommands(2) returns at once.
  return waitFor([&] { return server_->receivedCount() >= count; }, realTimeout);
}

bool ClientFixture::waitForAnswers(double realTimeout) {
  return waitFor([] { return net::HttpClient::shared().openExchanges() == 0; }, realTimeout);
}

void ClientFixture::drain() {
  sys::RunLoop::main().drain();
}

void ClientFixture::advance(double seconds) {
  sys::RunLoop::main().advance(seconds);
}

std::shared_ptr<ui::Window> ClientFixture::window() {
  // The delegate's window wins, and the key window is the fallback while the delegate has none.
  if (auto window = app()->window()) return window;
  return ui::Application::shared().keyWindow();
}

ui::ViewControllerPtr ClientFixture::root() {
  auto w = window();
  return w ? w->rootViewController() : nullptr;
}

std::shared_ptr<ui::NavigationController> ClientFixture::showingNavigation() {
  return haldren::showingNavigation(root());
}

ui::ViewControllerPtr ClientFixture::topScreen() {
  auto navigation = showingNavigation();
  // With no navigation stack showing, the root itself is the top screen.
  return navigation ? navigation->topViewController() : root();
}

std::vector<std::shared_ptr<ui::AlertView>> ClientFixture::alerts() const {
  return ui::AlertView::visibleAlerts();
}

std::vector<ReceivedCommand> ClientFixture::received(const std::string& command) const {
  std::vector<ReceivedCommand> out;
  // The filter is an exact match on the command name and keeps the server's order.
  for (auto& request : server_->received()) {
    if (request.command == command) out.push_back(request);
  }
  return out;
}

std::string ClientFixture::screenText() const {
  return haldren::TextFrontEnd::renderScreen(false, true);
}

void ClientFixture::applySettings(const sys::Settings& settings) {
  settings_ = settings;
  // settings_ is kept in step with the current settings, so settings() reports what the client
  // runs with.
  sys::Settings::setCurrent(settings_);
}

}  // namespace support
