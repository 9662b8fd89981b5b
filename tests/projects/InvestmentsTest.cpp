// My investments: the four pages, the holding page with its transfer check,
// the holding transfer and the repayment plan.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/Application.h"
#include "projects/DebtCell.h"
#include "projects/DebtPlanController.h"
#include "projects/MyInvestmentViewController.h"
#include "projects/MyProjectViewController.h"
#include "projects/OneCell.h"
#include "projects/TransferViewController.h"
#include "shell/start/MainViewController.h"
#include "shell/web/InfoDetailController.h"
#include "support/ClientFixture.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

using haldren::DebtPlanController;
using haldren::MyInvestmentViewController;
using haldren::MyProjectViewController;
using haldren::OneCell;
using haldren::TransferViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Builds a server answer in the shape the list screens read: a header object with the return code
// and a timestamp, then an object giving the row count, then the rows themselves. A code of 0 is
// the success the tests assume by default.
sys::Value rowsAnswer(const std::vector<sys::Value>& rows, int code = 0) {
  sys::Value answer = sys::Value::array({{{"returnCode", code}, {"timeStamp", 1465956000}}});
  // The count is taken from rows.size(), so an empty vector still yields a header and a count of
  // zero. The empty-state and empty-plan checks rely on that.
  answer.push_back({{"number", rows.size()}});
  for (const auto& row : rows) answer.push_back(row);
  return answer;
}

// A running Corvix holding of 10000 at 12 % with a dividend.
sys::Value holding(long long projectId = 2004, const std::string& end = "2016-09-01 00:00:00") {
  // The holding page reads projectId, projectType and sts from here when it asks whether a
  // transfer is allowed. sts 49 is the state that page shows as running. investAmount 10000 and
  // yearRate 0.12 are the figures the rate-cap and profit checks are built on.
  return {{"projectId", projectId},
          {"projectType", "1"},
          {"projectName", "Corvix 稳盈四号"},
          {"sts", 49},
          {"yearRate", "0.12"},
          {"shareRate", "0.3"},
          {"actualAmount", "300000"},
          {"leftAmount", "0"},
          {"investAmount", 10000},
          {"projectBeginTime", "2016-05-16 10:00:00"},
          {"projectEndTime", end},
          {"investTime", "2016-05-01 09:00:00"},
          {"fixedProfit", 120},
          {"profitDate", "2016-06-14 00:00:00"},
          {"realName", "张建国"},
          {"totalFixedProfit", "120"},
          {"floatProfit", 30}};
}

// Gives count holdings with consecutive ids starting at firstId. A page that gets holdings(1, 10)
// therefore has projectId 1 in its first row, which the row-tap check looks for.
std::vector<sys::Value> holdings(long long firstId, int count) {
  std::vector<sys::Value> rows;
  for (int i = 0; i < count; ++i) rows.push_back(holding(firstId + i));
  return rows;
}

class InvestmentsTest : public support::ClientFixture {
 protected:
  // Every test starts logged in with token tok-10001 and user 10001. The request bodies the tests
  // compare carry that pair.
  void SetUp() override {
    support::ClientFixture::SetUp();
    logIn("tok-10001", 10001, "13800000001");
    // isCheck 49 lets the transfer button reach the password prompt. The gate test sets 50 to get
    // the under-review alert instead, then sets it back.
    sys::UserDefaults::standard().setInteger("isCheck", 49);
    launchReturning();
    ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
    // Launch must have sent two commands before any test scripts answers, so later counts from
    // received() start from a known point.
    ASSERT_TRUE(waitForCommands(2));
  }
  // The notification goes through the application object inside a main-loop turn. drain() then
  // lets the resulting push finish before the caller inspects the stack.
  void route(int type) {
    sys::RunLoop::main().turn([&] { app()->sendNotification({{"type", type}}); });
    drain();
  }
  // Counts only the my-investments screens on the navigation stack. The first test uses it to
  // prove that a repeated push notification does not stack a second copy.
  std::size_t countOnStack() {
    std::size_t count = 0;
    for (const auto& screen : drive::navigationStack()) {
      if (std::dynamic_pointer_cast<MyInvestmentViewController>(screen)) ++count;
    }
    return count;
  }
  // Pushes `screen` on the showing stack.
  void push(const ui::ViewControllerPtr& screen) {
    // Pushing without animation puts the screen on the stack at once, so drain() only has to
    // settle the screen's own loading work.
    sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(screen, false); });
    drain();
  }
  // Replaces what a field holds, as a finger would.
  static void retype(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
    // Tap first so the field becomes first responder. Clearing and then typing goes through the
    // same edit events a user would, so the screen re-runs its validation on the new text.
    ASSERT_TRUE(drive::tap(field)) << drive::lastError();
    ASSERT_TRUE(drive::clearText(field)) << drive::lastError();
    ASSERT_TRUE(drive::type(field, text));
  }
  // Wraps the fields in a fresh model and shows a transfer screen for it. Callers change single
  // keys of holding() to pick another line or rate.
  std::shared_ptr<TransferViewController> openTransfer(const sys::Value& fields = holding()) {
    auto record = std::make_shared<haldren::PZBaseModel>();
    record->setValuesForKeysWithDictionary(fields);
    auto screen = std::make_shared<TransferViewController>();
    screen->setBaseModel(record);
    push(screen);
    return screen;
  }
};

TEST_F(InvestmentsTest, PushOfTypeFiveOpensMyInvestmentsOnceWithItsFourLists) {
  route(5);
  auto screen = std::dynamic_pointer_cast<MyInvestmentViewController>(topScreen());
  ASSERT_TRUE(screen) << screenText();
  EXPECT_EQ(screen->title(), "我的投资");
  EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
  // The screen asks for all four lists as soon as it appears. The wait ends only when exactly four
  // requests have been recorded.
  ASSERT_TRUE(waitFor([&] { return received("userParticipateProjectList").size() == 4; }));
  std::vector<int> states;
  for (const auto& sent : received("userParticipateProjectList")) {
    states.push_back(sent.secondDic["sts"]);
    // Every request body must match this one except for sts, which the next line copies from the
    // request itself. The four bodies therefore differ only in their state.
    sys::Value expected = sys::Value::parse(R"({"token": "tok-10001", "userId": 10001,
        "shareType": 48, "sts": 0, "page": 1, "size": 10})");
    expected["sts"] = sent.secondDic["sts"];
    EXPECT_EQ(sent.secondDic, expected);
  }
  // The four requests may arrive in any order, so the states are sorted before being compared with
  // 48 through 51.
  std::sort(states.begin(), states.end());
  EXPECT_EQ(states, (std::vector<int>{48, 49, 50, 51}));
  for (const char* title : {"运行中", "募集中", "转让中", "历史"})
    EXPECT_TRUE(drive::isShown(title));

  route(5);
  EXPECT_EQ(countOnStack(), 1u);
  // Drops the test's own reference, so the popped screen is not kept alive by the test across the
  // back tap and the second route.
  screen.reset();
  ASSERT_TRUE(drive::tapBack());
  route(5);
  EXPECT_EQ(countOnStack(), 1u);

  // "历史" shows the fourth page at once.
  screen = std::dynamic_pointer_cast<MyInvestmentViewController>(topScreen());
  ASSERT_TRUE(screen);
  ASSERT_TRUE(drive::tapText("历史")) << drive::lastError();
  // The pages lie side by side, each one screen wide. The fourth tab (index 3) scrolls the main
  // view to 3 × 375 points without animation.
  EXPECT_EQ(screen->mainView()->contentOffset(), (ui::Point{3 * 375.0, 0}));
}

TEST_F(InvestmentsTest, PagesPageThroughAndShowTheEmptyState) {
  // The default answer is an empty list. The scripted answer below is used once, so exactly one of
  // the four first requests gets ten rows and the other three get none.
  server().setAnswer("userParticipateProjectList", ScriptedAnswer::enciphered(rowsAnswer({})));
  server().script("userParticipateProjectList",
                  ScriptedAnswer::enciphered(rowsAnswer(holdings(1, 10))));
  auto screen = std::make_shared<MyInvestmentViewController>();
  push(screen);
  ASSERT_TRUE(waitFor([&] { return received("userParticipateProjectList").size() == 4; }));
  // The page that got the ten rows, and one that got none.
  std::shared_ptr<haldren::MyInvBaseViewController> full, empty;
  // Which page received the ten rows is not fixed, so the loop finds it by its data size. It finds
  // an empty page by its visible no-data view.
  ASSERT_TRUE(waitFor([&] {
    for (const auto& page : screen->pages()) {
      if (page->data().size() == 10) full = page;
      if (page->noDataView() && !page->noDataView()->isHidden()) empty = page;
    }
    return full && empty;
  }));
  EXPECT_TRUE(empty->tableView()->isHidden());
  EXPECT_FALSE(full->tableView()->isHidden());
  // Each row takes the timestamp from its answer's header, not from the row fields.
  EXPECT_EQ(full->data().back()->timeStamp(), 1465956000);
  // Ten rows fill the page size of 10, so the table still expects more. Fewer rows than that mark
  // it as the last page, as the three-row answer below shows.
  EXPECT_FALSE(full->tableView()->isLastPage());

  // Selects the full page by its index among the pages, so that its table is the one showing when
  // it is scrolled.
  screen->itemDidSelectedWithIndex(static_cast<long>(
      std::find(screen->pages().begin(), screen->pages().end(), full) - screen->pages().begin()));
  server().script("userParticipateProjectList",
                  ScriptedAnswer::enciphered(rowsAnswer(holdings(100, 3))));
  ASSERT_TRUE(drive::scrollToEnd(full->tableView())) << drive::listError();
  // 10 + 3 = 13. The second page is appended to the first, not put in its place.
  ASSERT_TRUE(waitFor([&] { return full->data().size() == 13; }));
  const auto sent = received("userParticipateProjectList").back();
  EXPECT_EQ(sent.secondDic["page"], 2);
  EXPECT_EQ(sent.secondDic["sts"], full->sts());
  EXPECT_TRUE(full->tableView()->isLastPage());
  EXPECT_EQ(full->data().back()->timeStamp(), 1465956000);

  // A row opens the holding's page.
  ASSERT_TRUE(drive::tapRow(full->tableView(), {0, 0})) << drive::listError();
  auto page = std::dynamic_pointer_cast<MyProjectViewController>(topScreen());
  ASSERT_TRUE(page) << screenText();
  // Row 0 of section 0 is the first holding of holdings(1, 10), so the page opened must carry
  // projectId 1.
  EXPECT_EQ(page->baseModel()->projectId(), 1);
}

TEST_F(InvestmentsTest, RowsShowTimeLeftRatesAndExpectedProfit) {
  struct Case {
    double days;
    bool running;
    const char* text;
  };
  const Case cases[] = {{30.0 / 24, true, "还剩1天截止"},      {1.0, true, "还剩1天截止"},
                        {5.0 / 24, true, "还剩5小时到期"},     {5.0 / 24, false, "还剩5小时截止"},
                        {40.0 / 1440, true, "还剩40分钟到期"}, {-0.01, true, "待审核"}};
  // A day or more is shown in whole days, so 30 hours reads as one day with the closing word.
  // Under a day the running flag picks the word: 到期 when running, 截止 when not. A negative value
  // gives the under-review text.
  for (const auto& c : cases) EXPECT_EQ(OneCell::timeLeftText(c.days, c.running), c.text);

  // A raising holding of 10000 at 12 % for 3 months, and a running one of 90
  // days between begin and end, both expect 295.89.
  haldren::PZBaseModel raising;
  raising.setValuesForKeysWithDictionary(
      {{"sts", 50}, {"yearRate", "0.12"}, {"investAmount", 10000}, {"projectPeriod", 3}});
  // 10000 × 0.12 × 90 / 365 = 295.89. The same figure from a three-month period shows the expected
  // profit treating those months as ninety days.
  EXPECT_EQ(OneCell::expectedProfit(raising), "295.89");
  haldren::PZBaseModel running;
  running.setValuesForKeysWithDictionary({{"sts", 49},
                                          {"yearRate", "0.12"},
                                          {"investAmount", "10000"},
                                          {"projectBeginTime", "2016-01-01 00:00:00"},
                                          {"projectEndTime", "2016-03-31 00:00:00"}});
  EXPECT_EQ(OneCell::expectedProfit(running), "295.89");

  OneCell cell;
  cell.setBaseModel(std::make_shared<haldren::PZBaseModel>(running));
  cell.setFrame(ui::Rect(0, 0, 375, 206));
  cell.layoutIfNeeded();
  // The year rate of 0.12 is shown as a percentage with two decimals.
  EXPECT_EQ(cell.rateLabel()->text(), "12.00");
  EXPECT_EQ(cell.projectLabel()->text(), "Corvix-");
  EXPECT_EQ(cell.investAmountLabel()->text(), "10000");
  EXPECT_EQ(cell.timeLabel()->text(), "待审核");  // ended before the test's clock
}

TEST_F(InvestmentsTest, HoldingPageShowsTheTransferStateTheServerAllows) {
  // Code 0 allows the transfer, and 22 stands for any refusal. Each pass builds a fresh page so
  // the second pass sees only its own answer.
  for (int code : {0, 22}) {
    server().script("isUserCanInitTransferProject",
                    ScriptedAnswer::enciphered(rowsAnswer({}, code)));
    auto record = std::make_shared<haldren::PZBaseModel>();
    record->setValuesForKeysWithDictionary(holding());
    auto page = std::make_shared<MyProjectViewController>();
    page->setBaseModel(record);
    // As above my investments, which hides the tab bar.
    page->setHidesBottomBarWhenPushed(true);
    push(page);
    ASSERT_TRUE(waitFor([&] { return !page->indicator()->isAnimating(); }));
    drain();
    // The check request carries the alias 10002 and the holding's projectId and projectType, with
    // the login pair.
    const auto sent = received("isUserCanInitTransferProject").back();
    EXPECT_EQ(sent.pair(), sys::Value::parse(R"([{"command": "isUserCanInitTransferProject",
        "alias": 10002}, {"token": "tok-10001", "userId": 10001, "projectId": 2004,
        "projectType": "1"}])"));
    EXPECT_EQ(page->rightText(2), "运行中");
    EXPECT_EQ(page->rightText(4), "10000");
    EXPECT_EQ(page->rightText(6), "12.00%");
    EXPECT_EQ(page->rightText(9), "2016-09-01 00:00:00");
    // Counted from the test clock to projectEndTime, in whole days.
    EXPECT_EQ(page->surplusTime(), "77天");
    if (code == 0) {
      EXPECT_EQ(page->rightText(3), "可转让");
      EXPECT_TRUE(drive::isShown("可转让"));
      ASSERT_TRUE(drive::tap(page->transferButton())) << drive::lastError();
      auto transfer = std::dynamic_pointer_cast<TransferViewController>(topScreen());
      ASSERT_TRUE(transfer) << screenText();
      EXPECT_EQ(transfer->baseModel(), record);
      // This back tap leaves the transfer screen. The back tap after the if/else leaves the
      // holding page in both branches.
      ASSERT_TRUE(drive::tapBack());
    } else {
      EXPECT_EQ(page->rightText(3), "不可转让");
      // When refused, the button has no title and cannot be tapped, so no transfer screen can
      // open.
      EXPECT_EQ(page->transferButton()->currentTitle(), "");
      EXPECT_FALSE(drive::tap(page->transferButton()));
    }
    ASSERT_TRUE(drive::tapBack());
  }
}

TEST_F(InvestmentsTest, TransferValidatesAndSendsOnceWithThePassword) {
  auto screen = openTransfer();
  ASSERT_TRUE(screen);
  // 0.12 with a dividend: 12 + 2 + 1, shown as enforced.
  EXPECT_EQ(screen->transferRate(), 2);
  EXPECT_EQ(screen->rateCapText(), "15");
  EXPECT_EQ(screen->textField2()->placeholder(), "最高不得超过15%");
  EXPECT_EQ(screen->rightText(4), "12%");
  // The button stays disabled until both the amount and the rate pass and the checkmark is ticked.
  EXPECT_FALSE(screen->transferBtn()->isEnabled());

  ASSERT_TRUE(drive::type(screen->textField1(), "300"));
  ASSERT_TRUE(drive::type(screen->textField2(), "14"));
  ASSERT_TRUE(drive::tap(screen->checkmark()));
  EXPECT_TRUE(screen->isPortion());
  EXPECT_TRUE(screen->isRate());
  EXPECT_EQ(screen->transferBtn()->backgroundColor(), TransferViewController::enabledColor());

  // 250 typed after a valid state: grey again, and a tap sends nothing.
  retype(screen->textField1(), "250");
  EXPECT_FALSE(screen->isPortion());
  // The return value is ignored because the button may refuse the tap. The point is that no
  // password alert appears.
  drive::tap(screen->transferBtn());
  EXPECT_TRUE(drive::alerts().empty());
  retype(screen->textField1(), "300");

  // The answer is held back for 0.2 s, so the sending state and the blocked second tap can be seen
  // while the request is out.
  server().script("initiateTransferProject", ScriptedAnswer::enciphered(rowsAnswer({})).after(0.2));
  ASSERT_TRUE(drive::tap(screen->transferBtn())) << drive::lastError();
  auto alert = drive::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "请输入支付密码");
  EXPECT_EQ(alert->textFieldAtIndex(0)->placeholder(), "您的支付密码");
  EXPECT_TRUE(alert->textFieldAtIndex(0)->isSecureTextEntry());
  alert->textFieldAtIndex(0)->setText("123456");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  EXPECT_TRUE(screen->isSending());
  drive::tap(screen->transferBtn());  // no second send while one is out
  EXPECT_TRUE(drive::alerts().empty());
  ASSERT_TRUE(waitFor([] { return drive::topAlert() != nullptr; }));
  const auto sent = received("initiateTransferProject");
  ASSERT_EQ(sent.size(), 1u);
  // The rate typed as 14 is sent as a fraction with six decimals. The name sent is the holding's
  // name with a suffix, percent-encoded, and the amount goes as a string.
  EXPECT_EQ(sent[0].pair(), sys::Value::parse(R"([{"command": "initiateTransferProject",
      "alias": 6161}, {"token": "tok-10001", "userId": 10001,
      "drawPswd": "E10ADC3949BA59ABBE56E057F20F883E", "relateProjectId": 2004,
      "projectName": "Corvix%20%E7%A8%B3%E7%9B%88%E5%9B%9B%E5%8F%B7%E7%9A%84%E8%BD%AC%E8%AE%A9",
      "yearRate": "0.140000", "transferAmount": "300"}])"));
  EXPECT_EQ(drive::topAlert()->title(), "转让申请提交成功");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  // Confirming the success alert leaves only the root screen on the stack.
  EXPECT_EQ(drive::navigationStack().size(), 1u);
}

TEST_F(InvestmentsTest, TransferTellsTheCeilingTheGateAndTheRefusals) {
  // Dalmero at 12.5 %: 12.5 + 4 + 1.
  sys::Value dalmero = holding();
  dalmero["projectType"] = "5";
  dalmero["yearRate"] = "0.125";
  dalmero["shareRate"] = "0";
  auto screen = openTransfer(dalmero);
  EXPECT_EQ(screen->rateCapText(), "17.5");
  ASSERT_TRUE(drive::type(screen->textField2(), "18"));
  // Calling the action directly runs the rate check without the checkmark tap. 18 is above the
  // 17.5 cap, so an alert shows and the rate flag stays false.
  screen->tapAction();
  ASSERT_TRUE(drive::topAlert());
  EXPECT_EQ(drive::topAlert()->title(), "转让利率不得超过17.5%");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_FALSE(screen->isRate());
  retype(screen->textField2(), "17.5");
  ASSERT_TRUE(drive::type(screen->textField1(), "20000"));  // more than the holding
  ASSERT_TRUE(drive::tap(screen->checkmark()));
  EXPECT_TRUE(screen->isRate());
  // 20000 is more than the holding's 10000, so the amount fails while the rate, now at the cap,
  // passes.
  EXPECT_FALSE(screen->isPortion());
  retype(screen->textField1(), "10000");
  EXPECT_TRUE(screen->isPortion());

  // Under review: the gate's alert, no password asked.
  sys::UserDefaults::standard().setInteger("isCheck", 50);
  // With isCheck at 50 the gate alert comes before any password prompt, and no request is made.
  ASSERT_TRUE(drive::tap(screen->transferBtn()));
  EXPECT_EQ(drive::topAlert()->title(), "实名认证审核中");
  ASSERT_TRUE(drive::tapAlertButton("确定"));

  // Refusals: a wrong password and code 12.
  sys::UserDefaults::standard().setInteger("isCheck", 49);
  // Scripted answers are used in order. The first attempt gets 1012, which maps to the
  // wrong-password text, and the second gets 12, the amount-over-holding text.
  server().script("initiateTransferProject", ScriptedAnswer::enciphered(rowsAnswer({}, 1012)));
  server().script("initiateTransferProject", ScriptedAnswer::enciphered(rowsAnswer({}, 12)));
  for (const char* expected :
       {"支付密码错误，请重试", "发起的转让项目金额超过了参与的融资项目金额"}) {
    ASSERT_TRUE(drive::tap(screen->transferBtn()));
    ASSERT_EQ(drive::topAlert()->title(), "请输入支付密码");
    drive::topAlert()->textFieldAtIndex(0)->setText("654321");
    ASSERT_TRUE(drive::tapAlertButton("确认"));
    ASSERT_TRUE(waitFor([] { return drive::topAlert() != nullptr; }));
    EXPECT_EQ(drive::topAlert()->title(), expected);
    // Each refusal alert is closed by its first button, whatever that button is titled.
    ASSERT_TRUE(drive::tapAlertButton(drive::topAlert()->buttonTitleAtIndex(0)));
  }
  // A password that is not six digits is not sent.
  ASSERT_TRUE(drive::tap(screen->transferBtn()));
  drive::topAlert()->textFieldAtIndex(0)->setText("12ab");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  // The count stays at the two refused sends: the malformed password is rejected on the device and
  // the wrong-password alert is shown without a request.
  EXPECT_EQ(received("initiateTransferProject").size(), 2u);
  EXPECT_EQ(drive::topAlert()->title(), "支付密码错误，请重试");
}

// A holding offered in part: the page tells what was invested and what of
// it is still invested (the row's amount held).
TEST_F(InvestmentsTest, HoldingPageTellsTheOriginalAmountFromTheAmountHeld) {
  sys::Value part = holding();
  part["investAmount"] = 10000;
  part["actualAmount"] = "9700.00";
  part["leftAmount"] = "9700.00";
  // Code 25 refuses the transfer, so the page's load ends without the transfer flow.
  server().script("isUserCanInitTransferProject", ScriptedAnswer::enciphered(rowsAnswer({}, 25)));
  auto record = std::make_shared<haldren::PZBaseModel>();
  record->setValuesForKeysWithDictionary(part);
  auto page = std::make_shared<MyProjectViewController>();
  page->setBaseModel(record);
  push(page);
  ASSERT_TRUE(waitFor([&] { return !page->indicator()->isAnimating(); }));
  // The original amount comes from investAmount, not from the amount still held.
  EXPECT_EQ(page->rightText(4), "10000") << "原投资额";
  // leftAmount of 9700.00 is shown without its decimals.
  EXPECT_EQ(page->rightText(5), "9700") << "在投金额";
}

// The agreement of the holding's line, and the share as a figure.
TEST_F(InvestmentsTest, TransferOpensItsLinesAgreementAndSendsTheShareAsAFigure) {
  struct Case {
    const char* line;
    const char* link;
    const char* page;
  };
  const Case cases[] = {{"1", "《债权转让及回购协议》", "/wap/agreement/qvdzr"},
                        {"5", "《投资转让协议》", "/wap/agreement/wkxzr"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    sys::Value fields = holding();
    fields["projectType"] = c.line;
    auto screen = openTransfer(fields);
    // The agreement link depends on projectType, and each line opens its own page on the web
    // server from the settings.
    ASSERT_TRUE(drive::tapText(c.link)) << drive::lastError();
    // Gives the web screen's push time to finish before the top screen is read.
    drive::advance(1);
    auto web = std::dynamic_pointer_cast<haldren::InfoDetailController>(topScreen());
    ASSERT_TRUE(web) << screenText();
    EXPECT_EQ(web->url(), settings().webServer + c.page);
    ASSERT_TRUE(drive::tapBack());
    // Two back taps: one leaves the agreement page and one leaves the transfer screen, so the next
    // pass starts from the root.
    ASSERT_TRUE(drive::tapBack());
  }

  auto screen = openTransfer();
  // The leading zero is dropped, so the amount is sent as the figure 300.
  ASSERT_TRUE(drive::type(screen->textField1(), "0300"));
  ASSERT_TRUE(drive::type(screen->textField2(), "14"));
  ASSERT_TRUE(drive::tap(screen->checkmark()));
  server().script("initiateTransferProject", ScriptedAnswer::enciphered(rowsAnswer({})));
  ASSERT_TRUE(drive::tap(screen->transferBtn())) << drive::lastError();
  drive::topAlert()->textFieldAtIndex(0)->setText("123456");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  ASSERT_TRUE(waitFor([] { return drive::topAlert() != nullptr; }));
  const auto sent = received("initiateTransferProject");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].secondDic["transferAmount"], "300");
}

// The transfer screen offers the service number of the settings, the one
// the contact page's hotline gives: shown dashed, dialled as its digits.
TEST_F(InvestmentsTest, TransferOffersTheServiceNumberOfTheSettings) {
  sys::Settings numbered = settings();
  numbered.servicePhone = "400-123-4567";
  applySettings(numbered);
  openTransfer();
  // The footer runs below the window's edge: the button is pressed where it
  // stands rather than by a finger.
  auto number = std::dynamic_pointer_cast<ui::Button>(drive::findText("400-123-4567"));
  ASSERT_TRUE(number) << screenText();
  // Sends the touch-up event straight to the button, which runs the same handler a tap would.
  number->sendActions(ui::ControlEvent::TouchUpInside);
  const auto& opened = ui::Application::shared().openedURLs();
  ASSERT_FALSE(opened.empty());
  // The dashed number is dialled with its dashes removed.
  EXPECT_EQ(opened.back(), "tel:4001234567");
}

TEST_F(InvestmentsTest, RepaymentPlanGroupsByDateAndDropsLatePages) {
  sys::Value empty = holding(3, "2016-08-01 00:00:00");
  // A holding whose actualAmount is 0 is left out of the plan, although it came in the answer.
  empty["actualAmount"] = "0";
  server().script("userParticipateProjectList",
                  ScriptedAnswer::enciphered(rowsAnswer({holding(1, "2016-09-01 10:00:00"), empty,
                                                         holding(2, "2016-07-01 00:00:00"),
                                                         holding(4, "2016-09-01 18:00:00")})));
  auto plan = std::make_shared<DebtPlanController>();
  push(plan);
  EXPECT_EQ(plan->title(), "还本计划");
  auto unpaid = plan->unPaidTable();
  ASSERT_TRUE(waitFor([&] { return !unpaid->keyArray().empty(); }));
  EXPECT_EQ(received("userParticipateProjectList").back().secondDic, sys::Value::parse(R"({
      "token": "tok-10001", "userId": 10001, "shareType": 48, "sts": 49, "page": 1,
      "size": 10})"));
  // The holding without an amount is left out; the earliest date first.
  EXPECT_EQ(unpaid->keyArray(), (std::vector<std::string>{"2016-07-01", "2016-09-01"}));
  // Two holdings that end on the same day at different hours are grouped under one date key.
  EXPECT_EQ(unpaid->dictionary().at("2016-09-01").size(), 2u);
  // Four rows, fewer than the page size of 10, mark the unpaid list as complete.
  EXPECT_TRUE(unpaid->isLastPage());
  // Section 1 is the later of the two dates. Its first row shows the principal, taken from
  // investAmount.
  auto cell = std::dynamic_pointer_cast<haldren::DebtCell>(drive::showRow(unpaid, {1, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->descLabel()->text(), "本金：");
  EXPECT_EQ(cell->interestLabel()->text(), "10000元");
  EXPECT_TRUE(drive::isShown("2016-07-01"));

  // "已回款": state '4', the latest date first, income rows.
  server().script("userParticipateProjectList",
                  ScriptedAnswer::enciphered(rowsAnswer(
                      {holding(5, "2016-01-01 00:00:00"), holding(6, "2016-03-01 00:00:00")})));
  ASSERT_TRUE(drive::tapText("已回款"));
  auto paid = plan->paidTable();
  ASSERT_TRUE(waitFor([&] { return paid->keyArray().size() == 2; }));
  // The paid tab asks for state 52, while the unpaid list asks for 49.
  EXPECT_EQ(received("userParticipateProjectList").back().secondDic["sts"], 52);
  // On the paid tab the later date comes first, the reverse of the unpaid order.
  EXPECT_EQ(paid->keyArray(), (std::vector<std::string>{"2016-03-01", "2016-01-01"}));
  EXPECT_TRUE(plan->paidButton()->isSelected());
  EXPECT_FALSE(plan->unpaidButton()->isSelected());

  // A late page 2 after a refresh is dropped; an empty page 1 empties the plan.
  std::vector<sys::Value> ten;
  // Ten rows fill a page, so after this refresh the table still expects a second page that
  // scrolling can ask for.
  for (int i = 0; i < 10; ++i) ten.push_back(holding(10 + i, "2016-02-01 00:00:00"));
  server().script("userParticipateProjectList", ScriptedAnswer::enciphered(rowsAnswer(ten)));
  ASSERT_TRUE(drive::pullToRefresh(paid));
  ASSERT_TRUE(waitFor([&] { return paid->keyArray() == std::vector<std::string>{"2016-02-01"}; }));
  // Page 2 is held until the refresh has been answered, so the two requests
  // cannot take each other's answers whichever reaches the server first.
  server().script(
      "userParticipateProjectList",
      ScriptedAnswer::enciphered(rowsAnswer({holding(50, "2015-01-01 00:00:00")})).untilReleased());
  // The request count before scrolling, so the wait below sees just the one page-2 request.
  const std::size_t asked = received("userParticipateProjectList").size();
  ASSERT_TRUE(drive::scrollToEnd(paid)) << drive::listError();
  ASSERT_TRUE(waitFor([&] { return received("userParticipateProjectList").size() == asked + 1; }));
  EXPECT_EQ(received("userParticipateProjectList").back().secondDic["page"], 2);
  server().script("userParticipateProjectList", ScriptedAnswer::enciphered(rowsAnswer({})));
  ASSERT_TRUE(drive::pullToRefresh(paid));
  // The empty refresh answer clears the plan while the page-2 answer is still held.
  ASSERT_TRUE(waitFor([&] { return paid->keyArray().empty(); }));
  server().releaseHeld();
  ASSERT_TRUE(waitForAnswers());
  drive::settle();
  // The page-2 answer released after the refresh must not bring its row back: the plan stays empty
  // with no sections.
  EXPECT_TRUE(paid->keyArray().empty());
  EXPECT_EQ(paid->numberOfSections(), 0);
}

}  // namespace
