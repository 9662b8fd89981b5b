// The road of a transfer through the sandbox: my investments from a push of
// type 5, a running holding, its page ("可转让"), the transfer with the
// payment password, and the holding listed "转让中" afterwards.
#include <gtest/gtest.h>

#include "SandboxClientFixture.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/store/Database.h"
#include "projects/DetailViewController.h"
#include "projects/InvestmentViewController.h"
#include "projects/MyInvestmentViewController.h"
#include "projects/MyProjectViewController.h"
#include "projects/PaySuccessViewController.h"
#include "projects/PaymentViewController.h"
#include "projects/TransferViewController.h"
#include "shell/start/MainViewController.h"
#include "shell/widgets/PayPasswordView.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

using haldren::MyInvestmentViewController;
using haldren::MyProjectViewController;
using haldren::TransferViewController;
namespace drive = ui::testing;

class TransferRoadTest : public sandboxtest::SandboxClientFixture {
 protected:
  // My investments from a push of type 5, then the page of the holding in
  // `projectId` (running); null when it did not open.
  std::shared_ptr<MyProjectViewController> openRunningHolding(long long projectId) {
    sys::RunLoop::main().turn([&] { app()->sendNotification({{"type", 5}}); });
    drain();
    auto screen = std::dynamic_pointer_cast<MyInvestmentViewController>(topScreen());
    if (!screen) return nullptr;
    auto running = screen->pages()[0];
    long row = -1;
    if (!waitFor([&] {
          for (std::size_t i = 0; i < running->data().size(); ++i) {
            if (running->data()[i]->projectId() == projectId) row = static_cast<long>(i);
          }
          return row >= 0;
        })) {
      return nullptr;
    }
    if (!drive::tapRow(running->tableView(), {0, row})) return nullptr;
    return std::dynamic_pointer_cast<MyProjectViewController>(topScreen());
  }

  // Offers `shares` of the open holding page's holding at `rate` percent,
  // with the payment password, as the member does; true on "转让申请提交成功".
  bool offer(const std::shared_ptr<MyProjectViewController>& page, const std::string& shares,
             const std::string& rate, const std::string& password) {
    if (!waitFor([&] { return page->isCanTransfer(); }) || !drive::tap(page->transferButton())) {
      return false;
    }
    auto transfer = std::dynamic_pointer_cast<TransferViewController>(topScreen());
    if (!transfer || !drive::type(transfer->textField1(), shares) ||
        !drive::type(transfer->textField2(), rate) || !drive::tap(transfer->checkmark()) ||
        !drive::tap(transfer->transferBtn()) || !drive::topAlert()) {
      return false;
    }
    drive::topAlert()->textFieldAtIndex(0)->setText(password);
    if (!drive::tapAlertButton("确认")) return false;
    if (!waitFor([] { return drive::topAlert() != nullptr; }, 10)) return false;
    if (drive::topAlert()->title() != "转让申请提交成功") return false;
    return drive::tapAlertButton("确认");
  }

  // A fresh session of a member, stored as a login stores it.
  void logInAs(const std::string& mobile, const std::string& password) {
    auto login = sandbox.command(
        "login", 6001, sandboxtest::loginParameters(mobile, sandboxtest::upperMd5(password)));
    ASSERT_TRUE(login.answer);
    const sys::Value& session = (*login.answer)[1];
    logIn(session["token"], session["userId"], mobile);
    sys::UserDefaults::standard().setObject("isCheck", session["isCheck"]);
  }

  sys::Value fundsOf(const std::string& mobile, const std::string& password) {
    auto login = sandbox.login(mobile, password);
    if (!login) return {};
    auto funds =
        sandbox.command("accountFund", 6322, {{"token", login->first}, {"userId", login->second}});
    return funds.answer && funds.answer->size() > 1 ? (*funds.answer)[1] : sys::Value();
  }
};

TEST_F(TransferRoadTest, RunningHoldingIsOfferedForTransferAndListedInTransfer) {
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  auto page = openRunningHolding(2004);
  ASSERT_TRUE(page) << screenText();
  ASSERT_TRUE(waitFor([&] { return page->isCanTransfer(); })) << screenText();
  EXPECT_TRUE(drive::isShown("可转让"));
  ASSERT_TRUE(drive::tap(page->transferButton()));
  auto transfer = std::dynamic_pointer_cast<TransferViewController>(topScreen());
  ASSERT_TRUE(transfer);
  EXPECT_EQ(transfer->rateCapText(), "12");
  ASSERT_TRUE(drive::tapBack()) << drive::lastError();
  ASSERT_TRUE(offer(page, "300", "12", "123456")) << screenText();
  EXPECT_EQ(drive::navigationStack().size(), 1u);

  // Opened again, the holding is among those in transfer.
  page.reset();
  transfer.reset();
  sys::RunLoop::main().turn([&] { app()->sendNotification({{"type", 5}}); });
  drain();
  auto screen = std::dynamic_pointer_cast<MyInvestmentViewController>(topScreen());
  ASSERT_TRUE(screen);
  auto inTransfer = screen->pages()[2];
  ASSERT_TRUE(waitFor([&] {
    for (const auto& holding : inTransfer->data()) {
      if (holding->projectId() == 2004) return true;
    }
    return false;
  })) << screenText();
}

}  // namespace

namespace {

// A transfer from offer to sale, through the screens of both members: the
// holder offers 300 of his 20 000, another member buys them, and the shares
// and the money move, less the 0.2 % fee the transfer screen announces.
TEST_F(TransferRoadTest, AnOfferIsBoughtAndTheSharesAndTheMoneyMove) {
  // The buyer 15800000003's real name is approved at his login.
  sandbox.stop();
  const auto clientConfig = sandbox.folder() / "client.json";
  ASSERT_TRUE(sandbox.start({"--client-config", clientConfig.string(), "--approve-real-names"}));
  applySettings(sys::Settings::load(clientConfig));
  logInAs("13800000001", "abc123");
  // The client's calendar on the sandbox's day, as its store tells it.
  sys::CalendarClock::setNow(static_cast<double>(sandbox.seededAt()));
  const long long heldBefore = sandbox.moneyHeldCents();

  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  auto page = openRunningHolding(2004);
  ASSERT_TRUE(page) << screenText();
  ASSERT_TRUE(offer(page, "300", "12", "123456")) << screenText();
  page.reset();

  // The buyer opens the transfer project from the square and pays for 300.
  logInAs("15800000003", "haldren88");
  auto square = sandbox.command("grandProjectList", 6109, {{"page", 1}, {"size", 10}});
  ASSERT_TRUE(square.answer);
  long long projectId = 0;
  std::string raiseBegan;
  for (std::size_t i = 2; i < square.answer->size(); ++i) {
    if ((*square.answer)[i]["projectName"] == "Corvix 稳盈四号的转让") {
      projectId = (*square.answer)[i]["projectId"];
      raiseBegan = (*square.answer)[i].value("raiseBeginTime", std::string());
    }
  }
  ASSERT_NE(projectId, 0);
  ASSERT_TRUE(waitFor([] { return sys::UserDefaults::standard().contains("controlLine"); }, 10));
  // The transfer's raise opened when it was offered: the client's calendar
  // reads a second after that, by the sandbox's clock.
  sys::DateFormatter sandboxTime("yyyy-MM-dd HH:mm:ss");
  sandboxTime.setTimeZone(sandbox.settings().timeZone);
  const auto opened = sandboxTime.dateFromString(raiseBegan);
  ASSERT_TRUE(opened) << raiseBegan;
  sys::CalendarClock::setNow(*opened + 1);
  sys::RunLoop::main().turn([&] {
    auto detail = std::make_shared<haldren::DetailViewController>();
    detail->setProjectId(projectId);
    detail->setProjectType("2");
    showingNavigation()->pushViewController(detail, false);
  });
  auto detail = std::dynamic_pointer_cast<haldren::DetailViewController>(topScreen());
  ASSERT_TRUE(detail);
  ASSERT_TRUE(waitFor([&] { return detail->baseModel() != nullptr; }, 10));
  drive::settle();
  ASSERT_TRUE(drive::tapText("立即投资")) << drive::lastError() << screenText();
  auto bid = std::dynamic_pointer_cast<haldren::InvestmentViewController>(topScreen());
  ASSERT_TRUE(bid) << screenText();
  ASSERT_TRUE(drive::type(bid->textField(), "300"));
  ASSERT_TRUE(drive::tap(bid->bidButton())) << drive::lastError();
  auto payment = std::dynamic_pointer_cast<haldren::PaymentViewController>(topScreen());
  ASSERT_TRUE(payment) << screenText();
  ASSERT_TRUE(waitFor([&] { return payment->mineModel() != nullptr; }, 10));
  drive::settle();
  ASSERT_TRUE(drive::tapText("立即付款")) << drive::lastError();
  ASSERT_TRUE(drive::typeInto("6位支付密码", "888888"));
  ASSERT_TRUE(waitFor(
      [&] {
        return std::dynamic_pointer_cast<haldren::PaySuccessViewController>(topScreen()) != nullptr;
      },
      10))
      << screenText();

  // The seller holds 19 700 and was paid 300 less the fee of 0.60; the buyer
  // paid 300 and holds them; over all members only the fee is gone.
  EXPECT_EQ(fundsOf("13800000001", "abc123")["ownAmount"], "52599.40");
  EXPECT_EQ(fundsOf("15800000003", "haldren88")["ownAmount"], "19700.00");
  EXPECT_EQ(sandbox.moneyHeldCents(), heldBefore - 60);
  store::Database db(sandbox.folder() / "sandbox.db");
  auto held = [&](long long userId, long long project) {
    auto row = db.query("SELECT investCents FROM holdings WHERE userId = ? AND projectId = ?",
                        {static_cast<std::int64_t>(userId), static_cast<std::int64_t>(project)});
    return row.step() ? row.integer(0) : 0;
  };
  EXPECT_EQ(held(10001, 2004), 1970000);
  EXPECT_EQ(held(10003, projectId), 30000);
}

}  // namespace
