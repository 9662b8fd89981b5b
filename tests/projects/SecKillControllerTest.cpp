// The buy-now card: its figures, its count-down and its links.
#include "projects/SecKillController.h"

#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"
#include "projects/DetailViewController.h"
#include "shell/start/MainViewController.h"
#include "shell/web/InfoDetailController.h"
#include "support/ClientFixture.h"
#include "support/ui/Driver.h"

namespace {

using haldren::SecKillController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Local time `offset` seconds from now, as the server writes it.
std::string raiseTimeFromNow(double offset) {
  // Formatted in the same pattern the rows use, so the controller parses it back to the same
  // second.
  return sys::DateFormatter("yyyy-MM-dd HH:mm:ss")
      .stringFromDate(sys::CalendarClock::now() + offset);
}

// The answer has a header and one row, whose raise window runs from `beginOffset` to `endOffset`
// seconds after now. The amount still open is apply less actual, so by default 100000 - 25000 =
// 75000.
sys::Value buyNow(double beginOffset, double endOffset, const char* apply = "100000",
                  const char* actual = "25000") {
  sys::Value row = projecttest::projectRow(2027, "1");
  row["yearRate"] = "0.125";
  row["projectPeriod"] = 3;
  row["applyAmount"] = apply;
  row["actualAmount"] = actual;
  row["raiseBeginTime"] = raiseTimeFromNow(beginOffset);
  row["raiseEndTime"] = raiseTimeFromNow(endOffset);
  return sys::Value::array({sys::Value{{"returnCode", 0}}, row});
}

class SecKillControllerTest : public support::ClientFixture {
 protected:
  // Logs in and scripts the list before launch, so the home screen's first request already gets
  // `answer`. Waits until the controller holds a model and then lets the screen settle.
  std::shared_ptr<SecKillController> open(const sys::Value& answer) {
    logIn();
    server().setAnswer("buyNowAvailableProjectList", ScriptedAnswer::enciphered(answer));
    launchReturning();
    EXPECT_TRUE(waitForRoot<haldren::MainViewController>());
    auto home = std::dynamic_pointer_cast<SecKillController>(topScreen());
    EXPECT_TRUE(home) << screenText();
    if (home) {
      EXPECT_TRUE(waitFor([&] { return home->baseModel() != nullptr; }));
    }
    drive::settle();
    return home;
  }

  void reload(SecKillController& home, const sys::Value& answer) {
    server().setAnswer("buyNowAvailableProjectList", ScriptedAnswer::enciphered(answer));
    // The request count is taken before the reload. The wait then needs a new request plus a
    // stopped indicator and a visible table, so it cannot pass on the answer to an earlier
    // request.
    const auto before = received("buyNowAvailableProjectList").size();
    sys::RunLoop::main().turn([&] { home.loadData(); });
    ASSERT_TRUE(waitFor([&] {
      return received("buyNowAvailableProjectList").size() > before &&
             !home.indicator()->isAnimating() && !home.table()->isHidden();
    }));
    ASSERT_TRUE(waitForAnswers());
    drive::settle();
  }
};

TEST(SecKillCountDownText, PaddedAsTheCardShowsIt) {
  struct Case {
    int seconds;
    const char* text;
  };
  // Units with nothing before them are left out; the rest are padded to two digits. Seconds below
  // ten are padded with a space instead: 5 gives " 5秒". 86400 seconds shows as a full day.
  const Case cases[] = {
      {86400, "上线倒计时:01天00时00分00秒"},
      {86399, "上线倒计时:23时59分59秒"},
      {3600, "上线倒计时:01时00分00秒"},
      {60, "上线倒计时:01分00秒"},
      {59, "上线倒计时:59秒"},
      {5, "上线倒计时: 5秒"},
      {2 * 86400 + 3661, "上线倒计时:02天01时01分01秒"},
  };
  for (const auto& c : cases) EXPECT_EQ(SecKillController::timeOut(c.seconds), c.text);
}

TEST_F(SecKillControllerTest, CountsDownToTheRaiseThenInvitesToInvest) {
  auto home = open(buyNow(3600, 7 * 86400));
  ASSERT_TRUE(home);
  EXPECT_EQ(home->btnLabel()->text(), "上线倒计时:01时00分00秒");
  EXPECT_TRUE(home->isCountingDown());
  // After one second, 3600 left becomes 3599, shown as 59分59秒. 3598 more seconds leave 1, and the
  // last second ends the count-down.
  drive::advance(1);
  EXPECT_EQ(home->btnLabel()->text(), "上线倒计时:59分59秒");
  drive::advance(3598);
  EXPECT_EQ(home->btnLabel()->text(), "上线倒计时: 1秒");
  drive::advance(1);
  EXPECT_EQ(home->btnLabel()->text(), "立即投资");
  EXPECT_FALSE(home->isCountingDown());

  // The card's figures, and the member's number as the push alias.
  EXPECT_EQ(home->interestLabel()->text(), "12.50");
  EXPECT_EQ(home->periodLabel()->text(), "3");
  EXPECT_EQ(home->periodUnitLabel()->text(), "个月") << "a period counts months";
  // An amount of 75000 open shows as 7.50 in units of ten thousand.
  EXPECT_EQ(home->amountLabel()->text(), "7.50");
  EXPECT_EQ(home->amountUnitLabel()->text(), "万元");
  EXPECT_FLOAT_EQ(home->progressView()->percent(), 0.25f);
  EXPECT_EQ(pushClient().aliases(), std::vector<std::string>{"13800000001"});
}

TEST_F(SecKillControllerTest, TheLabelFollowsTheRaiseWindowAndTheAmountItsSize) {
  auto home = open(buyNow(-60, 86400));
  ASSERT_TRUE(home);
  EXPECT_EQ(home->btnLabel()->text(), "立即投资");
  EXPECT_FALSE(home->isCountingDown());

  struct Case {
    const char* what;
    sys::Value answer;
    const char* label;
    const char* amount;
    const char* unit;
  };
  // An amount open below 10000 is shown in plain yuan (9999). From 10000 it is shown in
  // ten-thousands with two decimals (1.00, 12.50). A raise beyond the applied amount leaves 0
  // yuan. An end time in the past shows "募集结束".
  const Case cases[] = {
      {"raise started now", buyNow(0, 60, "19999", "10000"), "立即投资", "9999", "元"},
      {"raise over", buyNow(-7200, -60, "20000", "10000"), "募集结束", "1.00", "万元"},
      {"open 12.5 ten-thousands", buyNow(-60, 60, "200000", "75000"), "立即投资", "12.50", "万元"},
      {"raised beyond the amount", buyNow(-60, 60, "100000", "150000"), "立即投资", "0", "元"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reload(*home, c.answer);
    EXPECT_EQ(home->btnLabel()->text(), c.label);
    EXPECT_EQ(home->amountLabel()->text(), c.amount);
    EXPECT_EQ(home->amountUnitLabel()->text(), c.unit);
  }
  // The last case raised 150000 of 100000, yet the ring stops at 1.
  EXPECT_FLOAT_EQ(home->progressView()->percent(), 1.0f) << "a full ring, never more";

  // A time the card cannot read ends the raise.
  sys::Value unreadable = buyNow(0, 0);
  // A begin time that cannot be read and a null end time.
  unreadable[1]["raiseBeginTime"] = "soon";
  unreadable[1]["raiseEndTime"] = nullptr;
  reload(*home, unreadable);
  EXPECT_EQ(home->btnLabel()->text(), "募集结束");
  // An answer without a project keeps the one shown.
  reload(*home, projecttest::header(0));
  EXPECT_EQ(home->baseModel()->projectId(), 2027);
}

TEST_F(SecKillControllerTest, ARefreshStopsTheCountDownAndTheScreenEndsIt) {
  auto home = open(buyNow(120, 86400));
  ASSERT_TRUE(home);
  ASSERT_TRUE(home->isCountingDown());
  // A pull-down stops the count-down before it asks; the new card starts one.
  sys::RunLoop::main().turn([&] { home->loadData(); });
  EXPECT_FALSE(home->isCountingDown());
  ASSERT_TRUE(waitFor([&] { return home->isCountingDown(); }));
  // While it counts, the button still opens the detail.
  server().setAnswer("projectDetail", ScriptedAnswer::enciphered(projecttest::header(0)));
  // The detail receives the card's project id and type.
  sys::RunLoop::main().turn([&] { home->buttonAction(); });
  auto detail = std::dynamic_pointer_cast<haldren::DetailViewController>(topScreen());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->projectId(), 2027);
  EXPECT_EQ(detail->projectType(), "1");
  ASSERT_TRUE(drive::tapBack());

  // The handle is kept so the timer can be checked after the controller is gone.
  sys::TimerHandle timer = home->countDownTimer();
  std::weak_ptr<SecKillController> weak = home;
  home.reset();
  // A new shell (a login or a logout) releases the screen and its count-down.
  sys::RunLoop::main().turn([&] {
    app()->window()->setRootViewController(std::make_shared<haldren::MainViewController>());
  });
  drive::settle();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(timer.active());
  // Runs past the 120 s the card counted towards, so a timer left behind on the released screen
  // would fire here.
  drive::advance(200);
}

TEST_F(SecKillControllerTest, TheAgreementOpensOnTheWebServer) {
  auto home = open(buyNow(-60, 60));
  ASSERT_TRUE(home);
  // Tapping the agreement text pushes a web page on that path, which hides the bottom bar.
  ASSERT_TRUE(drive::tapText("Haldren平台投资服务协议书")) << drive::lastError();
  auto page = std::dynamic_pointer_cast<haldren::InfoDetailController>(topScreen());
  ASSERT_TRUE(page) << screenText();
  EXPECT_EQ(page->url(), "/wap/agreement/zcdl");
  EXPECT_TRUE(page->hidesBottomBarWhenPushed());
}

}  // namespace
