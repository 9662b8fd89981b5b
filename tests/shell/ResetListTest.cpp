// One run of the platform reset list leaves no process-wide service with the
// state a test put in it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/services/Push.h"
#include "platform/services/Sharing.h"
#include "platform/services/im/Im.h"
#include "platform/ui/UI.h"
#include "platform/ui/images/ImageLoader.h"
#include "shell/base/ScreenRegistry.h"
#include "support/CleanRun.h"
#include "support/ui/Driver.h"

namespace {

// Looks each service's reset up by name in sys::ResetList::names(), then checks a few relative
// positions in that list. Later resets may depend on earlier ones having run.
TEST(ResetList, EveryServiceRegistersItsOwnReset) {
  const auto names = sys::ResetList::names();
  for (const char* name : {"alerts",
                           "action sheets",
                           "menu",
                           "first responder",
                           "application",
                           "keyboard",
                           "animations",
                           "screen and device",
                           "web page loader",
                           "storyboards and nibs",
                           "image loader",
                           "pasteboard",
                           "push client",
                           "IM client",
                           "http client",
                           "sharing client",
                           "photo library",
                           "screen registry",
                           "notification centre",
                           "settings",
                           "log",
                           "calendar clock",
                           "run loop"}) {
    // A name that is missing makes find return end(). Streaming the name tells which service
    // failed to register.
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  // What is on screen goes first, then the windows, the services, the loop last.
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name); };
  // Iterators into the same vector compare by position, so EXPECT_LT means the first name runs
  // earlier.
  EXPECT_LT(at("alerts"), at("application"));
  EXPECT_LT(at("first responder"), at("application"));
  EXPECT_LT(at("application"), at("keyboard"));
  EXPECT_LT(at("keyboard"), at("push client"));
  EXPECT_LT(at("screen registry"), at("calendar clock"));
  // Nothing may be reset after the run loop, so it must be the final entry.
  EXPECT_EQ(names.back(), "run loop");
}

// Puts state into every listed service, runs the list once with no other cleanup in between, and
// then checks each service against its default. The checks cover on-screen objects, registries,
// installed clients, the clock, the log, pending loop work and an open network exchange.
TEST(ResetList, StateLeftInEachServiceIsGoneAfterOneRun) {
  // Starts from a clean run, so whatever is found afterwards can only be what this test left
  // behind.
  support::startCleanRun();
  auto& loop = sys::RunLoop::main();

  // Screens, alerts and the toolkit's singletons.
  auto screen = std::make_shared<ui::ViewController>();
  auto window = ui::testing::show(screen);
  auto field = std::make_shared<ui::TextField>();
  screen->view()->addSubview(field);
  field->becomeFirstResponder();
  ui::AlertView::show("t", "m", {}, std::string("OK"));
  auto sheet = std::make_shared<ui::ActionSheet>("s", ui::Weak<ui::ActionSheetDelegate>{},
                                                 std::optional<std::string>("取消"), std::nullopt,
                                                 std::vector<std::string>{});
  sheet->showInView(screen->view());
  ui::MenuController::shared().setMenuItems({{"复制", [] {}}});
  ui::MenuController::shared().setMenuVisible(true);
  ui::Pasteboard::general().setString("copied");
  ui::Screen::main().setSize({320, 480});
  ui::Device::current().setSystemVersion("9.0");
  ui::Animations::clearLog();
  ui::animate(0.3, [&] { screen->view()->setAlpha(0.5); });
  bool customLoader = false;
  ui::WebView::setLoader([&](const ui::URLRequest&, auto) { customLoader = true; });
  ui::Storyboard::registerStoryboard("Left", [] { return std::make_shared<ui::ViewController>(); },
                                     {});
  ui::Nib::registerView("LeftView", [] { return std::make_shared<ui::View>(); });
  auto& images = ui::ImageLoader::shared();
  // The fetch never calls back, so the download stays pending until the reset clears it. The count
  // falls from 1 to 0, which is checked after the reset.
  images.setFetch([](const std::string&, auto) {});  // never answers
  images.download("http://127.0.0.1:9/left.png");
  // Waiting for the worker and then draining the loop makes sure the fetch was really issued
  // before the count is asserted.
  images.waitForWorker();
  loop.drain();
  ASSERT_EQ(images.fetchCount(), 1);

  // Outside services, the screen registry and the foundation.
  auto push = services::Push::installLocal();
  auto im = services::Im::installLocal();
  auto sharing = services::Sharing::installLocal();
  auto photos = services::PhotoLibrary::installLocal();
  haldren::ScreenRegistry::registerClass("LeftViewController",
                                         haldren::ScreenRegistry::plain<ui::ViewController>());
  // A time of 0 and UTC both differ from the defaults checked later: fixedTestTime and
  // Asia/Shanghai.
  sys::CalendarClock::setNow(0);
  sys::CalendarClock::setTimeZone("UTC");
  // The observer is kept alive for the whole test, so a zero observer count later can only come
  // from the reset.
  auto observer = std::make_shared<int>(0);
  sys::NotificationCenter::standard().addObserver(observer, "left", [](const auto&) {});
  auto settings = sys::Settings::forTests();
  settings.commandURL = "http://left.example/command";
  sys::Settings::setCurrent(settings);
  sys::Log::write("left behind");
  // An exchange under way with a server that takes the connection and never
  // answers.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  bool answered = false;
  net::Request request;
  request.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  net::HttpClient::shared().send(request, [&](const net::Response&) { answered = true; });
  ASSERT_EQ(net::HttpClient::shared().openExchanges(), 1u);
  bool ran = false;
  // Both the posted task and the delayed task set ran. Advancing past the delay later must run
  // neither, which shows the reset emptied both queues.
  loop.post([&] { ran = true; });
  loop.after(1, [&] { ran = true; });

  ASSERT_FALSE(ui::AlertView::visibleAlerts().empty());
  ASSERT_TRUE(ui::Keyboard::isVisible());
  // The test drops its own hold on the window before the reset. The check afterwards expects no
  // key window at all.
  window.reset();
  sys::ResetList::runAll();
  // The virtual clock is set after the reset, so advance(2) below moves time without waiting for
  // it.
  loop.useVirtualClock();

  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());
  EXPECT_FALSE(ui::MenuController::shared().isMenuVisible());
  EXPECT_TRUE(ui::MenuController::shared().menuItems().empty());
  EXPECT_FALSE(ui::Pasteboard::general().hasStrings());
  EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);
  EXPECT_FALSE(ui::Keyboard::isVisible());
  EXPECT_EQ(ui::Application::shared().keyWindow(), nullptr);
  // The defaults are 375 by 667 and 7.1, not the 320 by 480 and 9.0 set above.
  EXPECT_EQ(ui::Screen::main().bounds(), (ui::Rect{0, 0, 375, 667}));
  EXPECT_EQ(ui::Device::current().systemVersion(), "7.1");
  EXPECT_TRUE(ui::Animations::log().empty());
  EXPECT_EQ(ui::Animations::running(), 0);
  EXPECT_FALSE(ui::Storyboard::isRegistered("Left"));
  EXPECT_FALSE(ui::Nib::isRegistered("LeftView"));
  EXPECT_EQ(images.fetchCount(), 0);
  EXPECT_EQ(images.pendingURL(*screen->view()), std::nullopt);
  EXPECT_NE(&services::Push::client(), push.get());
  EXPECT_NE(&services::Im::client(), im.get());
  EXPECT_NE(&services::Sharing::client(), sharing.get());
  EXPECT_NE(&services::PhotoLibrary::client(), photos.get());
  EXPECT_FALSE(haldren::ScreenRegistry::isRegistered("LeftViewController"));
  EXPECT_EQ(sys::CalendarClock::now(), sys::CalendarClock::fixedTestTime);
  EXPECT_EQ(sys::CalendarClock::timeZone(), "Asia/Shanghai");
  EXPECT_EQ(sys::NotificationCenter::standard().observerCount("left"), 0u);
  EXPECT_EQ(sys::Settings::current().commandURL, sys::Settings::forTests().commandURL);
  EXPECT_FALSE(sys::Log::contains("left behind"));
  // Time moves 2 past a delay of 1, yet ran must stay false. The exchange count is then checked,
  // and draining afterwards must not fire the cancelled exchange's callback.
  loop.advance(2);
  EXPECT_FALSE(ran);
  EXPECT_EQ(net::HttpClient::shared().openExchanges(), 0u);
  loop.drain();
  EXPECT_FALSE(answered);
  ::close(listener);

  // A web view made now loads through the platform's own loader again.
  EXPECT_FALSE(customLoader);
}

}  // namespace
