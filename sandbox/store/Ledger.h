#pragma once
// The members' money in the sandbox: the account figures (accountFunds, JSON
// texts such as "52300.00") and the fund-flow rows every movement writes.
// Amounts are integer cents throughout; texts are written with two decimals.
//
//   fundFlows(flowId PRIMARY KEY, userId, orderType, amountCents, orderTime,
//             projectId, projectType, record)
//       one row per movement, newest last; `record` is the whole row as the
//       fundFlow answer carries it (orderType, orderTime, amount, projectType,
//       projectId, and what the writer adds)
//
// Every command that moves money goes through here, so the balance, the
// figures and the flow rows never disagree.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "store/SandboxStore.h"

namespace sandbox::ledger {

// Exact cents of a money text or number ("12.5", "12.50", 3, "-1.05");
// absent for anything else (letters, more than two decimals, empty).
std::optional<std::int64_t> cents(const sys::Value& amount);
std::optional<std::int64_t> cents(const std::string& amount);
// "1234.50", "-0.05".
std::string text(std::int64_t cents);

// A figure of the member's account record (`ownAmount`, `frozenAmount`,
// `totalInvest`, ...) in cents; 0 when absent.
std::int64_t figure(SandboxStore& store, std::int64_t userId, const std::string& name);
// Adds `deltaCents` to a figure (the record is created when absent).
void addToFigure(SandboxStore& store, std::int64_t userId, const std::string& name,
                 std::int64_t deltaCents);
inline std::int64_t balance(SandboxStore& store, std::int64_t userId) {
  return figure(store, userId, "ownAmount");
}

struct Movement {
  std::int64_t userId = 0;
  int orderType = 0;              // 1 recharge, 2 withdrawal, 4 interest, 9 investment, ...
  std::int64_t amountCents = 0;   // the row's amount, as a positive figure
  std::int64_t balanceDelta = 0;  // what the balance (`ownAmount`) changes by
  std::int64_t projectId = 0;
  std::string projectType = "0";
  sys::Value extra = sys::Value::object();  // more fields for the row
  std::optional<std::string> orderTime;     // default: now, "yyyy-MM-dd HH:mm:ss"
};

// Applies a movement: changes the balance by `balanceDelta` and writes its
// fund-flow row. False (and nothing changed) when the balance would go
// below zero. Run inside the command's transaction.
bool post(SandboxStore& store, const Movement& movement);

// The sandbox's local time as "yyyy-MM-dd HH:mm:ss", `offsetSeconds` from now.
std::string timeText(std::int64_t offsetSeconds = 0);

}  // namespace sandbox::ledger
