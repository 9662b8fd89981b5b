// The project detail: its request, its summary by whose project it is, its
// rows and links, and the invest button.
#include "projects/DetailViewController.h"

#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "account/LoginViewController.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/Screen.h"
#include "projects/DetailWebController.h"
#include "projects/InvestRecordViewController.h"
#include "projects/InvestmentViewController.h"
#include "projects/TopCircleView.h"
#include "shell/start/MainViewController.h"
#include "support/ClientFixture.h"
#include "support/WrongKinds.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

using haldren::DetailTableView;
using haldren::DetailViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Formats now plus `offset` seconds in the layout the server uses, so raise windows can be set
// relative to the clock; -86400 gives this moment yesterday.
std::string timeFromNow(double offset) {
  return sys::DateFormatter("yyyy-MM-dd HH:mm:ss")
      .stringFromDate(sys::CalendarClock::now() + offset);
}

// A project of member `initiator`, raising for another day.
sys::Value project(long long initiator, sys::Value changes = sys::Value::object()) {
  // Starts from the shared test row for project 2001 of type "1" owned by `initiator`; the member
  // who logs in is 10001, so 10001 makes an own project and 10004 makes another member's.
  sys::Value row = projecttest::projectRow(2001, "1", initiator);
  row["sts"] = 50;
  row["raiseBeginTime"] = timeFromNow(-86400);
  row["raiseEndTime"] = timeFromNow(86400);
  row["projectBeginTime"] = "2016-07-01 00:00:00";
  row["projectEndTime"] = "2017-01-01 00:00:00";
  row["projectParticipateUsers"] = 41;
  row["investAmount"] = 20000;
  row["totalFixedProfit"] = 180.6;
  row["historyProject"] = 4;
  row["historyPayProfit"] = "12345.6";
  row["productType"] = 2;
  row["productId"] = 88;
  // Changes are applied last, so a case can overwrite any field above, including setting it to
  // null.
  for (const auto& [key, value] : changes.items()) row[key] = value;
  return row;
}

class DetailViewControllerTest : public support::ClientFixture {
 protected:
  // The detail of `record`, opened on the first tab's stack.
  std::shared_ptr<DetailViewController> open(const sys::Value& record, bool loggedIn = true) {
    // Logging in before launch makes the request carry the member's token and id; a visitor's
    // request carries an empty token and id 0.
    if (loggedIn) logIn();
    launchReturning();
    EXPECT_TRUE(waitForRoot<haldren::MainViewController>());
    // The answer is scripted before the push, so the request the detail sends once shown finds it:
    // a header with returnCode 0, then the record.
    server().setAnswer(
        "projectDetail",
        ScriptedAnswer::enciphered(sys::Value::array({sys::Value{{"returnCode", 0}}, record})));
    auto detail = std::make_shared<DetailViewController>();
    detail->setProjectId(record["projectId"]);
    detail->setProjectType(record["projectType"]);
    // The push runs on the main run loop; waiting for baseModel means the answer was parsed, and
    // settle lets layout finish before any text is looked up.
    sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(detail, false); });
    EXPECT_TRUE(waitFor([&] { return detail->baseModel() != nullptr; }));
    drive::settle();
    return detail;
  }
};

// Another member's project whose amount applied for and rate are missing:
// the summary shows them missing and computes nothing from them.
TEST_F(DetailViewControllerTest, AMissingAmountOrRateIsShownMissingNotComputed) {
  auto detail =
      open(project(10004, {{"sts", 49}, {"applyAmount", nullptr}, {"yearRate", nullptr}}));
  ASSERT_TRUE(detail);
  EXPECT_TRUE(drive::isShown("项目总额：")) << screenText();
  EXPECT_TRUE(drive::isShown("年化利率：")) << screenText();
  // Checking that "0%" is absent shows that a null rate is not turned into zero.
  EXPECT_FALSE(drive::isShown("年化利率：0%")) << screenText();
}

// Another member's project totals its margin and its amount applied for, each
// in whole ten thousands; a project without a margin (a transfer of 300)
// totals its amount applied for alone, as its security row shows the
// margin as 0.
TEST_F(DetailViewControllerTest, TheTotalAddsTheMarginAndTheAmountAppliedFor) {
  struct Case {
    const char* name;
    const char* apply;
    // nullptr removes the key, "" sets it to null, and any other text is sent as given.
    const char* margin;  // null: the record has none
    const char* shown;
  };
  const Case cases[] = {
      {"both", "255000", "19999", "项目总额：26万"},
      {"a transfer without a margin", "300", nullptr, "项目总额：0万"},
      {"a margin of null", "120000", "", "项目总额：12万"},
  };
  // One detail is opened, and each case swaps a fresh model into its table instead of reopening
  // the screen.
  auto detail = open(project(10004, {{"sts", 49}}));
  ASSERT_TRUE(detail);
  auto table = detail->table();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rebuilds the record, so one case's margin never leaks into the next.
    sys::Value record = project(10004, {{"sts", 49}, {"applyAmount", c.apply}});
    if (!c.margin) {
      record.erase("marginAmount");
    } else if (*c.margin == '\0') {
      record["marginAmount"] = nullptr;
    } else {
      record["marginAmount"] = c.margin;
    }
    auto model = std::make_shared<haldren::PZBaseModel>();
    model->setValuesForKeysWithDictionary(record);
    table->setBaseModel(model);
    table->reloadData();
    drive::settle();
    EXPECT_FALSE(table->showsOwnProject());
    // Each part is cut to whole ten thousands before adding: 255000 gives 25 and 19999 gives 1, so
    // 26 shows, where the exact sum 274999 would give 27; 300 alone gives 0.
    EXPECT_TRUE(drive::isShown(c.shown)) << screenText();
  }
}

TEST_F(DetailViewControllerTest, SendsTheRowsProjectAndShowsTheSummaryByWhoseItIs) {
  auto own = open(project(10001));
  ASSERT_TRUE(own);
  // The request sends the token, the logged-in member's id, and the type and id given to the
  // setters.
  const sys::Value sent = received("projectDetail")[0].secondDic;
  EXPECT_EQ(
      sent,
      (sys::Value{
          {"token", "test-token"}, {"userId", 10001}, {"projectType", "1"}, {"projectId", 2001}}));
  auto table = own->table();
  const double W = ui::Screen::main().bounds().width();
  EXPECT_TRUE(table->showsOwnProject());
  // The own-project summary row is two thirds of the screen width plus 80, e.g. 330 on a 375-wide
  // screen; another member's row is a fixed 230.
  EXPECT_EQ(*table->heightForRowAtIndexPath(*table, {0, 0}), W * 2 / 3 + 80);
  EXPECT_FALSE(drive::findAll<haldren::TopCircleView>().empty());
  EXPECT_TRUE(drive::isShown("总投资额：10万"));
  EXPECT_TRUE(drive::isShown("已有41人投：5万"));
  // A project that is raising shows its raise dates, cut to their first ten characters, i.e. the
  // date alone.
  EXPECT_TRUE(drive::isShown("项目时间：" + timeFromNow(-86400).substr(0, 10) + "至" +
                             timeFromNow(86400).substr(0, 10)))
      << "a raising project shows its raise dates";

  own->table()->setBaseModel(nullptr);
  auto other = std::make_shared<haldren::PZBaseModel>();
  other->setValuesForKeysWithDictionary(project(10004, {{"sts", 49}}));
  table->setBaseModel(other);
  table->reloadData();
  drive::settle();
  EXPECT_FALSE(table->showsOwnProject());
  EXPECT_EQ(*table->heightForRowAtIndexPath(*table, {0, 0}), 230);
  // 180.6 is shown with two decimals, and the stake of 20000 is shown as 2.00 in ten thousands.
  EXPECT_TRUE(drive::isShown("累计收益\n180.60"));
  EXPECT_TRUE(drive::isShown("2.00\n我的投资额（万）"));
  EXPECT_TRUE(drive::isShown("项目总额：11万"));
  EXPECT_TRUE(drive::isShown("年化利率：10%"));
  // Status 49 is not raising, so the project's own begin and end dates are shown instead of the
  // raise dates.
  EXPECT_TRUE(drive::isShown("项目时间：2016-07-01至2017-01-01"));
  EXPECT_TRUE(drive::isShown("借款人：老张"));
  EXPECT_TRUE(drive::isShown("成功融资数：4次"));
  // 12345.6 is shown in ten thousands to two decimals, as 1.23.
  EXPECT_TRUE(drive::isShown("为朋友总计带来的利润：1.23万元"));
  EXPECT_TRUE(drive::isShown("Corvix安全原理 >"));
}

// The detail's log names the project, never what the answer says of the
// borrower or of the member's stake.
TEST_F(DetailViewControllerTest, TheLogNamesTheProjectOnly) {
  // Clearing the log means only lines written while this detail opens are checked.
  sys::Log::clear();
  auto detail = open(project(10004, {{"realName", "张建国"}, {"isCheck", 49}}));
  ASSERT_TRUE(detail);
  EXPECT_TRUE(sys::Log::contains("项目详情=projectId 2001 projectType 1 returnCode 0"));
  // These are the borrower's real name, the member's stake and the total fixed profit from the
  // record.
  for (const char* secret : {"张建国", "20000", "180.6"}) {
    EXPECT_FALSE(sys::Log::contains(secret)) << secret;
  }
}

TEST_F(DetailViewControllerTest, AVisitorSeesTheStakeSummaryAndIsAskedToLogIn) {
  auto detail = open(project(10001), false);
  ASSERT_TRUE(detail);
  EXPECT_EQ(received("projectDetail")[0].secondDic["token"], "");
  EXPECT_EQ(received("projectDetail")[0].secondDic["userId"], 0);
  auto table = detail->table();
  EXPECT_FALSE(table->showsOwnProject());
  EXPECT_EQ(table->investButtonState().text, "未登录");
  // For a visitor, the borrower row asks them to log in rather than opening anything; cancelling
  // leaves the detail on top, and choosing to log in from the invest button pushes the login
  // screen.
  ASSERT_TRUE(drive::tapText("借款人：老张")) << drive::lastError();
  ASSERT_TRUE(drive::topAlert());
  EXPECT_EQ(drive::topAlert()->title(), "未登录");
  EXPECT_EQ(drive::topAlert()->message(), "您尚未登录，无法执行此操作，请先登录");
  ASSERT_TRUE(drive::tapAlertButton("取消"));
  EXPECT_EQ(topScreen(), detail);
  ASSERT_TRUE(drive::tapText("未登录")) << drive::lastError();
  ASSERT_TRUE(drive::tapAlertButton("登录"));
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::LoginViewController>(topScreen()));
}

TEST_F(DetailViewControllerTest, RemainingTimeAndTotals) {
  auto detail = open(project(10004, {{"sts", 49}}));
  ASSERT_TRUE(detail);
  auto table = detail->table();
  auto model = table->baseModel();
  struct Case {
    double toEnd;
    const char* amount;
    const char* unit;
  };
  // Only the largest whole unit is kept: 30 hours gives 1 day, 90 minutes gives 1 hour, 59 minutes
  // stays 59 minutes, and an end already past gives 0 days.
  const Case cases[] = {
      {30 * 3600, "1", "天"}, {90 * 60, "1", "小时"}, {59 * 60, "59", "分钟"}, {-60, "0", "天"}};
  for (const auto& c : cases) {
    model->setProjectEndTime(timeFromNow(c.toEnd));
    EXPECT_EQ(table->remainTime(), std::make_pair(std::string(c.amount), std::string(c.unit)))
        << c.toEnd;
  }
  // While raising, the time runs to the raise end.
  model->setSts(50);
  model->setRaiseEndTime(timeFromNow(3 * 86400 + 5));
  EXPECT_EQ(table->remainTime().first, "3");

  // Making the project the member's own shows the total row, where amounts below 10000 show as
  // they are and larger ones are cut to whole ten thousands: 25999 shows as 2.
  model->setUserId(10001);
  for (const auto& [apply, text] :
       {std::pair{"9999", "总投资额：9999"}, std::pair{"10000", "总投资额：1万"},
        std::pair{"25999", "总投资额：2万"}}) {
    model->setApplyAmount(apply);
    table->reloadData();
    drive::settle();
    EXPECT_TRUE(drive::isShown(text)) << text;
  }
}

TEST_F(DetailViewControllerTest, TheInvestButtonFollowsStateAndRaiseWindow) {
  auto detail = open(project(10004));
  ASSERT_TRUE(detail);
  auto table = detail->table();
  auto model = table->baseModel();
  struct Case {
    const char* what;
    int sts;
    double begin, end;
    const char* actual;
    const char* text;
    bool enabled;
  };
  // The times are seconds from now for the raise begin and end, and actual is the amount raised so
  // far; in the shown cases, 100000 or more turns the button off.
  const Case cases[] = {
      {"raising", 50, -60, 60, "50000", "立即投资", true},
      {"raise to come", 50, 86400, 2 * 86400, "0", "未到募集时间", true},
      {"raise over", 50, -7200, -60, "50000", "待审核", true},
      {"fully raised", 50, -60, 60, "100000", "待审核", false},
      {"raised beyond", 50, -60, 60, "150000", "待审核", false},
      {"raise end now", 50, -60, 0, "0", "立即投资", true},
      {"running", 49, -60, 60, "0", "运行中", false},
      {"stopped", 48, -60, 60, "0", "已停止", false},
      {"under review", 51, -60, 60, "0", "审核中", false},
      {"settled", 52, -60, 60, "0", "已结算", false},
      {"review or raising", 53, -60, 60, "0", "未停止", false},
      {"unlisted state", 57, -60, 60, "0", "立即投资", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model->setSts(c.sts);
    model->setRaiseBeginTime(timeFromNow(c.begin));
    model->setRaiseEndTime(timeFromNow(c.end));
    model->setActualAmount(c.actual);
    table->reloadData();
    drive::settle();
    EXPECT_EQ(table->investButtonState().text, c.text);
    EXPECT_EQ(table->investButtonState().enabled, c.enabled);
    auto label = drive::findText(c.text);
    ASSERT_TRUE(label) << screenText();
    // A button that is off keeps its look and takes no tap.
    drive::tap(label);
    // A tap counts as handled if it raised an alert or pushed another screen.
    const bool reacted = !drive::alerts().empty() || topScreen() != detail;
    EXPECT_EQ(reacted, c.enabled) << screenText();
    // Any alert is dismissed and any pushed screen popped, so the next case starts on the detail
    // again.
    drive::tapAlertButton("确认");
    if (topScreen() != detail) drive::tapBack();
  }
}

TEST_F(DetailViewControllerTest, InvestTapsRefuseOrOpenTheBid) {
  auto detail = open(project(10004));
  ASSERT_TRUE(detail);
  auto table = detail->table();
  auto model = table->baseModel();

  // A raise that begins tomorrow is refused with an alert quoting the begin time.
  const std::string begin = timeFromNow(86400);
  model->setRaiseBeginTime(begin);
  sys::RunLoop::main().turn([&] { table->investmentAction(); });
  ASSERT_TRUE(drive::topAlert());
  EXPECT_EQ(drive::topAlert()->title(), "未到募集时间");
  EXPECT_EQ(drive::topAlert()->message(), "募集开始时间:\n" + begin);
  ASSERT_TRUE(drive::tapAlertButton("确认"));

  // A raise that ended a minute ago is refused with an alert quoting the end time.
  model->setRaiseBeginTime(timeFromNow(-7200));
  const std::string end = timeFromNow(-60);
  model->setRaiseEndTime(end);
  sys::RunLoop::main().turn([&] { table->investmentAction(); });
  EXPECT_EQ(drive::topAlert()->title(), "待审核");
  EXPECT_EQ(drive::topAlert()->message(), "募集结束时间:\n" + end);
  ASSERT_TRUE(drive::tapAlertButton("确认"));

  model->setRaiseEndTime(timeFromNow(3600));
  // Inside the raise window, the member's own project is still refused.
  model->setUserId(10001);
  sys::RunLoop::main().turn([&] { table->investmentAction(); });
  EXPECT_EQ(drive::topAlert()->title(), "");
  EXPECT_EQ(drive::topAlert()->message(), "您不能投资自己发起的项目");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  EXPECT_EQ(topScreen(), detail);

  // Another member's project inside the window opens the bid screen, which shares this same model.
  model->setUserId(10004);
  sys::RunLoop::main().turn([&] { table->investmentAction(); });
  auto bid = std::dynamic_pointer_cast<haldren::InvestmentViewController>(topScreen());
  ASSERT_TRUE(bid) << screenText();
  EXPECT_EQ(bid->baseModel(), model);
}

TEST_F(DetailViewControllerTest, LinksOpenTheProjectPages) {
  auto detail = open(project(10004, {{"projectType", "4"}}));
  ASSERT_TRUE(detail);
  auto table = detail->table();
  ASSERT_TRUE(drive::tapText("Sarvok安全原理 >")) << drive::lastError();
  auto page = std::dynamic_pointer_cast<haldren::DetailWebController>(topScreen());
  ASSERT_TRUE(page) << screenText();
  EXPECT_EQ(page->url(), "/wap/safety_wkx");
  EXPECT_EQ(page->title(), "Dalmero");
  ASSERT_TRUE(drive::tapBack());

  struct Case {
    sys::Value productType;
    sys::Value productId;
    const char* url;
  };
  // Type 2 builds a fund page and type 3 a trust page, each with the id appended; type 1 takes no
  // id. The id is percent-encoded, so "../../x&y=1" cannot add a path step or another query field.
  const Case cases[] = {{2, 88, "/wap/fund_zyw?fundid=88"},
                        {3, "7", "/wap/trust_zyw?fundid=7"},
                        {1, 88, "/wap/zyw"},
                        {2, "../../x&y=1", "/wap/fund_zyw?fundid=..%2F..%2Fx%26y%3D1"}};
  for (const auto& c : cases) {
    table->baseModel()->setProductType(c.productType);
    table->baseModel()->setProductId(c.productId);
    // The action is called directly, and the page is popped without animation so the next case
    // starts from the detail.
    sys::RunLoop::main().turn([&] { table->tapToZywVCAction(); });
    auto collateral = std::dynamic_pointer_cast<haldren::DetailWebController>(topScreen());
    ASSERT_TRUE(collateral);
    EXPECT_EQ(collateral->url(), c.url);
    EXPECT_EQ(collateral->title(), "质押物");
    sys::RunLoop::main().turn([&] { showingNavigation()->popViewController(false); });
  }

  // On the member's own project, the participants row opens the investment records, which share
  // the table's model.
  table->baseModel()->setUserId(10001);
  table->reloadData();
  drive::settle();
  ASSERT_TRUE(drive::tapText("已有41人投：5万")) << drive::lastError();
  auto records = std::dynamic_pointer_cast<haldren::InvestRecordViewController>(topScreen());
  ASSERT_TRUE(records);
  EXPECT_EQ(records->baseModel(), table->baseModel());
}

// An investor's name, amount or time of another kind, or null, shows empty:
// never "￥<null>" or a list's description.
TEST_F(DetailViewControllerTest, InvestorRowsShowFieldsOfAnotherKindAsMissing) {
  logIn();
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  const std::vector<sys::Value> bad = support::valuesThatAreNoFigure();
  sys::Value answer = sys::Value::array({sys::Value{{"returnCode", 0}}});
  for (const auto& value : bad) {
    answer.push_back({{"userName", value}, {"investAmount", value}, {"investTime", value}});
  }
  answer.push_back(
      {{"userName", "老王"}, {"investAmount", 10000}, {"investTime", "2016-03-08 10:22:41"}});
  server().setAnswer("projectInvestorsList", ScriptedAnswer::enciphered(answer));
  auto records = std::make_shared<haldren::InvestRecordViewController>();
  auto model = std::make_shared<haldren::PZBaseModel>();
  model->setValuesForKeysWithDictionary(project(10004));
  records->setBaseModel(model);
  sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(records, false); });
  // The list is ready once every row has arrived: one per bad value plus the good one.
  ASSERT_TRUE(waitFor([&] { return records->investRecordDatas().size() == bad.size() + 1; }));
  drive::settle();
  // Reads the labels tagged 300 to 302 in a row's cell; a missing label yields "(no label)", so
  // the mismatch shows in the failure output.
  auto columns = [&](std::size_t row) {
    auto cell = drive::showRow(records->tableView(), {0, static_cast<long>(row)});
    std::vector<std::string> texts;
    for (long tag : {300, 301, 302}) {
      auto label = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(tag));
      texts.push_back(label ? label->text() : "(no label)");
    }
    return texts;
  };
  for (std::size_t row = 0; row < bad.size(); ++row) {
    SCOPED_TRACE(bad[row].dump());
    // A word is a name or a time the server wrote badly: shown as it came.
    const std::string word = bad[row].is_string() ? bad[row].get<std::string>() : "";
    EXPECT_EQ(columns(row), (std::vector<std::string>{word, "", word}));
  }
  // A good row prefixes the amount with ￥ and cuts the time to its date.
  EXPECT_EQ(columns(bad.size()), (std::vector<std::string>{"老王", "￥10000", "2016-03-08"}));
}

TEST(DetailWebTitle, ByProductLine) {
  using haldren::DetailWebController;
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"1", "Corvix"},          {"2", "Corvix"},  {"3", "Pellion"},  {"4", "Sarvok"},
      {"5", "Dalmero"},         {"6", "Dalmero"}, {"7", "安全保障"}, {"8", "质押物"},
      {std::nullopt, "质押物"}, {"x", "质押物"}};
  // A missing type and an unknown type both fall back to the same title as type 8.
  for (const auto& [type, title] : cases) EXPECT_EQ(DetailWebController::titleFor(type), title);
}

TEST_F(DetailViewControllerTest, ARefusalShowsItsAlertAndNoRecord) {
  logIn();
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  // The answer is only a header with return code 15, so the detail gets no record to show.
  server().setAnswer("projectDetail", ScriptedAnswer::enciphered(projecttest::header(15)));
  auto detail = std::make_shared<DetailViewController>();
  detail->setProjectId(99);
  detail->setProjectType("1");
  sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(detail, false); });
  ASSERT_TRUE(waitFor([] { return drive::topAlert() != nullptr; }));
  EXPECT_EQ(drive::topAlert()->title(), "该项目不存在");
  // After the refusal, there is no model, the table stays visible with no sections, and the
  // indicator has stopped.
  EXPECT_FALSE(detail->baseModel());
  EXPECT_FALSE(detail->table()->isHidden());
  EXPECT_FALSE(detail->indicator()->isAnimating());
  EXPECT_EQ(detail->table()->numberOfSections(*detail->table()), 0);
}

}  // namespace
