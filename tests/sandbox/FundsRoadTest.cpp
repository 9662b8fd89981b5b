// The funds roads end to end: the client's screens against a real sandbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SandboxProcess.h"
#include "funds/AccountFundController.h"
#include "funds/AddCardViewController.h"
#include "funds/BalanceViewController.h"
#include "funds/BankCardViewController.h"
#include "funds/MineViewController.h"
#include "funds/TransactionViewController.h"
#include "funds/WithdrawViewController.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/UserDefaults.h"
#include "projects/DebtPlanController.h"
#include "shell/base/PZNavigationController.h"
#include "shell/command/PZDataService.h"
#include "support/ClientFixture.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;

class FundsRoadTest : public support::ClientFixture {
 protected:
  void SetUp() override {
    support::ClientFixture::SetUp();
    startSandbox(false);
  }

  // A sandbox with a fresh store made now, or made in the last moment of
  // its day while the machine's day is already the next, and the client
  // pointed at it, its calendar on the sandbox's day: the moment the store
  // was made, which the sample history counts its days from, or a minute
  // before that day ends when it was made later, so that the test's own few
  // seconds never carry the client past the midnight after it.
  void startSandbox(bool seededBeforeMidnight) {
    const auto clientConfig = process.folder() / "client.json";
    const std::vector<std::string> flags = {"--client-config", clientConfig.string()};
    ASSERT_TRUE(seededBeforeMidnight ? process.startSeededBeforeMidnight(flags)
                                     : process.start(flags))
        << process.errors();
    applySettings(sys::Settings::load(clientConfig));
    const double seeded = static_cast<double>(process.seededAt());
    const double nextMidnight =
        sys::CalendarClock::startOfDay(sys::CalendarClock::startOfDay(seeded) + 36 * 3600);
    sys::CalendarClock::setNow(std::min(seeded, nextMidnight - 60));
  }

  // A login through the command path, stored as the login screen stores it.
  void logInAs(const std::string& mobile, const std::string& password) {
    std::optional<sys::Value> answer;
    bool done = false;
    haldren::PZDataService::send(
        haldren::Command::login,
        sandboxtest::loginParameters(mobile, sandboxtest::upperMd5(password)),
        [&](const std::optional<sys::Value>& a) {
          answer = a;
          done = true;
        },
        [&](const net::Error&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }, 10));
    ASSERT_TRUE(answer && answer->size() == 2);
    logIn((*answer)[1]["token"], (*answer)[1]["userId"], mobile);
    sys::UserDefaults::standard().setObject("realName", (*answer)[1]["realName"]);
    sys::UserDefaults::standard().setObject("isCheck", (*answer)[1]["isCheck"]);
  }

  // Logged in as the member, the Mine tab in its navigation stack, once its
  // record load has ended; null when it did not end.
  std::shared_ptr<haldren::MineViewController> showMineTabOf(const std::string& mobile,
                                                             const std::string& password) {
    logInAs(mobile, password);
    auto mine = std::make_shared<haldren::MineViewController>();
    drive::show(std::make_shared<haldren::PZNavigationController>(mine));
    if (!waitFor([&] { return !mine->indicator()->isAnimating(); }, 10)) return nullptr;
    drive::settle();
    return mine;
  }

  // "银行卡" from the Mine tab (below the fold: dragged up first), once the
  // member's one sample card is listed; null otherwise.
  std::shared_ptr<haldren::BankCardViewController> openCardList(haldren::MineViewController& mine) {
    drive::settle();
    if (!drive::dragUp(mine.mineTableView(), 200) || !drive::tapText("银行卡")) return nullptr;
    drive::advance(1);
    auto list = drive::top<haldren::BankCardViewController>();
    if (!list || !waitFor([&] { return list->bankCardDatas().size() == 1; }, 10)) return nullptr;
    return list;
  }

  sandboxtest::SandboxProcess process;
};

// The figures and the pages of the sample history are the same whether the
// store was made hours before or in the last moment of the day before.
TEST_F(FundsRoadTest, MineTabShowsTheLedgerAndTheFlowPages) {
  for (const bool seededBeforeMidnight : {false, true}) {
    SCOPED_TRACE(seededBeforeMidnight ? "a store made half a second before midnight"
                                      : "a store made today");
    if (seededBeforeMidnight) {
      restart();
      startSandbox(true);
    }
    logInAs("13800000001", "abc123");
    auto mine = std::make_shared<haldren::MineViewController>();
    auto navigation = std::make_shared<haldren::PZNavigationController>(mine);
    drive::show(navigation);
    // 52300.00 + 1000.00 + 30000.00 + 0.00; today's interest 12.50 + 3.00.
    ASSERT_TRUE(waitFor(
        [&] {
          return mine->mineTableView()->currentAssetsText() == "83300.00" &&
                 mine->mineTableView()->recentProfitText() == "15.50" &&
                 !mine->indicator()->isAnimating();
        },
        10))
        << screenText();
    drive::settle();
    EXPECT_TRUE(drive::isShown("83300.00"));
    EXPECT_TRUE(drive::isShown("1668.70"));  // the six profit figures
    EXPECT_EQ(sys::UserDefaults::standard().objectForKey("isCheck"), sys::Value(49));

    ASSERT_TRUE(drive::tapText("交易明细")) << drive::lastError();
    auto flow = drive::top<haldren::TransactionViewController>();
    ASSERT_TRUE(flow);
    ASSERT_TRUE(waitFor([&] { return flow->transactionList().size() == 20; }, 10));
    drive::advance(1);  // the push's animation
    auto table = flow->tableView();
    auto dragToEnd = [&] { return drive::dragUp(table, table->contentSize().height + 400); };
    // The last 30 days hold exactly one page: the next one comes back empty.
    ASSERT_TRUE(dragToEnd());
    ASSERT_TRUE(waitFor([&] { return table->isLastPage(); }, 10));
    EXPECT_EQ(flow->transactionList().size(), 20u);

    // Everything: pages of twenty.
    ASSERT_TRUE(drive::tap(flow->menu()->columnButtons().at(1)));
    ASSERT_TRUE(drive::tapText("全部"));
    ASSERT_TRUE(waitFor([&] { return !table->isLastPage(); }, 10));
    ASSERT_TRUE(dragToEnd());
    ASSERT_TRUE(waitFor([&] { return flow->transactionList().size() == 40; }, 10));

    // Only deposits: the seed has three.
    ASSERT_TRUE(drive::tap(flow->menu()->columnButtons().at(0)));
    ASSERT_TRUE(drive::tapText("充值记录"));
    ASSERT_TRUE(waitFor([&] { return flow->transactionList().size() == 3; }, 10)) << screenText();
    for (const auto& row : flow->transactionList()) EXPECT_EQ(row.orderType, "1");
    EXPECT_TRUE(table->isLastPage());
  }
}

TEST_F(FundsRoadTest, VerifiedMemberBindsACardAndWithdraws) {
  auto mine = showMineTabOf("13800000001", "abc123");
  ASSERT_TRUE(mine);
  ASSERT_TRUE(waitFor([&] { return mine->mineTableView()->currentAssetsText() == "83300.00"; }));

  // Bind a second card from the card list.
  auto list = openCardList(*mine);
  ASSERT_TRUE(list);
  list->addBankCard();
  drive::advance(1);
  auto add = drive::top<haldren::AddCardViewController>();
  ASSERT_TRUE(add);
  add->setBankName("中国建设银行");
  ASSERT_TRUE(drive::type(add->textField(), "6217000123456789019"));
  ASSERT_TRUE(drive::tap(add->sureBtn()));
  ASSERT_TRUE(waitFor([] { return drive::isShown("绑定成功"); }, 10)) << screenText();
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  drive::advance(1);
  ASSERT_TRUE(waitFor([&] { return !mine->indicator()->isAnimating(); }, 10));

  // Withdraw 100.00 to it.
  mine->mineTableView()->setContentOffset({0, 0});
  ASSERT_TRUE(drive::tapText("提现")) << drive::lastError();
  drive::advance(1);
  auto withdraw = drive::top<haldren::WithdrawViewController>();
  ASSERT_TRUE(withdraw);
  ASSERT_TRUE(drive::tapRow(withdraw->tableView(), {0, 0})) << drive::listError();
  drive::advance(1);
  auto picker = drive::top<haldren::ChooseViewController>();
  ASSERT_TRUE(picker);
  ASSERT_TRUE(waitFor([&] { return picker->bankCardDatas().size() == 2; }, 10));
  drive::settle();
  ASSERT_TRUE(drive::tapRow(picker->tableView(), {0, 1})) << drive::listError();
  drive::advance(1);
  ASSERT_EQ(withdraw->model()->accountText(), "6217000123456789019");
  ASSERT_TRUE(drive::type(withdraw->textField(), "100"));
  ASSERT_TRUE(drive::tap(withdraw->sureButton()));
  ASSERT_TRUE(withdraw->payView());
  ASSERT_TRUE(drive::type(withdraw->payView()->field(), "123456"));
  ASSERT_TRUE(waitFor([] { return drive::isShown("提现成功"); }, 10)) << screenText();
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  drive::advance(1);
  // Back on the Mine tab, the balance has fallen.
  ASSERT_TRUE(waitFor([&] { return mine->mineTableView()->currentAssetsText() == "83200.00"; }, 10))
      << screenText();
}

// The figures behind the current assets: account funds, the balance screen
// and the recharge screen it opens all show the ledger's balance.
TEST_F(FundsRoadTest, AccountFundsBalanceAndRechargeShowTheBalance) {
  auto mine = showMineTabOf("13800000001", "abc123");
  ASSERT_TRUE(mine);
  // The screens behind the figures show the record the tab's own request
  // brought.
  ASSERT_TRUE(waitFor([&] { return mine->mineTableView()->currentAssetsText() == "83300.00"; }));
  ASSERT_TRUE(drive::tapText("现有资产（元）")) << drive::lastError();
  drive::advance(1);
  ASSERT_TRUE(drive::top<haldren::AccountFundController>()) << screenText();
  for (const char* figure : {"52300.00", "30000.00", "1000.00", "0.00"}) {
    EXPECT_TRUE(drive::isShown(figure)) << figure << screenText();
  }
  ASSERT_TRUE(drive::tapText("可用余额：")) << drive::lastError();
  drive::advance(1);
  ASSERT_TRUE(drive::top<haldren::BalanceViewController>()) << screenText();
  EXPECT_TRUE(drive::isShown("52300.00元"));
  ASSERT_TRUE(drive::tapText("充值")) << drive::lastError();
  drive::advance(1);
  ASSERT_TRUE(drive::top<haldren::RechargeViewController>()) << screenText();
  EXPECT_TRUE(drive::isShown("52300.00元")) << screenText();
}

// Unbinding the member's only card: the sandbox forgets it and the list
// shows none.
TEST_F(FundsRoadTest, UnbindingTheOnlyCardEmptiesTheList) {
  auto mine = showMineTabOf("13800000001", "abc123");
  ASSERT_TRUE(mine);
  auto list = openCardList(*mine);
  ASSERT_TRUE(list);
  drive::settle();
  ASSERT_TRUE(drive::tapText("****** ********* 3446")) << drive::lastError() << screenText();
  ASSERT_TRUE(drive::isShown("解除绑定"));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  ASSERT_TRUE(waitFor([&] { return list->bankCardDatas().empty(); }, 10)) << screenText();

  sys::Value who = {{"token", sys::UserDefaults::standard().stringForKey("token").value_or("")},
                    {"userId", 10001}};
  auto cards = process.command("bankCardList", 6303, who);
  ASSERT_TRUE(cards.answer) << cards.body;
  EXPECT_EQ(sandboxtest::codeOf(cards), 0);
  EXPECT_EQ(cards.answer->size(), 1u) << "no card left";
}

// The repayment plan from the Mine tab: the running holdings by the date
// their principal comes back, the settled one under "已回款".
TEST_F(FundsRoadTest, RepaymentPlanListsRunningAndSettledHoldings) {
  auto mine = showMineTabOf("13800000001", "abc123");
  ASSERT_TRUE(mine);
  ASSERT_TRUE(drive::tapText("还本计划")) << drive::lastError();
  drive::advance(1);
  auto plan = drive::top<haldren::DebtPlanController>();
  ASSERT_TRUE(plan) << screenText();
  auto names = [](const haldren::DebtTableView& table) {
    std::vector<std::string> out;
    for (const auto& key : table.keyArray()) {
      for (const auto& row : table.dictionary().at(key)) {
        out.push_back(sys::describe(row->projectName()));
      }
    }
    return out;
  };
  ASSERT_TRUE(waitFor([&] { return plan->unPaidTable()->keyArray().size() == 2; }, 10))
      << screenText();
  EXPECT_EQ(names(*plan->unPaidTable()),
            (std::vector<std::string>{"Dalmero 乐享五号", "Corvix 稳盈四号"}))
      << "2005 ends before 2004";
  drive::settle();
  EXPECT_TRUE(drive::isShown("20000元"));
  ASSERT_TRUE(drive::tap(plan->paidButton()));
  ASSERT_TRUE(waitFor([&] { return plan->paidTable()->keyArray().size() == 1; }, 10));
  EXPECT_EQ(names(*plan->paidTable()), std::vector<std::string>{"Pellion 合作七号"});
}

}  // namespace
