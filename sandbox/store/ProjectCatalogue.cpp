/*
 * Reads and writes the projects, the members' holdings in them and their bids, each kept as a few
 * SQL columns plus a JSON record. Rows are read through fixed column lists into Project and
 * Holding, changed in memory, and written back by save and saveHolding. publicRow and holdingRow
 * turn them into answer rows, hiding the private keys and turning stored times into texts.
 * addToHolding answers whether a holding is new, which is what raise's newParticipant counts. A
 * time stored as a number is an offset in seconds from processStart, resolved by secondsOf.
 */
#include "store/ProjectCatalogue.h"

#include <algorithm>
#include <ctime>

#include "platform/foundation/JsonText.h"
#include "store/Ledger.h"

namespace sandbox::projects {

namespace {

// Taken once at static initialisation. A number of seconds stored in a time key is an offset from
// this instant, so numeric seed times move with each start of the process.
const std::int64_t processStart = static_cast<std::int64_t>(std::time(nullptr));

// Keys of stored records that hold times.
constexpr const char* kTimeKeys[] = {"raiseBeginTime", "raiseEndTime", "projectBeginTime",
                                     "projectEndTime", "investTime",   "profitDate"};
// Keys only the sandbox reads.
constexpr const char* kPrivateKeys[] = {"initiatorId", "buyNow"};

std::string compact(const sys::Value& value) {
  // A value that cannot be written becomes '{}' rather than failing.
  return sys::JsonText::writeCompact(value).value_or("{}");
}

sys::Value parseRecord(const std::string& text) {
  auto value = sys::JsonText::read(text);
  // A record that is not a JSON object stops the read with a DatabaseError rather than yielding an
  // empty project.
  if (!value || !value->is_object()) throw DatabaseError("stored record is malformed");
  return *value;
}

// "500000" for whole yuan, "1234.50" otherwise: the form of the catalogue's
// amount texts.
std::string amountText(std::int64_t cents) {
  // 50000000 cents gives '500000'. 123450 gives '1234.50' and -5 gives '-0.05' through the
  // ledger's form.
  if (cents % 100 == 0) return std::to_string(cents / 100);
  return ledger::text(cents);
}

// The column order is kProjectColumns'. A NULL initiatorId leaves the project without an
// initiator, so publicRow adds no member fields.
Project readProject(Statement& statement) {
  Project project;
  project.projectId = statement.integer(0);
  project.projectType = static_cast<int>(statement.integer(1));
  project.sts = static_cast<int>(statement.integer(2));
  if (!statement.isNull(3)) project.initiatorId = statement.integer(3);
  project.record = parseRecord(statement.text(4));
  return project;
}

std::vector<Project> readProjects(Statement statement) {
  std::vector<Project> projects;
  while (statement.step()) projects.push_back(readProject(statement));
  return projects;
}

Holding readHolding(Statement& statement) {
  Holding holding;
  holding.holdingId = statement.integer(0);
  holding.userId = statement.integer(1);
  holding.projectId = statement.integer(2);
  // A NULL sts leaves the holding without a state of its own, and stateOf then takes the project's
  // state.
  if (!statement.isNull(3)) holding.sts = static_cast<int>(statement.integer(3));
  holding.investCents = statement.integer(4);
  holding.record = parseRecord(statement.text(5));
  return holding;
}

void resolveTimes(sys::Value& row) {
  for (const char* key : kTimeKeys) {
    auto it = row.find(key);
    // Only numbers are converted, as offsets from processStart; time texts already in the record
    // are left as they are.
    if (it != row.end() && it->is_number()) *it = timeText(secondsOf(*it));
  }
}

void seedHoldings(SandboxStore& store, const sys::Value& seed) {
  const sys::Value* holdings = sys::find(seed, "holdings");
  if (!holdings) return;
  if (!holdings->is_array()) throw std::runtime_error("seed file: \"holdings\" must be an array");
  for (const auto& item : *holdings) {
    const sys::Value* userId = sys::find(item, "userId");
    const sys::Value* projectId = sys::find(item, "projectId");
    const sys::Value* amount = sys::find(item, "investAmount");
    // investAmount goes through ledger::cents, so '5000', 5000 and 5000.0 all give 500000 cents. A
    // zero, negative or unreadable amount refuses the seed.
    std::optional<std::int64_t> cents = amount ? ledger::cents(*amount) : std::nullopt;
    if (!userId || !projectId || !cents || *cents <= 0) {
      throw std::runtime_error("seed file: a holding needs userId, projectId and investAmount");
    }
    sys::Value record = sys::Value::object();
    for (const auto& [key, value] : item.items()) {
      // Every other key of the seed item, investTime included, goes into the holding's record; sts
      // goes to its own column.
      if (key != "userId" && key != "projectId" && key != "investAmount" && key != "sts") {
        record[key] = value;
      }
    }
    const sys::Value* sts = sys::find(item, "sts");
    const sys::Value* investTime = sys::find(item, "investTime");
    // Each seeded holding also writes the bid that made it. bidTime is investTime as compact JSON,
    // or '0', which bidsOf reads as offset 0, the process start. amountType defaults to 49.
    store.database().run(
        "INSERT INTO bids (userId, projectId, amountCents, amountType, bidTime) "
        "VALUES (?, ?, ?, ?, ?)",
        {static_cast<std::int64_t>(sys::integerValue(*userId)),
         static_cast<std::int64_t>(sys::integerValue(*projectId)), *cents,
         static_cast<std::int64_t>(sys::integerValue(item.value("amountType", sys::Value(49)))),
         investTime ? compact(*investTime) : std::string("0")});
    // The table's UNIQUE (userId, projectId) refuses a second seed holding of the same member in
    // the same project.
    store.database().run(
        "INSERT INTO holdings (userId, projectId, sts, investCents, record) VALUES (?, ?, ?, ?, ?)",
        {static_cast<std::int64_t>(sys::integerValue(*userId)),
         static_cast<std::int64_t>(sys::integerValue(*projectId)),
         sts ? SqlValue(static_cast<std::int64_t>(sys::integerValue(*sts))) : SqlValue(nullptr),
         *cents, compact(record)});
  }
}

// Every member's `historyProject`, the loans he raised in full that started
// (running, settled or ended), counted from the catalogue: his pages and the
// detail of his projects show it beside the lists of those very projects.
void countLoans(SandboxStore& store) {
  Database& db = store.database();
  std::vector<std::pair<std::int64_t, std::int64_t>> counts;
  // actualAmount and applyAmount are money texts in the record, so both are cast to REAL before
  // they are compared. A project raised in full has an actualAmount at least as large as its
  // applyAmount.
  for (auto rows =
           db.query("SELECT members.userId, (SELECT COUNT(*) FROM projects WHERE initiatorId = "
                    "members.userId AND sts IN (?, ?, ?) AND "
                    "CAST(json_extract(record, '$.actualAmount') AS REAL) >= "
                    "CAST(json_extract(record, '$.applyAmount') AS REAL)) FROM members",
                    {static_cast<std::int64_t>(kStopped), static_cast<std::int64_t>(kRunning),
                     static_cast<std::int64_t>(kSettled)});
       rows.step();) {
    counts.emplace_back(rows.integer(0), rows.integer(1));
  }
  // The counts are gathered first and written only after the query has run out, so no profile is
  // updated while the SELECT over members is still stepping.
  for (const auto& [userId, loans] : counts) {
    store.updateMemberProfile(userId, {{"historyProject", loans}});
  }
}

const StoreExtensionRegistration projectTables({
    "projects",
    2,
    [](Database& db) {
      db.exec(R"sql(
        CREATE TABLE holdings (
          holdingId INTEGER PRIMARY KEY AUTOINCREMENT,
          userId INTEGER NOT NULL REFERENCES members(userId),
          projectId INTEGER NOT NULL REFERENCES projects(projectId),
          sts INTEGER,
          investCents INTEGER NOT NULL,
          record TEXT NOT NULL,
          UNIQUE (userId, projectId)
        );
        CREATE INDEX holdingsByProject ON holdings (projectId);
        CREATE TABLE bids (
          bidId INTEGER PRIMARY KEY AUTOINCREMENT,
          userId INTEGER NOT NULL REFERENCES members(userId),
          projectId INTEGER NOT NULL REFERENCES projects(projectId),
          amountCents INTEGER NOT NULL,
          amountType INTEGER NOT NULL,
          bidTime TEXT NOT NULL
        );
        CREATE INDEX bidsByProject ON bids (projectId);
      )sql");
    },
    [](SandboxStore& store, const sys::Value& seed) {
      seedHoldings(store, seed);
      countLoans(store);
    },
});

constexpr const char* kProjectColumns =
    "SELECT projectId, projectType, sts, initiatorId, record FROM projects ";
constexpr const char* kHoldingColumns =
    "SELECT holdingId, userId, projectId, sts, investCents, record FROM holdings ";

}  // namespace

std::int64_t startTime() {
  return processStart;
}

std::int64_t secondsOf(const sys::Value& time) {
  // A number is seconds after processStart, so 3600 is an hour after the process began. A text
  // must be exactly 'yyyy-MM-dd HH:mm:ss' in local time. Anything else gives 0, including a text
  // with trailing characters.
  if (time.is_number()) return processStart + static_cast<std::int64_t>(sys::integerValue(time));
  if (!time.is_string()) return 0;
  std::tm local{};
  const std::string text = time.get<std::string>();
  const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &local);
  if (!end || *end != '\0') return 0;
  // tm_isdst -1 lets mktime decide whether daylight saving applied on that date.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

// Unlike ledger::timeText, `seconds` here is an absolute time, not an offset from now.
std::string timeText(std::int64_t seconds) {
  std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

std::optional<Project> find(SandboxStore& store, std::int64_t projectId) {
  auto statement =
      store.database().query(std::string(kProjectColumns) + "WHERE projectId = ?", {projectId});
  if (!statement.step()) return std::nullopt;
  return readProject(statement);
}

// Newest first, here and in initiatedBy: a higher projectId comes earlier.
std::vector<Project> all(SandboxStore& store) {
  return readProjects(
      store.database().query(std::string(kProjectColumns) + "ORDER BY projectId DESC"));
}

std::vector<Project> initiatedBy(SandboxStore& store, std::int64_t initiatorId) {
  return readProjects(store.database().query(
      std::string(kProjectColumns) + "WHERE initiatorId = ? ORDER BY projectId DESC",
      {initiatorId}));
}

void save(SandboxStore& store, const Project& project) {
  sys::Value record = project.record;
  // sts is written to both the column and the record, so a record read on its own still carries
  // the state.
  record["sts"] = project.sts;
  store.database().run(
      "UPDATE projects SET sts = ?, record = ? WHERE projectId = ?",
      {static_cast<std::int64_t>(project.sts), compact(record), project.projectId});
}

std::int64_t amountCents(const Project& project, const char* key) {
  const sys::Value* value = sys::find(project.record, key);
  return value ? ledger::cents(*value).value_or(0) : 0;
}

sys::Value publicRow(SandboxStore& store, const Project& project) {
  sys::Value row = sys::Value::object();
  for (const auto& [key, value] : project.record.items()) {
    bool hidden = false;
    // initiatorId and buyNow never appear in an answer row.
    for (const char* privateKey : kPrivateKeys) hidden = hidden || key == privateKey;
    if (!hidden) row[key] = value;
  }
  row["sts"] = project.sts;
  // An applyAmount of '500000' with an actualAmount of '499000.50' leaves 99950 cents, shown as
  // '999.50'. An overraised project shows '0', never a negative amount.
  const std::int64_t left =
      amountCents(project, "applyAmount") - amountCents(project, "actualAmount");
  row["leftAmount"] = amountText(left > 0 ? left : 0);
  resolveTimes(row);
  if (project.initiatorId) {
    // The initiator's fields are added only when his member record is found; otherwise the row
    // carries no userId.
    if (auto member = store.memberRecord(*project.initiatorId, false)) {
      row["userId"] = *project.initiatorId;
      for (const char* key : {"userName", "headImg", "historyProject"}) {
        if (const sys::Value* value = sys::find(*member, key)) row[key] = *value;
      }
    }
  }
  return row;
}

bool stateMatches(const sys::Value* wanted, int state) {
  // A filter that is absent or null matches every state, and so does kAnyState.
  if (!wanted || wanted->is_null()) return true;
  const long long code = sys::integerValue(*wanted);
  return code == kAnyState || code == state;
}

bool typeMatches(const sys::Value* wanted, int projectType) {
  if (!wanted || wanted->is_null()) return true;
  const long long line = sys::integerValue(*wanted);
  return line == 0 || line == projectType;
}

std::vector<Holding> holdingsOf(SandboxStore& store, std::int64_t userId) {
  std::vector<Holding> holdings;
  auto statement = store.database().query(
      std::string(kHoldingColumns) + "WHERE userId = ? ORDER BY holdingId DESC", {userId});
  while (statement.step()) holdings.push_back(readHolding(statement));
  return holdings;
}

std::optional<Holding> holding(SandboxStore& store, std::int64_t userId, std::int64_t projectId) {
  auto statement = store.database().query(
      std::string(kHoldingColumns) + "WHERE userId = ? AND projectId = ?", {userId, projectId});
  if (!statement.step()) return std::nullopt;
  return readHolding(statement);
}

int stateOf(const Holding& holding, const Project& project) {
  // A holding made by addToHolding has a NULL sts, so it shows the project's state until a state
  // of its own is saved.
  return holding.sts.value_or(project.sts);
}

void saveHolding(SandboxStore& store, const Holding& holding) {
  // A holding brought to zero or below is deleted rather than saved, so no empty holding stays
  // listed.
  if (holding.investCents <= 0) {
    store.database().run("DELETE FROM holdings WHERE holdingId = ?", {holding.holdingId});
    return;
  }
  const store::SqlValue sts = holding.sts ? store::SqlValue(static_cast<std::int64_t>(*holding.sts))
                                          : store::SqlValue(nullptr);
  store.database().run(
      "UPDATE holdings SET sts = ?, investCents = ?, record = ? WHERE holdingId = ?",
      {sts, holding.investCents, compact(holding.record), holding.holdingId});
}

std::int64_t offeredCents(const Holding& holding) {
  const sys::Value* offered = sys::find(holding.record, "offeredCents");
  return offered ? sys::integerValue(*offered) : 0;
}

std::vector<Holding> holdingParts(const Holding& holding) {
  const std::int64_t offered = offeredCents(holding);
  // Nothing is split when nothing is offered or when the offer covers the whole stake; the holding
  // then comes back as it is, offeredCents kept. For investCents 100000 with 30000 offered, the
  // running part holds 70000 with investedCents 100000, and the offered part holds 30000 under
  // review.
  if (offered <= 0 || offered >= holding.investCents) return {holding};
  Holding running = holding;
  running.record.erase("offeredCents");
  running.investedCents = holding.investCents;
  running.investCents -= offered;
  Holding onOffer = running;
  // The offered part is copied from the running one, so it too lacks offeredCents. Dropping
  // investedCents makes its investAmount its own 30000.
  onOffer.investedCents.reset();
  onOffer.investCents = offered;
  onOffer.sts = kUnderReview;
  // The profit so far is the holding's: shown once, on the running part.
  for (const char* key : {"fixedProfit", "totalFixedProfit", "floatProfit"}) {
    // Only keys that are present are zeroed, so no profit fields are added to a record that had
    // none.
    if (onOffer.record.contains(key)) onOffer.record[key] = 0;
  }
  return {running, onOffer};
}

sys::Value holdingRow(SandboxStore& store, const Holding& holding, const Project& project) {
  sys::Value row = publicRow(store, project);
  // The holding's record is laid over the project's row, so its keys (investTime, amountType, the
  // profits) replace the project's keys of the same name.
  for (const auto& [key, value] : holding.record.items()) row[key] = value;
  // What he invested: the whole stake, also in the running part of a
  // holding offered in part (his page shows it as the original amount).
  row["investAmount"] = moneyNumber(holding.investedCents.value_or(holding.investCents));
  row["sts"] = stateOf(holding, project);
  // In a holding's row the amounts are the member's, not the project's: what
  // he holds (the shares his transfer page offers, what the repayment plan
  // lists) and what of it he may still offer for transfer.
  row["actualAmount"] = amountText(holding.investCents);
  // Nothing of a holding may be offered while any part of it is on offer
  // (a second offer is refused), so the running part of a holding offered in
  // part has nothing left to offer either.
  const bool onOffer =
      row["sts"] == kUnderReview || holding.investedCents.has_value() || offeredCents(holding) > 0;
  row["leftAmount"] = amountText(onOffer ? 0 : holding.investCents);
  resolveTimes(row);
  if (project.initiatorId) {
    if (auto member = store.memberRecord(*project.initiatorId, false)) {
      if (const sys::Value* realName = sys::find(*member, "realName")) row["realName"] = *realName;
    }
  }
  return row;
}

bool addToHolding(SandboxStore& store, std::int64_t userId, std::int64_t projectId,
                  std::int64_t cents, int amountType) {
  // Stamped from std::time, the system clock, and rendered as local time text.
  const std::string now = timeText(static_cast<std::int64_t>(std::time(nullptr)));
  // An existing holding grows by `cents` in SQL and gets the new investTime and amountType while
  // keeping its profits. The answer false says the member was already a participant.
  if (auto existing = holding(store, userId, projectId)) {
    sys::Value record = existing->record;
    record["investTime"] = now;
    record["amountType"] = amountType;
    store.database().run(
        "UPDATE holdings SET investCents = investCents + ?, record = ? WHERE holdingId = ?",
        {cents, compact(record), existing->holdingId});
    return false;
  }
  sys::Value record = sys::Value::object();
  record["amountType"] = amountType;
  record["investTime"] = now;
  record["fixedProfit"] = 0;
  record["totalFixedProfit"] = 0;
  record["floatProfit"] = 0;
  record["profitDate"] = now;
  // A new holding starts with zero profits and a NULL sts, so it follows the project's state. The
  // answer true tells raise to count one more participant.
  store.database().run(
      "INSERT INTO holdings (userId, projectId, sts, investCents, record) VALUES (?, ?, NULL, ?, "
      "?)",
      {userId, projectId, cents, compact(record)});
  return true;
}

std::vector<Bid> bidsOf(SandboxStore& store, std::int64_t projectId) {
  std::vector<Bid> bids;
  auto statement = store.database().query(
      "SELECT userId, amountCents, amountType, bidTime FROM bids WHERE projectId = ? "
      "ORDER BY bidId DESC",
      {projectId});
  while (statement.step()) {
    Bid bid;
    bid.userId = statement.integer(0);
    bid.cents = statement.integer(1);
    bid.amountType = static_cast<int>(statement.integer(2));
    // The stored time is one JSON value: an offset from the start or a text.
    const sys::Value time = sys::Value::parse(statement.text(3), nullptr, false);
    // A bidTime that is not valid JSON reads as time 0.
    bid.time = time.is_discarded() ? 0 : secondsOf(time);
    bids.push_back(bid);
  }
  // stable_sort keeps the bidId DESC order among equal times, so of two bids in the same second
  // the later one comes first.
  std::stable_sort(bids.begin(), bids.end(),
                   [](const Bid& a, const Bid& b) { return a.time > b.time; });
  return bids;
}

void recordBid(SandboxStore& store, std::int64_t userId, std::int64_t projectId, std::int64_t cents,
               int amountType) {
  // bidTime is stored as a quoted JSON text, so bidsOf parses it back to a string and hands that
  // to secondsOf.
  store.database().run(
      "INSERT INTO bids (userId, projectId, amountCents, amountType, bidTime) VALUES (?, ?, ?, ?, "
      "?)",
      {userId, projectId, cents, static_cast<std::int64_t>(amountType),
       compact(sys::Value(timeText(static_cast<std::int64_t>(std::time(nullptr)))))});
}

void raise(SandboxStore& store, Project& project, std::int64_t cents, bool newParticipant) {
  // actualAmount grows in cents and goes back in the catalogue's form: '499000.50' plus 99950
  // cents gives '500000'.
  project.record["actualAmount"] = amountText(amountCents(project, "actualAmount") + cents);
  if (newParticipant) {
    const sys::Value* users = sys::find(project.record, "projectParticipateUsers");
    project.record["projectParticipateUsers"] = (users ? sys::integerValue(*users) : 0) + 1;
  }
  // save writes the whole record, so the new amount and participant count are stored together with
  // the project's current sts.
  save(store, project);
}

sys::Value moneyNumber(std::int64_t cents) {
  // 150000 cents gives the integer 1500, and 150050 gives the double 1500.5.
  if (cents % 100 == 0) return cents / 100;
  return static_cast<double>(cents) / 100.0;
}

}  // namespace sandbox::projects
