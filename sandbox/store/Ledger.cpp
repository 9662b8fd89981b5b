/*
 * Keeps each member's money as integer cents, parsed from texts and numbers by cents and written
 * back as two-decimal texts by text. A member's figures live together in one JSON record of
 * accountFunds: figure reads that record and addToFigure rewrites it whole. post checks the
 * balance, moves ownAmount through addToFigure, and then appends the fundFlows row.
 */
#include "store/Ledger.h"

#include <cctype>
#include <ctime>
#include <limits>

#include "platform/foundation/JsonText.h"

namespace sandbox::ledger {

namespace {

// The index on (userId, orderTime) serves a member's flows by time. Because orderTime is the
// fixed-width "yyyy-MM-dd HH:mm:ss" text, sorting it as text also sorts it by time.
const StoreExtensionRegistration ledgerTables({
    "ledger",
    1,
    [](Database& db) {
      db.exec(R"sql(
        CREATE TABLE fundFlows (
          flowId INTEGER PRIMARY KEY AUTOINCREMENT,
          userId INTEGER NOT NULL,
          orderType INTEGER NOT NULL,
          amountCents INTEGER NOT NULL,
          orderTime TEXT NOT NULL,
          projectId INTEGER NOT NULL DEFAULT 0,
          projectType TEXT NOT NULL DEFAULT '0',
          record TEXT NOT NULL
        );
        CREATE INDEX fundFlowsByMember ON fundFlows (userId, orderTime);
      )sql");
    },
    {},
});

// A member with no record, or with one that is not a JSON object, reads as an empty object. Every
// figure of it is then 0, and addToFigure starts it afresh.
sys::Value fundRecord(SandboxStore& store, std::int64_t userId) {
  auto record = store.accountFund(userId);
  return record && record->is_object() ? *record : sys::Value::object();
}

}  // namespace

// Reads an optional sign, then whole digits, then at most two decimals. '12.5' gives 1250, '-1.05'
// gives -105, '12.' gives 1200 and '.5' gives 50. '', '-' and '.' have no digits and are absent,
// as is '1.234'.
std::optional<std::int64_t> cents(const std::string& amount) {
  std::size_t i = 0;
  bool negative = false;
  if (i < amount.size() && (amount[i] == '-' || amount[i] == '+')) negative = amount[i++] == '-';
  std::int64_t whole = 0;
  std::size_t digits = 0;
  for (; i < amount.size() && std::isdigit(static_cast<unsigned char>(amount[i])); ++i, ++digits) {
    // A whole part is refused once it passes a thousandth of the int64 maximum before another
    // digit joins it.
    if (whole > std::numeric_limits<std::int64_t>::max() / 1000) return std::nullopt;
    whole = whole * 10 + (amount[i] - '0');
  }
  std::int64_t fraction = 0;
  std::size_t decimals = 0;
  if (i < amount.size() && amount[i] == '.') {
    for (++i; i < amount.size() && std::isdigit(static_cast<unsigned char>(amount[i]));
         ++i, ++decimals) {
      if (decimals >= 2) return std::nullopt;
      fraction = fraction * 10 + (amount[i] - '0');
    }
  }
  if (i != amount.size() || digits + decimals == 0) return std::nullopt;
  if (decimals == 1) fraction *= 10;
  std::int64_t value = whole * 100 + fraction;
  return negative ? -value : value;
}

std::optional<std::int64_t> cents(const sys::Value& amount) {
  if (amount.is_string()) return cents(amount.get<std::string>());
  // A JSON integer is whole yuan, so 3 gives 300. A float is scaled and rounded half away from
  // zero: 0.125 gives 13 and -0.125 gives -13.
  if (amount.is_number_integer()) return amount.get<std::int64_t>() * 100;
  if (amount.is_number_float()) {
    double value = amount.get<double>() * 100;
    return static_cast<std::int64_t>(value < 0 ? value - 0.5 : value + 0.5);
  }
  return std::nullopt;
}

std::string text(std::int64_t cents) {
  std::string sign = cents < 0 ? "-" : "";
  // The magnitude is taken in unsigned arithmetic, so the most negative int64 negates without
  // overflow. -5 gives '-0.05' and 123450 gives '1234.50'.
  std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : cents;
  std::string fraction = std::to_string(magnitude % 100);
  if (fraction.size() < 2) fraction = "0" + fraction;
  return sign + std::to_string(magnitude / 100) + "." + fraction;
}

std::int64_t figure(SandboxStore& store, std::int64_t userId, const std::string& name) {
  const sys::Value record = fundRecord(store, userId);
  const sys::Value* value = sys::find(record, name);
  if (!value) return 0;
  return cents(*value).value_or(0);
}

void addToFigure(SandboxStore& store, std::int64_t userId, const std::string& name,
                 std::int64_t deltaCents) {
  sys::Value record = fundRecord(store, userId);
  const sys::Value* value = sys::find(record, name);
  std::int64_t current = value ? cents(*value).value_or(0) : 0;
  // The whole record is written back with only this figure changed, kept as text such as
  // '52300.00'. The upsert creates the row for a member who has none.
  record[name] = text(current + deltaCents);
  store.database().run(
      "INSERT INTO accountFunds (userId, record) VALUES (?, ?) "
      "ON CONFLICT(userId) DO UPDATE SET record = excluded.record",
      {userId, compactJson(record)});
}

bool post(SandboxStore& store, const Movement& movement) {
  // The check comes first, so a refused movement writes nothing. A balance of 10000 cents with a
  // balanceDelta of -15000 would reach -5000, so the call returns false.
  if (balance(store, movement.userId) + movement.balanceDelta < 0) return false;
  std::string time = movement.orderTime.value_or(timeText());
  sys::Value row = sys::Value::object();
  row["orderType"] = std::to_string(movement.orderType);
  row["orderTime"] = time;
  row["amount"] = text(movement.amountCents);
  row["projectType"] = movement.projectType;
  row["projectId"] = movement.projectId;
  if (movement.extra.is_object()) {
    // The extra fields are laid over the base ones. A key in extra replaces the row's own
    // orderType, amount or time in the record, but not in the table's columns.
    for (const auto& [key, value] : movement.extra.items()) row[key] = value;
  }
  // Written out before anything moves: a row that cannot be written (a text
  // from a request that is not UTF-8) leaves the figures as they were.
  const std::string record = compactJson(row);
  if (movement.balanceDelta != 0) {
    addToFigure(store, movement.userId, "ownAmount", movement.balanceDelta);
  }
  store.database().run(
      "INSERT INTO fundFlows (userId, orderType, amountCents, orderTime, projectId, projectType, "
      "record) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {movement.userId, static_cast<std::int64_t>(movement.orderType), movement.amountCents, time,
       movement.projectId, movement.projectType, record});
  return true;
}

std::string timeText(std::int64_t offsetSeconds) {
  // Counts from SandboxStore::now() and shows the result in the process's local zone; a negative
  // offset gives a past time.
  std::time_t when = static_cast<std::time_t>(SandboxStore::now() + offsetSeconds);
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

}  // namespace sandbox::ledger
