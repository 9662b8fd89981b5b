// The road of a transfer through the sandbox: my investments from a push of
// type 5, a running holding, its page ("可转让"), the transfer with the
// payment password, and the holding listed "转让中" afterwards.
#include <gtest/gtest.h>

#include "SandboxClientFixture.h"
#include "projects/MyInvestmentViewController.h"
#include "projects/MyProjectViewController.h"
#include "projects/TransferViewController.h"
#include "shell/MainViewController.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

using haldren::MyInvestmentViewController;
using haldren::MyProjectViewController;
using haldren::TransferViewController;
namespace drive = ui::testing;

class TransferRoadTest : public sandboxtest::SandboxClientFixture {};

TEST_F(TransferRoadTest, RunningHoldingIsOfferedForTransferAndListedInTransfer) {
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  sys::RunLoop::main().turn([&] { app()->sendNotification({{"type", 5}}); });
  drain();
  auto screen = std::dynamic_pointer_cast<MyInvestmentViewController>(topScreen());
  ASSERT_TRUE(screen) << screenText();
  auto running = screen->pages()[0];
  long row = -1;
  ASSERT_TRUE(waitFor([&] {
    for (std::size_t i = 0; i < running->data().size(); ++i) {
      if (running->data()[i]->projectId() == 2004) row = static_cast<long>(i);
    }
    return row >= 0;
  }));
  ASSERT_TRUE(drive::tapRow(running->tableView(), {0, row})) << drive::listError();
  auto page = std::dynamic_pointer_cast<MyProjectViewController>(topScreen());
  ASSERT_TRUE(page);
  ASSERT_TRUE(waitFor([&] { return page->isCanTransfer(); })) << screenText();
  EXPECT_TRUE(drive::isShown("可转让"));
  ASSERT_TRUE(drive::tap(page->transferButton()));
  auto transfer = std::dynamic_pointer_cast<TransferViewController>(topScreen());
  ASSERT_TRUE(transfer);
  EXPECT_EQ(transfer->rateCapText(), "12");

  ASSERT_TRUE(drive::type(transfer->textField1(), "300"));
  ASSERT_TRUE(drive::type(transfer->textField2(), "12"));
  ASSERT_TRUE(drive::tap(transfer->checkmark()));
  ASSERT_TRUE(drive::tap(transfer->transferBtn())) << drive::lastError();
  ASSERT_TRUE(drive::topAlert());
  ASSERT_EQ(drive::topAlert()->title(), "请输入支付密码");
  drive::topAlert()->textFieldAtIndex(0)->setText("123456");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  ASSERT_TRUE(waitFor([] { return drive::topAlert() != nullptr; }, 10));
  EXPECT_EQ(drive::topAlert()->title(), "转让申请提交成功");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  EXPECT_EQ(drive::navigationStack().size(), 1u);

  // Opened again, the holding is among those in transfer.
  screen.reset();
  running.reset();
  page.reset();
  transfer.reset();
  sys::RunLoop::main().turn([&] { app()->sendNotification({{"type", 5}}); });
  drain();
  screen = std::dynamic_pointer_cast<MyInvestmentViewController>(topScreen());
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
