// The sandbox's ledger: figures and fund-flow rows move together or not at all.
#include <gtest/gtest.h>

#include <stdexcept>

#include "SandboxProcess.h"
#include "store/Ledger.h"
#include "store/SandboxStore.h"

namespace {

using sandboxtest::SandboxProcess;

std::int64_t flowRows(sandbox::SandboxStore& store, std::int64_t userId) {
  auto query = store.database().query("SELECT COUNT(*) FROM fundFlows WHERE userId = ?", {userId});
  return query.step() ? query.integer(0) : -1;
}

TEST(LedgerTest, AMovementWhoseRowCannotBeWrittenChangesNothing) {
  SandboxProcess folder;  // a scratch folder
  sandbox::SandboxStore store(folder.folder() / "store.db",
                              sandboxtest::sourceDir() / "sandbox" / "seed.json", true);
  const std::int64_t member = 10001;
  const std::int64_t before = sandbox::ledger::balance(store, member);
  const std::int64_t rows = flowRows(store, member);

  sandbox::ledger::Movement movement;
  movement.userId = member;
  movement.orderType = 1;
  movement.amountCents = 500;
  movement.balanceDelta = 500;
  movement.extra["bankName"] = std::string("\xff\xfe");  // not UTF-8: no JSON text
  EXPECT_THROW(sandbox::ledger::post(store, movement), std::runtime_error);
  EXPECT_EQ(sandbox::ledger::balance(store, member), before);
  EXPECT_EQ(flowRows(store, member), rows);

  movement.extra["bankName"] = "招商银行";
  ASSERT_TRUE(sandbox::ledger::post(store, movement));
  EXPECT_EQ(sandbox::ledger::balance(store, member), before + 500);
  EXPECT_EQ(flowRows(store, member), rows + 1);
}

}  // namespace
