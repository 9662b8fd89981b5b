// The projects' roads walked in the client against a real sandbox: the
// member browses both lists of the financing tab, pages, opens a project's
// detail and reaches the invest button; the buy-now card counts down.
#include <gtest/gtest.h>

#include "SandboxProcess.h"

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/lists/LoadMoreFooter.h"
#include "projects/DetailViewController.h"
#include "projects/FinancingViewController.h"
#include "projects/InvestRecordViewController.h"
#include "projects/InvestmentViewController.h"
#include "projects/PaySuccessViewController.h"
#include "projects/PaymentViewController.h"
#include "projects/SecKillController.h"
#include "shell/start/MainViewController.h"
#include "shell/widgets/PayPasswordView.h"
#include "support/ClientFixture.h"
#include "support/ui/Driver.h"

namespace {

using haldren::FinancingViewController;
namespace drive = ui::testing;

// Each test gets a fresh sandbox process and a client pointed at it. The client's own settings are
// kept, except for the endpoints and command keys, which are taken from the sandbox.
class ProjectsRoadTest : public support::ClientFixture {
 protected:
  void SetUp() override {
    support::ClientFixture::SetUp();
    const auto clientConfig = sandbox_.folder() / "client.json";
    // The config is loaded only after start succeeds, from the same path that was passed to the
    // sandbox. If start fails, the ASSERT ends SetUp before that file is read.
    ASSERT_TRUE(sandbox_.start({"--client-config", clientConfig.string()}));
    const sys::Settings bound = sys::Settings::load(clientConfig);
    // This begins from the fixture's current settings, so only the fields copied below change.
    // Everything else the fixture set stays as it was.
    sys::Settings settings = this->settings();
    settings.commandURL = bound.commandURL;
    settings.uploadURL = bound.uploadURL;
    settings.pictureServer = bound.pictureServer;
    settings.webServer = bound.webServer;
    settings.commandKey = bound.commandKey;
    settings.commandIV = bound.commandIV;
    settings.clientMarker = bound.clientMarker;
    applySettings(settings);
    // The client's calendar at the moment the sandbox made its store, by the
    // sandbox's clock: the day its sample history counts from, within the
    // start its raise windows count from.
    sys::CalendarClock::setNow(static_cast<double>(sandbox_.seededAt()));
  }

  // A real session of the member, as a login would leave it.
  void logInAs(const std::string& mobile, const std::string& password) {
    // The password goes to the login command as an upper-case MD5 hash, never as plain text.
    auto exchange = sandbox_.command(
        "login", 6001, sandboxtest::loginParameters(mobile, sandboxtest::upperMd5(password)));
    ASSERT_TRUE(exchange.answer);
    // Element 1 of the answer carries the session. Its token and userId become the client's
    // logged-in state.
    const sys::Value& session = (*exchange.answer)[1];
    logIn(session["token"], session["userId"], mobile);
  }

  // The detail of a line-1 project pushed on the showing stack, once its
  // record has come; null when it did not come.
  std::shared_ptr<haldren::DetailViewController> openDetail(long projectId) {
    // The push runs inside a main run-loop turn, so it happens on the UI loop. topScreen is read
    // only after that turn.
    sys::RunLoop::main().turn([&] {
      auto detail = std::make_shared<haldren::DetailViewController>();
      detail->setProjectId(projectId);
      detail->setProjectType("1");
      showingNavigation()->pushViewController(detail, false);
    });
    auto detail = std::dynamic_pointer_cast<haldren::DetailViewController>(topScreen());
    // A null cast means some other screen ended up on top. A baseModel still null after the
    // 10-unit wait means the record never came. Either way the caller gets nullptr.
    if (!detail || !waitFor([&] { return detail->baseModel() != nullptr; }, 10)) return nullptr;
    // Settling lets the shown text catch up with the record before callers look at the screen.
    drive::settle();
    return detail;
  }

  // Each fixture owns its sandbox process, so no state carries over between tests.
  sandboxtest::SandboxProcess sandbox_;
};

// The member walks from the financing tab through both lists to the invest button of project 2001.
TEST_F(ProjectsRoadTest, BrowseBothListsPageAndReachTheInvestButton) {
  logInAs("13800000001", "abc123");
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  ASSERT_TRUE(drive::tapText("理财")) << drive::lastError();
  auto page = std::dynamic_pointer_cast<FinancingViewController>(topScreen());
  ASSERT_TRUE(page);
  auto square = page->squareTable();
  ASSERT_TRUE(waitFor([&] { return square->squareProjectList().size() == 10u; }, 10));
  // Paging adds 10 at a time until the last page adds 7: 10 → 20 → 27.
  for (std::size_t expected : {20u, 27u}) {
    // Starting the footer's load asks for the next page, just as a scroll to the bottom would.
    sys::RunLoop::main().turn([&] { square->loadMoreFooter()->beginLoading(); });
    ASSERT_TRUE(waitFor([&] { return square->squareProjectList().size() == expected; }, 10));
  }
  // After 27 rows the list must report that it has no more pages.
  ASSERT_TRUE(waitFor([&] { return square->isLastPage(); }));

  ASSERT_TRUE(drive::tapText("好友项目")) << drive::lastError();
  auto friends = page->financingTableView();
  ASSERT_TRUE(waitFor([&] { return friends->friendProjectList().size() == 10u; }, 10));
  sys::RunLoop::main().turn([&] { friends->loadMoreFooter()->beginLoading(); });
  ASSERT_TRUE(waitFor([&] { return friends->friendProjectList().size() == 20u; }, 10));

  // Project 2001 (raising, started by another member) from the square.
  ASSERT_TRUE(drive::tapText("广场")) << drive::lastError();
  // On return, the square list is back at its first 10 rows and visible again before the detail is
  // pushed.
  ASSERT_TRUE(waitFor(
      [&] { return square->squareProjectList().size() == 10u && !square->isHidden(); }, 10));
  // These steps are the same push openDetail makes, written out here so each step can assert.
  sys::RunLoop::main().turn([&] {
    auto detail = std::make_shared<haldren::DetailViewController>();
    detail->setProjectId(2001);
    detail->setProjectType("1");
    showingNavigation()->pushViewController(detail, false);
  });
  auto detail = std::dynamic_pointer_cast<haldren::DetailViewController>(topScreen());
  ASSERT_TRUE(detail);
  ASSERT_TRUE(waitFor([&] { return detail->baseModel() != nullptr; }, 10));
  drive::settle();
  EXPECT_TRUE(drive::isShown("借款人：老张")) << screenText();
  // 1.00 in units of 万 is 10000, the member's holding in 2001 that the next test adds to.
  EXPECT_TRUE(drive::isShown("1.00\n我的投资额（万）")) << "the member holds 10000 of it";
  ASSERT_TRUE(drive::tapText("立即投资")) << drive::lastError() << screenText();
  auto bid = std::dynamic_pointer_cast<haldren::InvestmentViewController>(topScreen());
  ASSERT_TRUE(bid) << screenText();
  // The bid screen carries the same project that was opened.
  EXPECT_EQ(bid->baseModel()->projectId(), 2001);
}

// The home screen shows the buy-now card for project 2027, which is still before its raise.
TEST_F(ProjectsRoadTest, TheBuyNowCardCountsDownToItsRaise) {
  logInAs("13800000001", "abc123");
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  auto home = std::dynamic_pointer_cast<haldren::SecKillController>(topScreen());
  ASSERT_TRUE(home);
  ASSERT_TRUE(waitFor([&] { return home->baseModel() != nullptr; }, 10));
  drive::settle();
  EXPECT_EQ(home->baseModel()->projectId(), 2027);
  // rfind with position 0 returns 0 only when the label begins with the countdown prefix.
  EXPECT_EQ(home->btnLabel()->text().rfind("上线倒计时:", 0), 0u) << home->btnLabel()->text();
  EXPECT_TRUE(home->isCountingDown());
}

// The member bids 1500 on 2001 and pays it with the pay password. The sandbox's figures are then
// checked.
TEST_F(ProjectsRoadTest, AMemberInvestsAndTheBalanceAndTheProjectChange) {
  logInAs("13800000001", "abc123");
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  // The client has to have stored controlLine before a bid is made.
  ASSERT_TRUE(waitFor([] { return sys::UserDefaults::standard().contains("controlLine"); }, 10));
  auto detail = openDetail(2001);
  ASSERT_TRUE(detail) << screenText();
  ASSERT_TRUE(drive::tapText("立即投资")) << drive::lastError();
  auto bid = std::dynamic_pointer_cast<haldren::InvestmentViewController>(topScreen());
  ASSERT_TRUE(bid);
  EXPECT_EQ(bid->textField()->placeholder(), "1000起投，以100为单位");
  // 1500 passes the placeholder's rule: it is at least 1000 and a multiple of 100.
  ASSERT_TRUE(drive::type(bid->textField(), "1500"));
  ASSERT_TRUE(drive::tap(bid->bidButton())) << drive::lastError();
  auto payment = std::dynamic_pointer_cast<haldren::PaymentViewController>(topScreen());
  ASSERT_TRUE(payment) << screenText();
  ASSERT_TRUE(waitFor([&] { return payment->mineModel() != nullptr; }, 10));
  drive::settle();
  // 52300.00 is the balance before paying.
  EXPECT_TRUE(drive::isShown("52300.00元")) << screenText();
  ASSERT_TRUE(drive::tapText("立即付款")) << drive::lastError();
  ASSERT_TRUE(drive::typeInto("6位支付密码", "123456"));
  ASSERT_TRUE(waitFor(
      [&] {
        return std::dynamic_pointer_cast<haldren::PaySuccessViewController>(topScreen()) != nullptr;
      },
      10))
      << screenText();
  drive::settle();
  // The pay-success screen still tells that the borrower was refused, and shows his mobile masked.
  EXPECT_TRUE(drive::isShown("还没实名认证")) << "the borrower 18600000004 was refused";
  EXPECT_TRUE(drive::isShown("186****0004"));

  // The sandbox moved the money: the balance fell, the project rose, and the
  // holding grew.
  auto exchange =
      sandbox_.command("accountFund", 6322,
                       {{"token", sys::UserDefaults::standard().stringForKey("token").value_or("")},
                        {"userId", 10001}});
  ASSERT_TRUE(exchange.answer);
  // 52300.00 − 1500 = 50800.00, as read back straight from the sandbox.
  EXPECT_EQ((*exchange.answer)[1]["ownAmount"], "50800.00");
  ASSERT_TRUE(drive::tapText("确认"));
  drive::advance(1);
  // After the confirm and one second, the stack is back to its root alone.
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u);
  sys::RunLoop::main().turn([&] {
    auto again = std::make_shared<haldren::DetailViewController>();
    again->setProjectId(2001);
    again->setProjectType("1");
    showingNavigation()->pushViewController(again, false);
  });
  auto again = std::dynamic_pointer_cast<haldren::DetailViewController>(topScreen());
  ASSERT_TRUE(waitFor([&] { return again->baseModel() != nullptr; }, 10));
  // actualAmount compares as a string. investAmount is a number: 10000 already held + 1500 =
  // 11500.
  EXPECT_EQ(again->baseModel()->actualAmount(), "321500");
  EXPECT_EQ(again->baseModel()->investAmount(), 11500);
}

// The member's own project shows how many invested; the count opens the
// investor records, which list the bids of the other members.
TEST_F(ProjectsRoadTest, TheOwnProjectsInvestorCountOpensItsRecords) {
  // The member opens his own project 2015 and follows its investor count to the records.
  logInAs("13800000001", "abc123");
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  auto detail = openDetail(2015);
  ASSERT_TRUE(detail) << screenText();
  // Two investors, 30 000 and 20 000: the count and the amount the records
  // below list.
  ASSERT_TRUE(drive::tapText("已有2人投：5万")) << drive::lastError() << screenText();
  auto records = std::dynamic_pointer_cast<haldren::InvestRecordViewController>(topScreen());
  ASSERT_TRUE(records) << screenText();
  ASSERT_TRUE(waitFor([&] { return records->investRecordDatas().size() == 2u; }, 10))
      << screenText();
  // Records come newest first, so 30000 comes before 20000. Their 50000 is the "5万" of the count
  // that was tapped.
  EXPECT_EQ(records->investRecordDatas()[0].userName(), "Lily") << "the newest bid first";
  EXPECT_EQ(records->investRecordDatas()[0].investAmount(), 30000);
  EXPECT_EQ(records->investRecordDatas()[1].userName(), "老张");
  EXPECT_EQ(records->investRecordDatas()[1].investAmount(), 20000);
  // The comparison is between strings. Any time starting with "2020" followed by more text, or any
  // later year, passes; "0" does not.
  EXPECT_GT(records->investRecordDatas()[0].investTime().get<std::string>(), "2020")
      << "the time of the bid, not 0";
  // The table is settled before its shown text is checked.
  drive::settle();
  EXPECT_TRUE(drive::isShown("Lily")) << screenText();
}

}  // namespace
