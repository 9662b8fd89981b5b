// The contact page (call, copy) and the help and about pages of the web
// server.
#include <gtest/gtest.h>

#include "account/AccountFormFixture.h"
#include "account/ContactController.h"
#include "account/HelpCenterViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/WebView.h"

namespace {

using haldren::ContactController;
using haldren::ContactTableView;
namespace drive = ui::testing;

class InformationPagesTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    startLoggedIn();
    ui::WebView::setLoader([this](const ui::URLRequest& r, std::function<void(net::Response)> d) {
      requests.push_back(r.url);
      pending.push_back(std::move(d));
    });
  }
  void TearDown() override {
    ui::WebView::resetLoader();
    AccountFormFixture::TearDown();
  }
  void finish(bool ok) {
    ASSERT_FALSE(pending.empty());
    auto done = std::move(pending.front());
    pending.erase(pending.begin());
    net::Response response;
    if (ok) {
      response.status = 200;
      response.body = "<html></html>";
    } else {
      response.error = net::Error{net::Error::Code::cannotConnect, "Could not connect", 7};
    }
    sys::RunLoop::main().turn([&] { done(response); });
    drain();
  }
  std::vector<std::string> requests;
  std::vector<std::function<void(net::Response)>> pending;
};

TEST_F(InformationPagesTest, CallHandsTheHotlineToThePhone) {
  auto contact = openFromOpener<ContactController>("ContactController", sys::Value::object());
  ASSERT_TRUE(contact);
  EXPECT_EQ(contact->title(), "联系我们");
  EXPECT_EQ(ContactTableView::telAddress(), "tel:4008206118");
  EXPECT_TRUE(drive::isShown(ContactTableView::kHotline));
  ASSERT_TRUE(drive::tapText("拨打"));
  drain();
  ASSERT_FALSE(ui::Application::shared().openedURLs().empty());
  EXPECT_EQ(ui::Application::shared().openedURLs().back(), "tel:4008206118");
  EXPECT_TRUE(requests.empty());
  EXPECT_FALSE(alertShown());
}

TEST_F(InformationPagesTest, LongPressOnAValueCopiesItEveryTime) {
  auto contact = openFromOpener<ContactController>("ContactController", sys::Value::object());
  ASSERT_TRUE(contact);
  const auto& table = *contact->tableView();
  ASSERT_EQ(table.leftArray().size(), 5u);
  for (std::size_t row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    // Only the value reacts.
    EXPECT_TRUE(drive::findText(table.leftArray()[row])->gestureRecognizers().empty());
    for (int time = 0; time < 2; ++time) {
      ui::Pasteboard::general().clear();
      ASSERT_TRUE(drive::longPress(drive::findText(table.rightArray()[row])));
      EXPECT_EQ(ui::Pasteboard::general().string(), table.rightArray()[row]);
      EXPECT_EQ(topAlertText(), "已复制至剪贴板|");
      ASSERT_TRUE(drive::tapAlertButton("确定"));
    }
  }
}

TEST_F(InformationPagesTest, HelpAndAboutLoadTheirPagesAndStopTheSpinnerOnFailure) {
  auto help = openFromOpener<haldren::HelpCenterViewController>("HelpCenterViewController",
                                                                sys::Value::object());
  ASSERT_TRUE(help);
  EXPECT_EQ(help->title(), "帮助中心");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], settings().webServer + "/wap/help_rzd");
  EXPECT_TRUE(help->indicator()->isAnimating());
  finish(false);
  EXPECT_FALSE(help->indicator()->isAnimating());
  // Nothing is shown to the member.
  EXPECT_FALSE(drive::isShown("网络出现问题"));

  auto about = std::dynamic_pointer_cast<haldren::AboutViewController>(
      haldren::ScreenRegistry::create("AboutViewController"));
  ASSERT_TRUE(about);
  about->setTitle("关于Haldren");
  push(about);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1], settings().webServer + "/wap/aboutUs");
  EXPECT_EQ(about->title(), "关于Haldren");
  EXPECT_TRUE(about->webView()->scalesPageToFit());
  finish(true);
  EXPECT_FALSE(about->indicator()->isAnimating());
  // A link inside the page starts the spinner again.
  sys::RunLoop::main().turn([&] { about->webView()->loadRequest(ui::URLRequest("http://x/y")); });
  EXPECT_TRUE(about->indicator()->isAnimating());
}

}  // namespace
