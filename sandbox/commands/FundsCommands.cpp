// Commands of the member's money: the account figures, the fund flow, bank
// cards and withdrawal.
// Amounts come from the ledger (integer cents); rows are the ledger's
// fund-flow rows, so what investments and withdrawals write shows here.
#include <cctype>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bounds.h"
#include "commands/CommandRegistry.h"
#include "platform/foundation/JsonText.h"
#include "shared/command/ReturnCodes.h"
#include "shared/rules/CardRules.h"
#include "store/AccountStore.h"
#include "store/Ledger.h"

namespace sandbox {
namespace {

// The figures every accountFund answer carries, in this order.
const char* const kFigures[] = {
    "ownAmount",
    "frozenAmount",
    "totalInvest",
    "loanAmount",
    "historyParticipateFinancingProfit",
    "historyParticipateCoopProfit",
    "historyParticipateLoanProfit",
    "historyInitFinancingProfit",
    "historyInitCoopProfit",
    "historyInitLoanProfit",
};

// "yyyy-MM-dd HH:mm:ss" with plausible fields; texts of this form order as
// the times they name.
bool isTimeText(const std::string& text) {
  static const char pattern[] = "dddd-dd-dd dd:dd:dd";
  if (text.size() != sizeof pattern - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
  }
  auto number = [&text](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  return number(5) >= 1 && number(5) <= 12 && number(8) >= 1 && number(8) <= 31 &&
         number(11) <= 23 && number(14) <= 59 && number(17) <= 59;
}

// A whole number sent as a JSON number or as a text of digits.
std::optional<std::int64_t> wholeNumber(const sys::Value* value) {
  if (!value) return std::nullopt;
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    if (text.size() > 12 || !sys::isDigits(text)) return std::nullopt;
    return std::stoll(text);
  }
  return std::nullopt;
}

// A movement's state as its fund-flow row carries it (`sts`, the platform's
// character codes): a withdrawal is paid out the day after it was asked for,
// so until the day it was made ends it is in progress ('2', 50); every other
// movement, and a withdrawal of an earlier day, is done ('1', 49).
constexpr int kFlowDone = 49;
constexpr int kFlowInProgress = 50;

int flowState(const sys::Value& row) {
  const sys::Value* type = sys::find(row, "orderType");
  const sys::Value* time = sys::find(row, "orderTime");
  if (!type || !time || !time->is_string() || wholeNumber(type) != 2) return kFlowDone;
  const std::string today = ledger::timeText().substr(0, 10) + " 00:00:00";
  return time->get<std::string>() >= today ? kFlowInProgress : kFlowDone;
}

// secondDic: token, userId. Element 1: the member's ten fund figures as
// two-decimal texts (0.00 for a member without any), and whatever else the
// record holds.
sys::Value accountFund(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  sys::Value record = sys::Value::object();
  for (const char* name : kFigures) {
    record[name] = ledger::text(ledger::figure(request.store, *member, name));
  }
  if (auto stored = request.store.accountFund(*member); stored && stored->is_object()) {
    for (const auto& [key, value] : stored->items()) {
      if (!record.contains(key)) record[key] = value;
    }
  }
  return answer(0, std::move(record));
}

// secondDic: page (from 1), size (1 to 1000), token, userId, orderType ("0"
// or empty: every kind; otherwise one kind 1 to 13), fromTime and toTime
// ("yyyy-MM-dd HH:mm:ss", both ends included), projectId (0: every project),
// projectType ("0": every product line). Element 1 {"number": rows in this
// page, "totalNumber": rows of the whole query}; the page's rows follow,
// newest first, each with its state `sts` (flowState).
sys::Value fundFlow(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const sys::Value& in = request.secondDic;

  auto page = wholeNumber(sys::find(in, "page"));
  auto size = wholeNumber(sys::find(in, "size"));
  if (!page || *page < 1 || !size || *size < 1 || *size > bounds::kMostFlowPageSize) {
    return answer(returncode::kBadParameter);
  }
  std::int64_t orderType = 0;
  if (const sys::Value* type = sys::find(in, "orderType");
      type && !(type->is_string() && type->get_ref<const std::string&>().empty())) {
    auto code = wholeNumber(type);
    if (!code || *code < 0 || *code > 13) return answer(returncode::kBadParameter);
    orderType = *code;
  }
  std::string from = "0000-00-00 00:00:00";
  std::string to = "9999-99-99 99:99:99";
  for (auto [key, bound] : {std::pair{"fromTime", &from}, std::pair{"toTime", &to}}) {
    const sys::Value* value = sys::find(in, key);
    if (!value) continue;
    if (!value->is_string() || !isTimeText(value->get<std::string>())) {
      return answer(returncode::kBadParameter);
    }
    *bound = value->get<std::string>();
  }
  std::int64_t projectId = 0;
  if (const sys::Value* value = sys::find(in, "projectId")) {
    auto id = wholeNumber(value);
    if (!id) return answer(returncode::kBadParameter);
    projectId = *id;
  }
  std::string projectType = "0";
  if (const sys::Value* value = sys::find(in, "projectType")) {
    auto type = wholeNumber(value);
    if (!type) return answer(returncode::kBadParameter);
    projectType = std::to_string(*type);
  }
  if (*page > (std::int64_t{1} << 40) / *size) return answer(returncode::kBadParameter);

  static const char kWhere[] =
      " FROM fundFlows WHERE userId = ? AND (? = 0 OR orderType = ?) AND orderTime >= ? "
      "AND orderTime <= ? AND (? = 0 OR projectId = ?) AND (? = '0' OR projectType = ?)";
  const std::vector<SqlValue> filter = {*member,   orderType, orderType,   from,       to,
                                        projectId, projectId, projectType, projectType};
  Database& db = request.store.database();
  auto count = db.query(std::string("SELECT COUNT(*)") + kWhere, filter);
  const std::int64_t total = count.step() ? count.integer(0) : 0;

  std::vector<SqlValue> paged = filter;
  paged.emplace_back(*size);
  paged.emplace_back((*page - 1) * *size);
  sys::Value rows = sys::Value::array();
  for (auto statement = db.query(std::string("SELECT record") + kWhere +
                                     " ORDER BY orderTime DESC, flowId DESC LIMIT ? OFFSET ?",
                                 paged);
       statement.step();) {
    auto row = sys::JsonText::read(statement.text(0));
    if (!row || !row->is_object()) continue;
    (*row)["sts"] = std::to_string(flowState(*row));
    rows.push_back(std::move(*row));
  }

  sys::Value counts = sys::Value::object();
  counts["number"] = rows.size();
  counts["totalNumber"] = total;
  sys::Value result = answer(0, std::move(counts));
  for (auto& row : rows) result.push_back(std::move(row));
  return result;
}

// The seed's history: "fundFlows": {"members": [{"userId", "rows": [{
// orderType, amount, daysAgo, time "HH:mm:ss", projectId, projectType}]}]}.
// Each row's date is `daysAgo` calendar days before the store's creation
// (the moment the store keeps, so that the dates and what reads them later
// take their day from one reading of the clock); a row of today is never
// later than that moment. The rows only record history: the seed's figures
// already include them.
void seedFundFlows(SandboxStore& store, const sys::Value& seed) {
  const sys::Value* flows = sys::find(seed, "fundFlows");
  if (!flows) return;
  const sys::Value* members = sys::find(*flows, "members");
  if (!members || !members->is_array()) {
    throw std::runtime_error("seed file: \"fundFlows\" needs the array \"members\"");
  }
  const std::time_t created = static_cast<std::time_t>(store.createdAt());
  std::tm today{};
  localtime_r(&created, &today);
  char nowClock[16];
  std::strftime(nowClock, sizeof nowClock, "%H:%M:%S", &today);

  for (const auto& member : *members) {
    const std::int64_t userId = sys::integerValue(member.value("userId", sys::Value()));
    if (!store.memberExists(userId)) {
      throw std::runtime_error("seed file: fund flows of the unknown member " +
                               std::to_string(userId));
    }
    const sys::Value* rows = sys::find(member, "rows");
    if (!rows || !rows->is_array()) continue;
    for (const auto& row : *rows) {
      const std::string where = "seed file: a fund-flow row of " + std::to_string(userId);
      auto amount = ledger::cents(row.value("amount", sys::Value()));
      const std::int64_t daysAgo = row.value("daysAgo", std::int64_t{-1});
      std::string clock = row.value("time", std::string());
      if (!amount || *amount < 0 || daysAgo < 0 || !isTimeText("2000-01-01 " + clock)) {
        throw std::runtime_error(where + " needs amount, daysAgo and time");
      }
      std::tm day = today;
      day.tm_mday -= static_cast<int>(daysAgo);
      day.tm_hour = 12;  // safe from daylight-saving edges while normalising
      day.tm_isdst = -1;
      std::mktime(&day);
      if (daysAgo == 0 && clock > nowClock) clock = nowClock;
      char date[16];
      std::strftime(date, sizeof date, "%Y-%m-%d", &day);

      ledger::Movement movement;
      movement.userId = userId;
      movement.orderType = row.value("orderType", 0);
      movement.amountCents = *amount;
      movement.balanceDelta = 0;
      movement.projectId = row.value("projectId", std::int64_t{0});
      movement.projectType = row.value("projectType", std::string("0"));
      movement.orderTime = std::string(date) + " " + clock;
      ledger::post(store, movement);
    }
  }
}

// --- bank cards and withdrawal ---------------------------------------------

// The banks a card can belong to, by code.
bool isBankCode(const std::string& code) {
  for (const char* known : {"cmb", "ccb", "abc", "icbc", "bcc", "CB"}) {
    if (code == known) return true;
  }
  return false;
}

void createCardTables(Database& db) {
  db.exec(R"sql(
    CREATE TABLE bankCards (
      cardId INTEGER PRIMARY KEY AUTOINCREMENT,
      userId INTEGER NOT NULL REFERENCES members(userId) ON DELETE CASCADE,
      bankAccount TEXT NOT NULL UNIQUE,
      bankCode TEXT NOT NULL,
      owner TEXT NOT NULL,
      openAdress TEXT NOT NULL DEFAULT '',
      isDefault INTEGER NOT NULL DEFAULT 48
    );
  )sql");
}

void bindCard(SandboxStore& store, std::int64_t userId, const std::string& account,
              const std::string& code, const std::string& owner, const std::string& openAdress,
              std::int64_t isDefault) {
  store.database().run(
      "INSERT INTO bankCards (userId, bankAccount, bankCode, owner, openAdress, isDefault) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {userId, account, code, owner, openAdress, isDefault});
}

// secondDic: token, userId. One card per element from element 1 on, in the
// order they were bound; a member without cards gets element 0 alone.
sys::Value bankCardList(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  sys::Value result = answer(0);
  auto statement = request.store.database().query(
      "SELECT cardId, bankAccount, bankCode, owner, openAdress, isDefault FROM bankCards "
      "WHERE userId = ? ORDER BY cardId",
      {*member});
  while (statement.step()) {
    sys::Value card = sys::Value::object();
    card["bankAccount"] = statement.text(1);
    card["bankCode"] = statement.text(2);
    card["isDefault"] = std::string(1, static_cast<char>(statement.integer(5)));
    card["leaveInfo"] = "";
    card["openAdress"] = statement.text(4);
    card["owner"] = statement.text(3);
    card["sortNo"] = std::to_string(statement.integer(0));
    result.push_back(std::move(card));
  }
  return result;
}

// secondDic: owner, token, userId, bankCode, bankAccount, openAdress,
// reservation, isDefault. The holder is always the member's verified real
// name, whatever `owner` says; a member who is not verified binds nothing.
sys::Value bankCardBound(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  if (!account::isVerified(request.store, *member)) return answer(returncode::kNotVerified);
  const std::string code = text(request.secondDic, "bankCode");
  const std::string account = text(request.secondDic, "bankAccount");
  if (!isBankCode(code) || !haldren::rules::isCardNumber(account))
    return answer(returncode::kBadParameter);
  if (request.store.database()
          .query("SELECT 1 FROM bankCards WHERE bankAccount = ?", {account})
          .step()) {
    return answer(returncode::kCardExists);
  }
  auto record = request.store.memberRecord(*member);
  const std::string owner = record ? text(*record, "realName") : std::string();
  if (owner.empty()) return answer(returncode::kNotVerified);
  const sys::Value* isDefault = sys::find(request.secondDic, "isDefault");
  bindCard(request.store, *member, account, code, owner, text(request.secondDic, "openAdress"),
           isDefault && sys::intValue(*isDefault) == '1' ? '1' : '0');
  return answer(0);
}

// secondDic: token, userId, bankAccount. Only the member's own card.
sys::Value bankCardUnBound(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const int removed =
      request.store.database().run("DELETE FROM bankCards WHERE userId = ? AND bankAccount = ?",
                                   {*member, text(request.secondDic, "bankAccount")});
  return answer(removed > 0 ? 0 : returncode::kNoSuchCard);
}

// mobileRecharge 6316, the withdrawal: token, userId, bankCode, bankAccount,
// amount, drawPswd (MD5 hex). Verified member, a card bound to the member,
// the right payment password, an amount of at most two decimals above 0 and
// within the balance; the balance falls and a withdrawal row is written.
sys::Value withdraw(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  if (!account::isVerified(request.store, *member)) return answer(returncode::kNotVerified);
  const std::string account = text(request.secondDic, "bankAccount");
  if (!request.store.database()
           .query("SELECT 1 FROM bankCards WHERE userId = ? AND bankAccount = ? AND bankCode = ?",
                  {*member, account, text(request.secondDic, "bankCode")})
           .step()) {
    return answer(returncode::kNoSuchCard);
  }
  if (const int refusal =
          account::drawPasswordRefusal(request.store, *member, text(request.secondDic, "drawPswd"),
                                       returncode::kWrongPassword)) {
    return answer(refusal);
  }
  const std::string amountText = text(request.secondDic, "amount");
  auto amount = ledger::cents(amountText);
  if (amountText.empty() || amountText[0] == '-' || amountText[0] == '+' || !amount ||
      *amount <= 0) {
    return answer(returncode::kBadAmount);
  }
  Transaction transaction(request.store.database());
  ledger::Movement movement;
  movement.userId = *member;
  movement.orderType = 2;
  movement.amountCents = *amount;
  movement.balanceDelta = -*amount;
  movement.extra = {{"bankCode", text(request.secondDic, "bankCode")},
                    {"bankAccount", account.substr(account.size() >= 4 ? account.size() - 4 : 0)}};
  if (!ledger::post(request.store, movement)) return answer(returncode::kBalanceTooLow);
  transaction.commit();
  return answer(0);
}

// The seed's cards: "bankCards": [{"userId", "bankAccount", "bankCode",
// "openAdress"}]; the holder is the member's real name.
void seedFunds(SandboxStore& store, const sys::Value& seed) {
  seedFundFlows(store, seed);
  const sys::Value* cards = sys::find(seed, "bankCards");
  if (!cards) return;
  if (!cards->is_array()) throw std::runtime_error("seed file: \"bankCards\" must be an array");
  for (const auto& card : *cards) {
    const std::int64_t userId = sys::integerValue(card.value("userId", sys::Value()));
    const std::string account = text(card, "bankAccount");
    const std::string code = text(card, "bankCode");
    auto record = store.memberRecord(userId);
    if (!record || !haldren::rules::isCardNumber(account) || !isBankCode(code)) {
      throw std::runtime_error("seed file: a bank card needs a member, a valid number and a bank");
    }
    bindCard(store, userId, account, code, text(*record, "realName"), text(card, "openAdress"),
             '1');
  }
}

const StoreExtensionRegistration storeRegistration({"funds", 2, createCardTables, seedFunds});

const CommandRegistration bankCardListRegistration(haldren::Command::bankCardList, bankCardList);
const CommandRegistration bankCardBoundRegistration(haldren::Command::bankCardBound, bankCardBound);
const CommandRegistration bankCardUnBoundRegistration(haldren::Command::bankCardUnBound,
                                                      bankCardUnBound);
const CommandRegistration withdrawRegistration(haldren::Command::mobileRechargeWithdraw, withdraw);

const CommandRegistration accountFundRegistration(haldren::Command::accountFund, accountFund);
const CommandRegistration fundFlowRegistration(haldren::Command::fundFlow, fundFlow);

}  // namespace
}  // namespace sandbox
