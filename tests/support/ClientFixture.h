#pragma once
// A fixture for tests that run the whole client: a fresh temporary app home
// (user defaults, keychain, Documents), test settings pointed at a scripted
// loopback command server, the virtual clock, an empty notification centre
// and log, local push, IM and sharing clients, an empty address book not yet
// asked for access, an SMS device that can send, a clean application and every
// screen registered. Between tests nothing carries over. The client's window
// is the key window, so the screen driver (ui::testing: tapText, type,
// tapAlertButton ...) acts on the launched client.
//
//   class MyTest : public support::ClientFixture {};
//   TEST_F(MyTest, ...) {
//     server().setAnswer("userInfo", support::ScriptedAnswer::enciphered(...));
//     logIn("tok", 10001);      // session keys and the login flag
//     launchReturning();        // start-up as on a later run
//     ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
//   }
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/services/LocalAddressBook.h"
#include "platform/services/LocalPushClient.h"
#include "platform/services/LocalSharingClient.h"
#include "platform/services/im/Im.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/services/im/ScriptedImServer.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/Window.h"
#include "shell/start/AppDelegate.h"
#include "support/foundation/ForEver.h"
#include "support/net/CommandServer.h"
#include "support/services/ImCallLog.h"

namespace support {

class ClientFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The scripted server and the settings the client runs with.
  CommandServer& server() { return *server_; }
  const sys::Settings& settings() const { return settings_; }
  const std::filesystem::path& home() const { return home_; }
  // The local outside clients installed for this test.
  services::LocalPushClient& pushClient() { return *push_; }
  services::LocalImClient& imClient() { return *im_; }
  // The server standing in for the IM service under it: its calls' scripts.
  services::ScriptedImServer& imScripts() { return *services::Im::scripted(); }
  // The IM calls the app made in this test (it keeps no password).
  ImCallLog& imCalls() { return *imCalls_; }
  services::LocalSharingClient& sharingClient() { return *sharing_; }
  services::LocalAddressBook& addressBook() { return *addressBook_; }

  // The application delegate (made on first use).
  std::shared_ptr<haldren::AppDelegate> app() { return haldren::AppDelegate::shared(); }
  // The start-up as the platform runs it (launch, then become active).
  void launch(const sys::Value& options = sys::Value::object());
  // The start-up of a later run: the first-run marker is written first.
  void launchReturning();
  // Writes the first-run marker, as a run before this one would have.
  void writeFirstRunMarker();
  // A process restart: the application, its delegate, window and alerts go;
  // the app home (user defaults, files) stays. Launch again after it.
  void restart();

  // Session keys as a login writes them, and the login flag on.
  void logIn(const std::string& token = "test-token", long long userId = 10001,
             const std::string& username = "13800000001");

  // Runs the loop (real time for loopback HTTP) until `condition` holds
  // (support::runLoopUntil); false only past the guard against waiting for
  // ever.
  bool waitFor(const std::function<bool()>& condition, double realTimeout = kForEverSeconds);
  // Until the server has received `count` commands in all.
  bool waitForCommands(std::size_t count, double realTimeout = kForEverSeconds);
  // Until every exchange the client has sent is answered and its completion
  // has run (a completion that sends again waits for that one too). Release
  // held answers first.
  bool waitForAnswers(double realTimeout = kForEverSeconds);
  // Runs every posted task without moving the clock.
  void drain();
  // Moves the virtual clock.
  void advance(double seconds);

  // The window and its root screen.
  std::shared_ptr<ui::Window> window();
  ui::ViewControllerPtr root();
  template <class T>
  std::shared_ptr<T> rootAs() {
    return std::dynamic_pointer_cast<T>(root());
  }
  template <class T>
  bool waitForRoot(double realTimeout = kForEverSeconds) {
    return waitFor([this] { return rootAs<T>() != nullptr; }, realTimeout);
  }
  // The navigation stack the member sees (inside the selected tab).
  std::shared_ptr<ui::NavigationController> showingNavigation();
  // The screen on top of it (or the root when there is none).
  ui::ViewControllerPtr topScreen();

  // Alerts on screen, oldest first.
  std::vector<std::shared_ptr<ui::AlertView>> alerts() const;

  // The commands the server received with this name, in order.
  std::vector<ReceivedCommand> received(const std::string& command) const;

  // The window as the text front end prints it (for failure messages).
  std::string screenText() const;

  // The settings of this test, changed and made current (e.g. another
  // command address).
  void applySettings(const sys::Settings& settings);

 private:
  std::unique_ptr<CommandServer> server_;
  sys::Settings settings_;
  std::filesystem::path home_;
  std::shared_ptr<services::LocalPushClient> push_;
  std::shared_ptr<services::LocalImClient> im_;
  std::shared_ptr<ImCallLog> imCalls_;
  std::shared_ptr<services::LocalSharingClient> sharing_;
  std::shared_ptr<services::LocalAddressBook> addressBook_;
};

}  // namespace support
