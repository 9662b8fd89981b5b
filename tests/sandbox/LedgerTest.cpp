// The sandbox's ledger: figures and fund-flow rows move together or not at
// all, the balance never goes below zero, and amounts are read to the cent.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "SandboxProcess.h"
#include "store/Ledger.h"
#include "store/SandboxStore.h"

namespace {

using sandboxtest::SandboxProcess;

std::int64_t flowRows(sandbox::SandboxStore& store, std::int64_t userId) {
  auto query = store.database().query("SELECT COUNT(*) FROM fundFlows WHERE userId = ?", {userId});
  return query.step() ? query.integer(0) : -1;
}

// A store of the seed's members in a scratch folder.
class SeededLedger {
 public:
  sandbox::SandboxStore& store() { return store_; }

 private:
  SandboxProcess folder_;
  sandbox::SandboxStore store_{folder_.folder() / "store.db",
                               sandboxtest::sourceDir() / "sandbox" / "seed.json", true};
};

TEST(LedgerTest, AMovementWhoseRowCannotBeWrittenChangesNothing) {
  SeededLedger ledger;
  sandbox::SandboxStore& store = ledger.store();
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

// A withdrawal or an investment of the whole balance leaves it at zero; a
// cent more is refused and moves nothing.
TEST(LedgerTest, TheWholeBalanceMayGoButNotACentMore) {
  SeededLedger ledger;
  sandbox::SandboxStore& store = ledger.store();
  const std::int64_t member = 10001;
  const std::int64_t balance = sandbox::ledger::balance(store, member);
  ASSERT_GT(balance, 0);
  const std::int64_t rows = flowRows(store, member);

  sandbox::ledger::Movement tooMuch;
  tooMuch.userId = member;
  tooMuch.orderType = 2;
  tooMuch.amountCents = balance + 1;
  tooMuch.balanceDelta = -(balance + 1);
  EXPECT_FALSE(sandbox::ledger::post(store, tooMuch));
  EXPECT_EQ(sandbox::ledger::balance(store, member), balance);
  EXPECT_EQ(flowRows(store, member), rows);

  sandbox::ledger::Movement all = tooMuch;
  all.amountCents = balance;
  all.balanceDelta = -balance;
  EXPECT_TRUE(sandbox::ledger::post(store, all));
  EXPECT_EQ(sandbox::ledger::balance(store, member), 0);
  EXPECT_EQ(flowRows(store, member), rows + 1);
}

// An amount is read to the cent: one decimal is tenths ("12.5" is 12.50,
// never 12.05), more than two are refused.
TEST(LedgerTest, AnAmountWithOneDecimalIsTenths) {
  struct Case {
    sys::Value amount;
    std::optional<std::int64_t> cents;
  };
  const Case cases[] = {
      {"12.5", 1250},  {"0.5", 50},  {".5", 50},    {"-1.5", -150}, {"12.50", 1250},
      {"12.05", 1205}, {"12", 1200}, {"12.", 1200}, {"12.345", {}}, {"12.5a", {}},
      {"", {}},        {".", {}},    {12.5, 1250},  {3, 300},       {sys::Value(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount.dump());
    EXPECT_EQ(sandbox::ledger::cents(c.amount), c.cents);
  }
}

}  // namespace
