// Commands of the member's money: the account figures and the fund flow.
// Amounts come from the ledger (integer cents); rows are the ledger's
// fund-flow rows, so what investments and withdrawals write shows here.
#include <cctype>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommandRegistry.h"
#include "Ledger.h"
#include "platform/foundation/JsonText.h"

namespace sandbox {
namespace {

constexpr int kSessionExpired = 1;
constexpr int kBadParameters = 16;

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

constexpr std::int64_t kMaxPageSize = 1000;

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
    if (text.empty() || text.size() > 12) return std::nullopt;
    for (char c : text) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return std::stoll(text);
  }
  return std::nullopt;
}

// secondDic: token, userId. Element 1: the member's ten fund figures as
// two-decimal texts (0.00 for a member without any), and whatever else the
// record holds.
sys::Value accountFund(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(kSessionExpired);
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
// newest first.
sys::Value fundFlow(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(kSessionExpired);
  const sys::Value& in = request.secondDic;

  auto page = wholeNumber(sys::find(in, "page"));
  auto size = wholeNumber(sys::find(in, "size"));
  if (!page || *page < 1 || !size || *size < 1 || *size > kMaxPageSize) {
    return answer(kBadParameters);
  }
  std::int64_t orderType = 0;
  if (const sys::Value* type = sys::find(in, "orderType");
      type && !(type->is_string() && type->get_ref<const std::string&>().empty())) {
    auto code = wholeNumber(type);
    if (!code || *code < 0 || *code > 13) return answer(kBadParameters);
    orderType = *code;
  }
  std::string from = "0000-00-00 00:00:00";
  std::string to = "9999-99-99 99:99:99";
  for (auto [key, bound] : {std::pair{"fromTime", &from}, std::pair{"toTime", &to}}) {
    const sys::Value* value = sys::find(in, key);
    if (!value) continue;
    if (!value->is_string() || !isTimeText(value->get<std::string>())) {
      return answer(kBadParameters);
    }
    *bound = value->get<std::string>();
  }
  std::int64_t projectId = 0;
  if (const sys::Value* value = sys::find(in, "projectId")) {
    auto id = wholeNumber(value);
    if (!id) return answer(kBadParameters);
    projectId = *id;
  }
  std::string projectType = "0";
  if (const sys::Value* value = sys::find(in, "projectType")) {
    auto type = wholeNumber(value);
    if (!type) return answer(kBadParameters);
    projectType = std::to_string(*type);
  }
  if (*page > (std::int64_t{1} << 40) / *size) return answer(kBadParameters);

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
    if (row) rows.push_back(std::move(*row));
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
// Each row's date is `daysAgo` calendar days before the store's creation; a
// row of today is never later than that moment. The rows only record
// history: the seed's figures already include them.
void seedFundFlows(SandboxStore& store, const sys::Value& seed) {
  const sys::Value* flows = sys::find(seed, "fundFlows");
  if (!flows) return;
  const sys::Value* members = sys::find(*flows, "members");
  if (!members || !members->is_array()) {
    throw std::runtime_error("seed file: \"fundFlows\" needs the array \"members\"");
  }
  const std::time_t created = static_cast<std::time_t>(SandboxStore::now());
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

const StoreExtensionRegistration storeRegistration({"funds", 1, {}, seedFundFlows});

const CommandRegistration accountFundRegistration(haldren::Command::accountFund, accountFund);
const CommandRegistration fundFlowRegistration(haldren::Command::fundFlow, fundFlow);

}  // namespace
}  // namespace sandbox
