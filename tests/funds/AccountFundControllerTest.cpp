// The account-funds screen and the balance screen: the figures they are
// handed and where their rows and buttons lead.
#include "funds/AccountFundController.h"

#include <gtest/gtest.h>

#include "FundsTestSupport.h"
#include "funds/BalanceViewController.h"
#include "funds/TransactionViewController.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/MainViewController.h"
#include "support/WrongKinds.h"
#include "support/ui/TableDriver.h"

namespace {

using haldren::AccountFundController;
using haldren::BalanceViewController;
namespace drive = ui::testing;

class AccountFundControllerTest : public fundstest::FundsFixture {
 protected:
  // Logs in, fills a MineModel from the given figures and pushes the funds screen over a plain
  // root without animation. drain lets the push and any loading finish before the test reads the
  // screen.
  std::shared_ptr<AccountFundController> openFunds(const sys::Value& figures) {
    logIn("tok-1", 10001, "13800000001");
    model_ = std::make_shared<haldren::MineModel>();
    model_->setValuesForKeysWithDictionary(figures);
    auto funds = std::make_shared<AccountFundController>();
    funds->setMineModel(model_);
    navigation_ =
        std::make_shared<haldren::PZNavigationController>(std::make_shared<ui::ViewController>());
    ui::testing::show(navigation_);
    navigation_->pushViewController(funds, false);
    drain();
    return funds;
  }
  // The fixture holds the model as well as handing it to the screen, so the test keeps a reference
  // to it for its whole run.
  std::shared_ptr<haldren::MineModel> model_;
};

TEST_F(AccountFundControllerTest, RowsShowTheFiguresAsSentAndLeadOn) {
  std::vector<std::pair<std::string, sys::Value>> opened;
  for (const char* name :
       {"MyInvestmentViewController", "WithdrawViewController", "RechargeViewController"}) {
    // Each registered factory records its name and the parameters it was created with, so the test
    // can check which screen a row or button asks for and what it hands on.
    haldren::ScreenRegistry::registerClass(name, [&opened, name](const sys::Value& p) {
      opened.emplace_back(name, p);
      return std::make_shared<ui::ViewController>();
    });
  }
  auto funds =
      openFunds({{"ownAmount", 1200}, {"totalInvest", "30000.00"}, {"frozenAmount", "1000.00"}});
  EXPECT_EQ(funds->title(), "资金情况");
  auto table = funds->tableView();
  // ownAmount was given as the number 1200 and is shown as "1200"; totalInvest keeps its string
  // form "30000.00".
  EXPECT_EQ(table->figureText(0), "1200");
  EXPECT_EQ(table->figureText(1), "30000.00");
  EXPECT_EQ(table->figureText(3), "") << "a missing figure shows nothing";
  EXPECT_TRUE(drive::isShown("项目募集中或资金提现中会被冻结"));

  // Frozen funds: the flow of frozen records.
  ASSERT_TRUE(drive::tapRow(table, {0, 2})) << drive::listError();
  auto flow = drive::top<haldren::TransactionViewController>();
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->sts(), "冻结记录");
  EXPECT_EQ(flow->stsArray().front(), "冻结记录");
  navigation_->popViewController(false);
  drain();

  // Row 1 leads to the investments screen, which is the first one recorded.
  ASSERT_TRUE(drive::tapRow(table, {0, 1})) << drive::listError();
  EXPECT_EQ(opened.at(0).first, "MyInvestmentViewController");
  navigation_->popViewController(false);
  drain();

  // Available balance: the balance screen with the same figure, handed on
  // unchanged to withdraw and recharge.
  ASSERT_TRUE(drive::tapRow(table, {0, 0})) << drive::listError();
  // Row 0 opens the balance screen, whose label appends "元" to the same 1200.
  auto balance = drive::top<BalanceViewController>();
  ASSERT_TRUE(balance);
  EXPECT_TRUE(balance->hidesBottomBarWhenPushed());
  EXPECT_EQ(balance->title(), "余额");
  EXPECT_EQ(balance->balanceLabel()->text(), "1200元");
  // Withdraw and then, after popping back, recharge are opened from the balance screen. They
  // receive the figure as ownAmount and as balance respectively, still the number 1200.
  ASSERT_TRUE(drive::tapText("提现"));
  navigation_->popViewController(false);
  drain();
  ASSERT_TRUE(drive::tapText("充值"));
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[1].second["ownAmount"], 1200);
  EXPECT_EQ(opened[2].second["balance"], 1200);
}

TEST_F(AccountFundControllerTest, TheOfferLeavesForTheFinancingTabOnlyWhenTaken) {
  auto funds = openFunds({{"loanAmount", "500.00"}});
  // The window is taken before the taps, and its root is later expected to be the main shell with
  // tab index 1 selected.
  auto window = drive::window();
  // Row 3 first asks with an alert, and only its "去理财" button leaves the funds screen.
  ASSERT_TRUE(drive::tapRow(funds->tableView(), {0, 3})) << drive::listError();
  ASSERT_TRUE(drive::topAlert());
  EXPECT_EQ(drive::topAlert()->title(), "立即去理财");
  ASSERT_TRUE(drive::tapAlertButton("再看看"));
  EXPECT_EQ(drive::top<AccountFundController>(), funds);

  ASSERT_TRUE(drive::tapRow(funds->tableView(), {0, 3})) << drive::listError();
  ASSERT_TRUE(drive::tapAlertButton("去理财"));
  drain();
  auto shell = std::dynamic_pointer_cast<haldren::MainViewController>(window->rootViewController());
  ASSERT_TRUE(shell);
  EXPECT_EQ(shell->selectedIndex(), 1);
}

// A figure of another kind, or null, shows as a missing one does: empty, in
// the table and on the balance screen it leads to.
TEST_F(AccountFundControllerTest, FiguresOfAnotherKindShowAsMissing) {
  // Each value that is not a figure is tried in turn, and SCOPED_TRACE names the one that failed.
  for (const auto& bad : support::valuesThatAreNoFigure()) {
    SCOPED_TRACE(bad.dump());
    auto funds = openFunds(
        {{"ownAmount", bad}, {"totalInvest", bad}, {"frozenAmount", "12.5"}, {"loanAmount", -3}});
    auto table = funds->tableView();
    EXPECT_EQ(table->figureText(0), "");
    EXPECT_EQ(table->figureText(1), "");
    // A string figure such as "12.5" and a negative number such as -3 still count as figures and
    // are shown as written.
    EXPECT_EQ(table->figureText(2), "12.5");
    EXPECT_EQ(table->figureText(3), "-3");
    ASSERT_TRUE(drive::tapRow(table, {0, 0})) << drive::listError();
    auto balance = drive::top<BalanceViewController>();
    ASSERT_TRUE(balance);
    EXPECT_EQ(balance->balanceLabel()->text(), "");
  }
}

}  // namespace
