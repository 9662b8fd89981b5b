/*
 * Tests the detail web screen and a related web page controller by pushing them onto a navigation
 * stack in a visible key window, then checking the web view, the spinner in the bar, the title,
 * the bar's translucency and the failure notice. PageServer replaces the web view's loader, so
 * every request waits in `pending` until a test calls answer() or fail(). That lets a test see the
 * loading state before completing it, and drain() then runs the resulting callbacks. The second
 * suite installs no PageServer: loads go through the default loader to a loopback HTTP server,
 * whose base URL replaces the web server in the settings.
 */
#include "shell/web/InfoDetailController.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/alerts/ProgressHUD.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/WebView.h"
#include "platform/ui/views/Window.h"
#include "shell/web/WebViewController.h"
#include "support/ClientFixture.h"
#include "support/net/LoopbackServer.h"

namespace {

using haldren::InfoDetailController;
using haldren::WebViewController;

// Pages as the web server would serve them; the answers wait until the test
// lets them through, so the loading state can be seen.
class PageServer {
 public:
  // One queued load: the request the web view made and the callback that completes it, kept until
  // answer() or fail() calls it.
  struct Pending {
    ui::URLRequest request;
    std::function<void(net::Response)> done;
  };
  PageServer() {
    // The lambda captures `this`, so the destructor resets the loader to keep later loads from
    // reaching a destroyed PageServer.
    ui::WebView::setLoader([this](const ui::URLRequest& r, std::function<void(net::Response)> d) {
      pending.push_back({r, std::move(d)});
    });
  }
  ~PageServer() { ui::WebView::resetLoader(); }
  // Completes the oldest queued load, first in first out, with a 200 HTML response. On an empty
  // queue the assertion fails the test and returns before anything is called.
  void answer(const std::string& html) {
    ASSERT_FALSE(pending.empty());
    // The entry is moved out and erased before its callback runs, so a callback that starts
    // another load only appends to the queue.
    auto p = std::move(pending.front());
    pending.erase(pending.begin());
    net::Response response;
    response.status = 200;
    response.contentType = "text/html";
    response.body = html;
    p.done(response);
  }
  void fail() {
    ASSERT_FALSE(pending.empty());
    auto p = std::move(pending.front());
    pending.erase(pending.begin());
    net::Response response;
    // The response carries only an error, with no status or body; the failure test expects this
    // message text to reach the log.
    response.error = net::Error{net::Error::Code::cannotConnect, "Could not connect", 7};
    p.done(response);
  }
  std::vector<Pending> pending;
};

// A screen in a navigation stack of its own key window: the opener the web
// screens are pushed from.
class OpenerFixture : public support::ClientFixture {
 protected:
  // The client fixture's setup runs first. The opener is the root of a navigation controller set
  // on a key, visible window.
  void SetUp() override {
    support::ClientFixture::SetUp();
    opener_ = std::make_shared<ui::ViewController>();
    navigation_ = std::make_shared<ui::NavigationController>(opener_);
    window_ = std::make_shared<ui::Window>();
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // The window is released before the client fixture tears down.
    window_.reset();
    support::ClientFixture::TearDown();
  }

  ui::ViewControllerPtr opener_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ui::Window> window_;
};

class WebScreensTest : public OpenerFixture {
 protected:
  void SetUp() override {
    OpenerFixture::SetUp();
    // Created after the window and, in TearDown, destroyed before it, so the loader override spans
    // each test's screens.
    pages_ = std::make_unique<PageServer>();
  }
  void TearDown() override {
    pages_.reset();
    OpenerFixture::TearDown();
  }
  // Pushes a fresh screen with animation. The URL is set before the push because the view reads it
  // only once, when it loads.
  std::shared_ptr<InfoDetailController> open(const std::string& url) {
    auto screen = std::make_shared<InfoDetailController>();
    screen->setUrl(url);
    screen->setHidesBottomBarWhenPushed(true);
    navigation_->pushViewController(screen, true);
    return screen;
  }
  // The text the navigation bar shows, checked apart from the screen's own title property.
  std::string barTitle() { return navigation_->navigationBar()->titleLabel()->text(); }

  std::unique_ptr<PageServer> pages_;
};

TEST_F(WebScreensTest, ThePageIsShownUnderTheTitleDetailsWhateverItsOwnTitle) {
  // Each path answers with a page carrying its own document title, to show that the screen and bar
  // keep the fixed title whatever the page declares.
  const std::string paths[] = {"/wap/agreement/zcdl", "/wap/help_rzd", "/wap/aboutUs"};
  for (const std::string& path : paths) {
    auto screen = open(settings().webServer + path);
    ASSERT_EQ(pages_->pending.size(), 1u) << path;
    EXPECT_EQ(pages_->pending[0].request.url, settings().webServer + path);
    auto web = screen->webView();
    EXPECT_EQ(web->frame(), ui::Rect(0, 0, 375, 603));
    EXPECT_TRUE(web->scalesPageToFit());
    EXPECT_EQ(web->superview(), screen->view());
    EXPECT_EQ(screen->title(), "详情");

    pages_->answer("<html><head><title>注册协议 " + path + "</title></head><body>…</body></html>");
    drain();
    EXPECT_EQ(web->documentTitle(), "注册协议 " + path);
    EXPECT_EQ(screen->title(), "详情") << path;
    EXPECT_EQ(barTitle(), "详情") << path;
    // Popped without animation and drained, so the next iteration pushes onto the opener alone and
    // finds exactly one pending load.
    navigation_->popViewController(false);
    drain();
  }
}

TEST_F(WebScreensTest, ASpinnerInTheBarTurnsWhileThePageLoads) {
  auto screen = open(settings().webServer + "/wap/agreement/wkxzr");
  auto item = screen->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(item);
  // The spinner is the right bar item's custom view, and it is already turning right after the
  // push, before any answer.
  EXPECT_EQ(item->customView(), screen->indicator());
  EXPECT_EQ(screen->indicator()->frame(), ui::Rect(0, 0, 20, 20));
  EXPECT_EQ(screen->indicator()->style(), ui::ActivityIndicatorStyle::Gray);
  EXPECT_TRUE(screen->indicator()->isAnimating());
  pages_->answer("<html></html>");
  drain();
  EXPECT_FALSE(screen->indicator()->isAnimating());
}

TEST_F(WebScreensTest, APathIsAskedOfTheWebServerOfTheSettings) {
  // A bare path with no host is expected to be prefixed with the settings' web server.
  open("/wap/safety_qvd");
  ASSERT_EQ(pages_->pending.size(), 1u);
  EXPECT_EQ(pages_->pending[0].request.url, settings().webServer + "/wap/safety_qvd");
}

TEST_F(WebScreensTest, AFailedLoadTellsTheMember) {
  auto screen = open(settings().webServer + "/wap/aboutUs");
  // After drain() the spinner stops, the error text is logged, and exactly one notice sits over
  // the screen's view.
  pages_->fail();
  drain();
  EXPECT_FALSE(screen->indicator()->isAnimating());
  EXPECT_TRUE(sys::Log::contains("error=Could not connect"));
  auto huds = ui::ProgressHUD::allHUDsForView(screen->view());
  ASSERT_EQ(huds.size(), 1u);
  EXPECT_EQ(huds[0]->labelText(), "网络出现问题");
  // Advancing the test clock by 1.5 is expected to remove the notice.
  advance(1.5);
  EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(screen->view()).empty());
}

TEST_F(WebScreensTest, TheUrlIsReadOnceWhenTheViewLoads) {
  auto screen = open(settings().webServer + "/wap/zyw");
  // Changing the URL after the push has no effect: only the first URL is requested, and no second
  // load is queued.
  screen->setUrl(settings().webServer + "/wap/help_rzd");
  pages_->answer("<html></html>");
  drain();
  EXPECT_TRUE(pages_->pending.empty());
  EXPECT_EQ(screen->webView()->request()->url, settings().webServer + "/wap/zyw");
}

TEST_F(WebScreensTest, TheBarTurnsOpaqueAndTheScreenNeverRoutesPushMessages) {
  // The bar starts translucent and the push makes it opaque. The screen registers no observer for
  // the message-routing notification.
  EXPECT_TRUE(navigation_->navigationBar()->isTranslucent());
  auto screen = open(settings().webServer + "/wap/aboutUs");
  EXPECT_FALSE(navigation_->navigationBar()->isTranslucent());
  EXPECT_EQ(sys::NotificationCenter::standard().observerCount(haldren::kGoToMessageVC), 0u);
  // Popped, it gives the screen below the bar it had.
  navigation_->popViewController(false);
  drain();
  EXPECT_TRUE(navigation_->navigationBar()->isTranslucent());
}

TEST_F(WebScreensTest, TheRoadPageOffersConfirmOnceLoaded) {
  struct Case {
    bool financing;
    std::size_t stackAfter;
  };
  // A financing page confirmed pops just itself, leaving opener and middle (2); otherwise the
  // stack returns to the root (1).
  for (const Case& c : {Case{true, 2}, Case{false, 1}}) {
    auto middle = std::make_shared<ui::ViewController>();
    navigation_->pushViewController(middle, false);
    auto page = std::make_shared<WebViewController>();
    page->setUrlStr("/wap/zyw");
    page->setIsFinancing(c.financing);
    navigation_->pushViewController(page, false);
    ASSERT_EQ(pages_->pending.size(), 1u);
    EXPECT_EQ(pages_->pending[0].request.url, settings().webServer + "/wap/zyw");
    EXPECT_EQ(page->navigationItem()->rightBarButtonItem()->customView(), page->indicator());
    EXPECT_TRUE(page->indicator()->isAnimating());

    pages_->answer("<html></html>");
    drain();
    // Once the page loads, a confirm button takes the spinner's place as the right bar item.
    auto confirm = page->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->title(), "确认");
    EXPECT_TRUE(confirm->tap());
    drain();
    EXPECT_EQ(navigation_->viewControllers().size(), c.stackAfter) << c.financing;
    // Resets the stack to the opener so the next case starts from the same state.
    navigation_->popToRootViewController(false);
    drain();
  }
}

}  // namespace

// The same screen against a real web server on loopback.
namespace {

class WebScreenOverHttpTest : public OpenerFixture {
 protected:
  void SetUp() override {
    OpenerFixture::SetUp();
    // Serves one fixed HTML page with its own title, so a load can be checked end to end over
    // HTTP.
    web_.server().Get("/wap/aboutUs", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>关于我们</title></head><body>Haldren</body></html>",
                      "text/html; charset=utf-8");
    });
    web_.start();
    // The settings are copied, pointed at the loopback base URL and applied, so bare paths resolve
    // to this server.
    sys::Settings s = settings();
    s.webServer = web_.baseURL();
    applySettings(s);
  }
  void TearDown() override {
    web_.stop();
    OpenerFixture::TearDown();
  }

  support::LoopbackServer web_;
};

TEST_F(WebScreenOverHttpTest, LoadsThePageFromTheWebServerOfTheSettings) {
  auto screen = std::make_shared<InfoDetailController>();
  screen->setUrl("/wap/aboutUs");
  navigation_->pushViewController(screen, true);
  // Waits on real network completion instead of drain(), since no PageServer holds the load.
  ASSERT_TRUE(waitFor([&] { return !screen->webView()->isLoading(); }));
  EXPECT_EQ(screen->webView()->statusCode(), 200);
  EXPECT_EQ(screen->webView()->documentTitle(), "关于我们");
  EXPECT_EQ(screen->title(), "详情");
  EXPECT_FALSE(screen->indicator()->isAnimating());
  EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(screen->view()).empty());
}

TEST_F(WebScreenOverHttpTest, AServerThatIsNotThereGivesTheNotice) {
  // The base URL is taken before stopping, so the request goes to an address where nothing listens
  // any more.
  const std::string gone = web_.baseURL();
  web_.stop();
  auto screen = std::make_shared<InfoDetailController>();
  screen->setUrl(gone + "/wap/aboutUs");
  navigation_->pushViewController(screen, true);
  // A larger limit of 10 is passed to waitFor for the connection failure to surface.
  ASSERT_TRUE(waitFor([&] { return !screen->webView()->isLoading(); }, 10));
  auto huds = ui::ProgressHUD::allHUDsForView(screen->view());
  ASSERT_EQ(huds.size(), 1u);
  EXPECT_EQ(huds[0]->labelText(), "网络出现问题");
}

}  // namespace
