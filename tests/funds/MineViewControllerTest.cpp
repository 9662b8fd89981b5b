// The Mine tab: its commands, yesterday's profit, the profile writes, the
// figures and where its controls lead.
#include "funds/MineViewController.h"

#include <gtest/gtest.h>

#include <vector>

#include "FundsTestSupport.h"
#include "funds/AccountFundController.h"
#include "funds/MineTableView.h"
#include "funds/TransactionViewController.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/base/ScreenRegistry.h"
#include "support/ui/TableDriver.h"

namespace {

using fundstest::answer;
using fundstest::flowAnswer;
using haldren::MineTableView;
using haldren::MineViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

class MineViewControllerTest : public fundstest::FundsFixture {
 protected:
  std::string circleText(const MineViewController& mine) {
    auto header = mine.mineTableView()->headerViewForSection(0);
    auto circle = drive::findFirst<ui::Label>(
        [](const ui::Label& label) { return label.cornerRadius() > 0; }, drive::Find(header));
    return circle ? circle->text() : "<none>";
  }
};

// A logged-out visitor. The server receives nothing, the setting button stays hidden and the
// indicator stays idle. The login prompt shows where the profit figures would be.
TEST_F(MineViewControllerTest, VisitorSendsNothing) {
  auto mine = showMine(false);
  // Lets time move on, so a request sent after a delay would already be counted.
  drive::advance(1);
  EXPECT_EQ(server().receivedCount(), 0u);
  EXPECT_EQ(mine->title(), "更多");
  EXPECT_TRUE(mine->settingButton()->isHidden());
  EXPECT_FALSE(mine->indicator()->isAnimating());
  EXPECT_TRUE(drive::isShown("登录"));
  EXPECT_FALSE(drive::isShown("昨日收益"));
}

// The first show sends four commands in the order checked below. accountFund appears twice, so the
// wait is for four commands, not three.
TEST_F(MineViewControllerTest, CommandsOnFirstShowAndOnReturn) {
  server().setAnswer("userInfo", ScriptedAnswer::enciphered(answer(0, sys::Value::object())));
  auto mine = showMine();
  ASSERT_TRUE(settleCommands(4));
  EXPECT_EQ(sentCommands(),
            (std::vector<std::string>{"accountFund", "fundFlow", "userInfo", "accountFund"}));
  EXPECT_FALSE(mine->settingButton()->isHidden());

  // The yesterday's-profit query. It asks for one page of 1000 rows, with an empty orderType,
  // projectType "0", and a period from midnight to the last second of the day before the clock's
  // time. The key order is checked as well as the values.
  const auto flow = received("fundFlow").at(0).secondDic;
  EXPECT_EQ(keysOf(flow),
            (std::vector<std::string>{"page", "size", "token", "userId", "orderType", "fromTime",
                                      "toTime", "projectId", "projectType"}));
  EXPECT_EQ(flow["page"], 1);
  EXPECT_EQ(flow["size"], 1000);
  EXPECT_EQ(flow["token"], "tok-1");
  EXPECT_EQ(flow["userId"], 10001);
  EXPECT_EQ(flow["orderType"], "");
  EXPECT_EQ(flow["fromTime"], "2016-06-14 00:00:00");
  EXPECT_EQ(flow["toTime"], "2016-06-14 23:59:59");
  EXPECT_EQ(flow["projectType"], "0");
  // The profile request carries only the session token and the user id.
  EXPECT_EQ(keysOf(received("userInfo").at(0).secondDic),
            (std::vector<std::string>{"token", "userId"}));

  // Back from a pushed screen: the profile and the figures again, no flow.
  server().reset();
  sys::Log::clear();
  // Any pushed screen will do: popping it with the back button makes the Mine tab appear again.
  navigation_->pushViewController(std::make_shared<ui::ViewController>(), false);
  drain();
  ASSERT_TRUE(drive::tapBack());
  // The exact list checked below shows that the return repeats the profile and the figures but no
  // fund-flow query.
  ASSERT_TRUE(waitForCommands(2));
  drive::settle();
  EXPECT_EQ(sentCommands(), (std::vector<std::string>{"userInfo", "accountFund"}));
}

// Yesterday's profit asks for the interest of the calendar day before
// today, whatever the time of day and across month and year ends: a payment
// counts exactly when it falls inside the period the Mine tab sends (the
// server includes both ends).
TEST_F(MineViewControllerTest, YesterdaysProfitCoversTheCalendarDayBeforeToday) {
  // Each case pairs a fixed "now" with a payment time and says whether that payment must fall
  // inside the sent period.
  struct Case {
    const char* what;
    const char* now;
    const char* paidAt;
    bool counted;
  };
  const Case cases[] = {
      {"paid yesterday morning", "2016-06-15 10:00:00", "2016-06-14 09:00:00", true},
      {"paid in yesterday's last second", "2016-06-15 10:00:00", "2016-06-14 23:59:59", true},
      {"paid today", "2016-06-15 10:00:00", "2016-06-15 08:30:00", false},
      {"paid at today's midnight", "2016-06-15 10:00:00", "2016-06-15 00:00:00", false},
      {"paid the day before yesterday", "2016-06-15 10:00:00", "2016-06-13 23:59:59", false},
      {"just after midnight, paid yesterday", "2016-06-15 00:00:01", "2016-06-14 12:00:00", true},
      {"month end: paid on the 30th", "2016-07-01 09:00:00", "2016-06-30 09:00:00", true},
      {"month end: paid on the 1st", "2016-07-01 09:00:00", "2016-07-01 08:00:00", false},
      {"leap day", "2016-03-01 09:00:00", "2016-02-29 09:00:00", true},
      {"year end", "2017-01-01 09:00:00", "2016-12-31 21:00:00", true},
  };
  // Parses the case times into dates for the clock. It uses the same pattern as the query's time
  // strings.
  const sys::DateFormatter format("yyyy-MM-dd HH:mm:ss");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a clean server and command log, so received("fundFlow").at(0) is this
    // case's query.
    server().reset();
    sys::Log::clear();
    // The clock is moved before showMine, so the tab computes its period from this case's "now".
    sys::CalendarClock::setNow(*format.dateFromString(c.now));
    server().setAnswer("userInfo", ScriptedAnswer::enciphered(answer(0)));
    showMine();
    ASSERT_TRUE(settleCommands(4));
    const sys::Value flow = received("fundFlow").at(0).secondDic;
    const std::string from = flow["fromTime"].get<std::string>();
    const std::string to = flow["toTime"].get<std::string>();
    // Both ends share one fixed-width pattern, so comparing them as strings orders them in time,
    // with both ends inclusive. For example, a "now" one second after midnight still gives the
    // whole previous day, so that day's noon payment counts.
    EXPECT_EQ(from <= c.paidAt && std::string(c.paidAt) <= to, c.counted) << from << " to " << to;
  }
}

// Only rows whose orderType is 4 add to the circle, whether the 4 comes as text or as a number.
// Each amount is turned into whole cents before the sum.
TEST_F(MineViewControllerTest, YesterdaysProfitAddsTheInterestRowsExactly) {
  struct Case {
    const char* what;
    sys::Value answer;
    std::string shown;
  };
  // Rounding happens per row: 0.005 gives 1 cent, 2.344 gives 234 and 1.235 gives 124, so the
  // circle reads 3.59. Large amounts add in cents: 123456789 + 1 + 876543210 = 1000000000 cents,
  // shown as 10000000.00. 12.5 plus 3 reads 15.50.
  const std::vector<Case> cases = {
      {"header only", answer(0), "0.00"},
      {"counts without rows", flowAnswer(sys::Value::array()), "0.00"},
      {"other kinds only",
       flowAnswer(
           {{{"orderType", "1"}, {"amount", "100.00"}}, {{"orderType", 9}, {"amount", "50"}}}),
       "0.00"},
      {"a text and a number",
       flowAnswer({{{"orderType", "4"}, {"amount", "12.5"}}, {{"orderType", 4}, {"amount", 3}}}),
       "15.50"},
      {"large amounts keep their cents",
       flowAnswer({{{"orderType", "4"}, {"amount", "1234567.89"}},
                   {{"orderType", "4"}, {"amount", "0.01"}},
                   {{"orderType", "4"}, {"amount", "8765432.10"}}}),
       "10000000.00"},
      {"a third decimal rounds half up to the cent",
       flowAnswer({{{"orderType", "4"}, {"amount", "0.005"}},
                   {{"orderType", "4"}, {"amount", "2.344"}},
                   {{"orderType", "4"}, {"amount", "1.235"}}}),
       "3.59"},
      {"a refusal still shows the rows' sum", answer(14), "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server().reset();
    // The profile answer is only a header, so it writes nothing that could disturb the circle.
    server().setAnswer("fundFlow", ScriptedAnswer::enciphered(c.answer));
    server().setAnswer("userInfo", ScriptedAnswer::enciphered(answer(0)));
    auto mine = showMine();
    ASSERT_TRUE(settleCommands(4));
    EXPECT_EQ(circleText(*mine), c.shown);
    // A refused answer may raise an alert; dismissing it keeps the next case's screen clear.
    ui::AlertView::dismissAll();
  }
}

TEST_F(MineViewControllerTest, ProfileAnswerWritesTheSessionKeys) {
  // The avatar is stored under "myheadId" followed by the phone number that showMine logs in with.
  const std::string avatarKey = "myheadId13800000001";
  const sys::Value full = {{"userId", 10001},      {"userName", "小明"}, {"realName", "王小明"},
                           {"isCheck", 49},        {"isSetDrawPswd", 1}, {"headImg", "10001.png"},
                           {"marital", "已婚"},    {"address", "北京"},  {"industry", "金融"},
                           {"income", "20万以上"}, {"educate", "本科"},  {"occupation", "分析师"}};
  // Variants of the full profile: a null marital with income absent, headImg absent or empty, and
  // isCheck and userName both absent.
  sys::Value nullMarital = full;
  nullMarital["marital"] = nullptr;
  nullMarital.erase("income");
  sys::Value noHead = full;
  noHead.erase("headImg");
  sys::Value emptyHead = full;
  emptyHead["headImg"] = "";
  sys::Value noCheck = full;
  noCheck.erase("isCheck");
  noCheck.erase("userName");

  struct Case {
    const char* what;
    sys::Value answer;
    sys::Value isCheck;  // null: the stored value stays
    std::optional<std::string> avatar;
    sys::Value nickDic;  // null: nothing stored
    sys::Value nickName;
  };
  // The profile fields stored together under nickDic. A field that comes null or missing is stored
  // as an empty string, as blankDic shows.
  const sys::Value fullDic = {{"marital", "已婚"},      {"address", "北京"},
                              {"educate", "本科"},      {"industry", "金融"},
                              {"occupation", "分析师"}, {"income", "20万以上"}};
  sys::Value blankDic = fullDic;
  blankDic["marital"] = "";
  blankDic["income"] = "";
  // A code-0 answer with a profile element writes the keys. The avatar becomes the picture server,
  // "head_image" and headImg joined by slashes, and a missing or empty headImg removes the avatar
  // key. Without the element, or with code 1, every seeded value stays, and code 1 also raises the
  // login-timeout alert.
  const std::vector<Case> cases = {
      {"full", answer(0, full), 49, "http://pictures.test/head_image/10001.png", fullDic, "小明"},
      {"null marital, no income", answer(0, nullMarital), 49,
       "http://pictures.test/head_image/10001.png", blankDic, "小明"},
      {"no headImg", answer(0, noHead), 49, std::nullopt, fullDic, "小明"},
      {"empty headImg", answer(0, emptyHead), 49, std::nullopt, fullDic, "小明"},
      {"no isCheck or userName: the stored ones stay", answer(0, noCheck), 51,
       "http://pictures.test/head_image/10001.png", fullDic, "旧名"},
      {"element 0 only", answer(0), 51, "old-avatar", nullptr, "旧名"},
      {"code 1", answer(1, full), 51, "old-avatar", nullptr, "旧名"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server().reset();
    // Every key is seeded with a value the answer would change, so a key the tab leaves alone is
    // visible afterwards.
    auto& defaults = sys::UserDefaults::standard();
    defaults.setInteger("isCheck", 51);
    defaults.removeObjectForKey("nickDic");
    defaults.setString("nickName", "旧名");
    defaults.setString(avatarKey, "old-avatar");
    // The picture server setting is the base of the stored avatar address.
    sys::Settings settings = this->settings();
    settings.pictureServer = "http://pictures.test";
    applySettings(settings);
    server().setAnswer("userInfo", ScriptedAnswer::enciphered(c.answer));
    auto mine = showMine();
    ASSERT_TRUE(waitForCommands(4));
    // The stopped indicator marks the answers applied; the table must take touches again by then.
    ASSERT_TRUE(waitFor([&] { return !mine->indicator()->isAnimating(); }));
    drive::settle();
    EXPECT_TRUE(mine->mineTableView()->isUserInteractionEnabled());
    EXPECT_EQ(defaults.objectForKey("isCheck").value_or(nullptr), c.isCheck);
    EXPECT_EQ(defaults.stringForKey(avatarKey), c.avatar);
    EXPECT_EQ(defaults.objectForKey("nickDic").value_or(nullptr), c.nickDic);
    EXPECT_EQ(defaults.objectForKey("nickName").value_or(nullptr), c.nickName);
    // Only the code-1 case shows the login-timeout alert.
    EXPECT_EQ(drive::isShown("登录超时  请重新登录"), c.what == std::string("code 1"));
    ui::AlertView::dismissAll();
  }
}

// Both figures are exact sums of the record's fields, whether text or number. Total profit adds
// the three history profits: 16777217 + 0.10 + 0.20 = 16777217.30. Current assets adds own,
// frozen, invested and loan amounts: 16777217.01 + 0.99 + 30000 + 0 = 16807218.00.
TEST_F(MineViewControllerTest, FiguresAreExactSumsOfTheRecord) {
  server().setAnswer("accountFund", ScriptedAnswer::enciphered(answer(
                                        0, {{"ownAmount", "16777217.01"},
                                            {"frozenAmount", "0.99"},
                                            {"totalInvest", 30000},
                                            {"loanAmount", "0"},
                                            {"historyParticipateFinancingProfit", "16777217"},
                                            {"historyParticipateCoopProfit", "0.10"},
                                            {"historyParticipateLoanProfit", "0.20"}})));
  server().setAnswer("userInfo", ScriptedAnswer::enciphered(answer(0)));
  auto mine = showMine();
  ASSERT_TRUE(settleCommands(4));
  auto table = mine->mineTableView();
  EXPECT_EQ(table->totalProfitText(), "16777217.30");
  EXPECT_EQ(table->currentAssetsText(), "16807218.00");
  EXPECT_TRUE(drive::isShown("16777217.30"));
  EXPECT_TRUE(drive::isShown("16807218.00"));
  // The model keeps ownAmount as the text it received.
  EXPECT_EQ(mine->mineModel()->ownAmount(), "16777217.01");
}

TEST_F(MineViewControllerTest, EmptyRecordShowsZerosAndTheCircleFontFitsTheText) {
  // Every command is refused with code 2, so all three figures fall back to 0.00.
  server().setDefaultAnswer(ScriptedAnswer::enciphered(answer(2)));
  auto mine = showMine();
  ASSERT_TRUE(settleCommands(4));
  // Clears the alerts the refusals raised before the figures are read.
  ui::AlertView::dismissAll();
  EXPECT_EQ(circleText(*mine), "0.00");
  EXPECT_EQ(mine->mineTableView()->totalProfitText(), "0.00");
  EXPECT_EQ(mine->mineTableView()->currentAssetsText(), "0.00");

  // The circle's font size for a text length in a width of 215. For 4, 9, 14 and 15 characters it
  // is 215 divided by the count, rounded down (215 / 4 = 53.75 gives 53). At 30 characters it
  // stays at 14.
  struct Case {
    std::size_t characters;
    double size;
  };
  for (const Case& c :
       {Case{4, 53}, Case{9, 23}, Case{14, 15}, Case{15, 14}, Case{30, 14}, Case{1, 15}}) {
    SCOPED_TRACE(c.characters);
    EXPECT_EQ(MineTableView::circleFontSize(c.characters, 215), c.size);
  }
}

// Every control is tapped in turn, and each one must open its screen with the right parameters.
TEST_F(MineViewControllerTest, ControlsOpenTheirScreens) {
  // Screens of other areas, recorded with what their opener set.
  std::vector<std::pair<std::string, sys::Value>> opened;
  for (const char* name :
       {"WithdrawViewController", "RechargeViewController", "BankCardViewController",
        "MyInvestmentViewController", "HomePageController", "HelpCenterViewController",
        "DebtPlanController", "SettingViewController"}) {
    // Each factory records the class name and the parameters it got, and returns a plain view
    // controller to push.
    haldren::ScreenRegistry::registerClass(name, [&opened, name](const sys::Value& p) {
      opened.emplace_back(name, p);
      return std::make_shared<ui::ViewController>();
    });
  }
  // 52300.00 is shown in the table and handed on to several screens. The null realName checks what
  // the home page receives.
  server().setAnswer("accountFund",
                     ScriptedAnswer::enciphered(answer(0, {{"ownAmount", "52300.00"}})));
  server().setAnswer("userInfo", ScriptedAnswer::enciphered(
                                     answer(0, {{"userId", 10001}, {"realName", nullptr}})));
  auto mine = showMine();
  ASSERT_TRUE(settleCommands(4));
  // Returns to the Mine tab without animation, then drains pending work before the next tap.
  auto back = [&] {
    navigation_->popToRootViewController(false);
    drain();
    // The tab reloads the profile on return and takes no taps until then.
    ASSERT_TRUE(waitFor([&] { return !mine->indicator()->isAnimating(); }));
  };

  struct FlowCase {
    std::string control;
    std::string sts;
    std::optional<std::string> time;
  };
  // Each flow opener sets the starting type and period of the transaction screen.
  for (const FlowCase& c :
       {FlowCase{"昨日收益", "收益记录", "昨天"}, FlowCase{"累计收益（元）", "收益记录", "全部"},
        FlowCase{"交易明细", "全部记录", "30天"}}) {
    SCOPED_TRACE(c.control);
    ASSERT_TRUE(drive::tapText(c.control)) << drive::lastError();
    auto flow = drive::top<haldren::TransactionViewController>();
    ASSERT_TRUE(flow) << drive::screenDump();
    EXPECT_EQ(flow->sts(), c.sts);
    EXPECT_EQ(flow->time(), c.time);
    back();
  }
  // The circle itself opens yesterday's interest.
  auto circle =
      drive::findFirst<ui::Label>([](const ui::Label& label) { return label.cornerRadius() > 0; });
  ASSERT_TRUE(circle);
  // Tapping the circle opens the same filters as the yesterday's-profit text.
  ASSERT_TRUE(drive::tap(circle)) << drive::lastError();
  auto flow = drive::top<haldren::TransactionViewController>();
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->sts(), "收益记录");
  EXPECT_EQ(flow->time(), "昨天");
  back();

  // The assets heading, the assets figure and the funds row each open the account-fund screen. It
  // gets the tab's own model object and hides the bottom bar.
  for (const char* control : {"现有资产（元）", "52300.00", "资金情况"}) {
    SCOPED_TRACE(control);
    ASSERT_TRUE(drive::tapText(control)) << drive::lastError();
    auto funds = drive::top<haldren::AccountFundController>();
    ASSERT_TRUE(funds);
    EXPECT_EQ(funds->mineModel(), mine->mineModel()) << "shared, not copied";
    EXPECT_TRUE(funds->hidesBottomBarWhenPushed());
    back();
  }

  for (const char* control :
       {"提现", "充值", "银行卡", "我的投资", "我的主页", "帮助中心", "还本计划"}) {
    // The second row of the grid is below the fold: a member scrolls to it.
    const bool below = std::string(control) == "我的投资" || std::string(control) == "我的主页" ||
                       std::string(control) == "帮助中心";
    // Each tap starts from the top of the table, so the drag that reaches the second grid row
    // always covers the same distance.
    mine->mineTableView()->setContentOffset({0, 0});
    if (below) {
      ASSERT_TRUE(drive::dragUp(mine->mineTableView(), 200)) << drive::listError();
    }
    ASSERT_TRUE(drive::tapText(control)) << control << drive::lastError();
    back();
  }
  // The setting button is the eighth screen opened.
  ASSERT_TRUE(drive::tap(mine->settingButton()));
  std::string names;
  for (const auto& [name, p] : opened) names += name + " ";
  // opened is in tap order: the seven grid items, then the setting screen. So index 4 is the home
  // page and index 7 the settings.
  ASSERT_EQ(opened.size(), 8u) << names;
  EXPECT_EQ(opened[0].first, "WithdrawViewController");
  EXPECT_EQ(opened[0].second["ownAmount"], "52300.00");
  // The withdrawal screen receives the own amount as ownAmount; the recharge screen receives it as
  // balance.
  EXPECT_EQ(opened[1].second["balance"], "52300.00");
  EXPECT_EQ(opened[4].first, "HomePageController");
  EXPECT_EQ(opened[4].second["userId"], 10001);
  // The null realName reaches the home page as "-".
  EXPECT_EQ(opened[4].second["realName"], "-");
  // The home page leaves the shared record's real name as it was.
  EXPECT_TRUE(mine->mineModel()->realName().is_null());
  EXPECT_EQ(opened[7].first, "SettingViewController");
  EXPECT_EQ(opened[7].second["mineModel"]["ownAmount"], "52300.00");
}

}  // namespace
