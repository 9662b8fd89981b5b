#include "store/AccountStore.h"

#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "platform/foundation/Log.h"
#include "store/PhoneInbox.h"

namespace sandbox::account {

namespace {

std::atomic<bool> approveRealNames{false};

void countCodeTables(Database& db);

void createTables(Database& db) {
  db.exec(R"sql(
    CREATE TABLE verifyCodes (
      mobileNbr TEXT NOT NULL,
      type INTEGER NOT NULL,
      code TEXT NOT NULL,
      expiresAt INTEGER NOT NULL,
      wrongTries INTEGER NOT NULL DEFAULT 0,
      ofMember INTEGER NOT NULL DEFAULT 1,
      PRIMARY KEY (mobileNbr, type)
    );
    CREATE INDEX verifyCodesByExpiry ON verifyCodes (expiresAt);
    CREATE TABLE codesSent (
      mobileNbr TEXT NOT NULL,
      type INTEGER NOT NULL,
      sentAt INTEGER NOT NULL,
      ofMember INTEGER NOT NULL DEFAULT 1
    );
    CREATE INDEX codesSentByRoad ON codesSent (mobileNbr, type, sentAt);
    CREATE INDEX codesSentByTime ON codesSent (sentAt);
    CREATE TABLE wrongCodes (
      mobileNbr TEXT NOT NULL,
      sessionRoad INTEGER NOT NULL,
      address TEXT NOT NULL,
      triedAt INTEGER NOT NULL,
      ofMember INTEGER NOT NULL DEFAULT 1
    );
    CREATE INDEX wrongCodesByNumber ON wrongCodes (mobileNbr, sessionRoad, address, triedAt);
    CREATE INDEX wrongCodesByTime ON wrongCodes (triedAt);
    CREATE TABLE wrongLogins (
      userId INTEGER NOT NULL REFERENCES members(userId) ON DELETE CASCADE,
      address TEXT NOT NULL,
      triedAt INTEGER NOT NULL
    );
    CREATE INDEX wrongLoginsByMember ON wrongLogins (userId, address, triedAt);
    CREATE INDEX wrongLoginsByTime ON wrongLogins (triedAt);
    CREATE TABLE loginAddresses (
      userId INTEGER NOT NULL REFERENCES members(userId) ON DELETE CASCADE,
      address TEXT NOT NULL,
      loggedInAt INTEGER NOT NULL,
      PRIMARY KEY (userId, address)
    );
    CREATE TABLE drawPasswords (
      userId INTEGER PRIMARY KEY REFERENCES members(userId) ON DELETE CASCADE,
      salt TEXT NOT NULL,
      hash TEXT NOT NULL
    );
    CREATE TABLE drawPasswordTries (
      userId INTEGER PRIMARY KEY REFERENCES members(userId) ON DELETE CASCADE,
      wrongInARow INTEGER NOT NULL,
      lockedUntil INTEGER NOT NULL
    );
  )sql");
  countCodeTables(db);
}

// The code tables' rows of numbers no member held when they were written
// (ofMember 0), in the bytes the bound counts, and the count itself.
void countCodeTables(Database& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS noMemberCodeBytes (id INTEGER PRIMARY KEY CHECK (id = 0), "
      "bytes INTEGER NOT NULL);"
      "INSERT OR IGNORE INTO noMemberCodeBytes (id, bytes) VALUES (0, 0);");
  countNoMemberRows(db, "verifyCodes", {"mobileNbr", "code"});
  countNoMemberRows(db, "codesSent", {"mobileNbr"});
  countNoMemberRows(db, "wrongCodes", {"mobileNbr", "address"});
}

// A store made before the count: each row's number is looked up as it is
// now, and what the rows of numbers of no member keep is counted.
void countKeptCodes(Database& db) {
  for (const char* table : {"verifyCodes", "codesSent", "wrongCodes"}) {
    const std::string name = store::quoteIdentifier(table);
    db.exec("ALTER TABLE " + name + " ADD COLUMN ofMember INTEGER NOT NULL DEFAULT 1;" + "UPDATE " +
            name + " SET ofMember = EXISTS (SELECT 1 FROM members m WHERE " +
            "m.mobileNbr = " + name + ".mobileNbr);");
  }
  countCodeTables(db);
}

void seed(SandboxStore& store, const sys::Value& seedValue) {
  const sys::Value* list = sys::find(seedValue, "drawPasswords");
  if (!list) return;
  if (!list->is_array()) throw std::runtime_error("seed file: \"drawPasswords\" must be an array");
  for (const auto& entry : *list) {
    const sys::Value* userId = sys::find(entry, "userId");
    auto password = sys::stringAt(entry, "drawPassword");
    if (!userId || !userId->is_number_integer() || !password || password->empty()) {
      throw std::runtime_error("seed file: a draw password needs \"userId\" and \"drawPassword\"");
    }
    setDrawPassword(store, userId->get<std::int64_t>(), SandboxStore::md5UpperHex(*password));
  }
}

const StoreExtensionRegistration registration({"account",
                                               8,
                                               createTables,
                                               seed,
                                               {{"verifyCodes", "expiresAt"},
                                                {"codesSent", "sentAt"},
                                                {"wrongCodes", "triedAt"},
                                                {"wrongLogins", "triedAt"},
                                                {"loginAddresses", "loggedInAt"}}},
                                              {{7, countKeptCodes}});

std::atomic<std::int64_t> noMemberCodeLimit{bounds::kDefaultNoMemberCodeBytes};
// Whether the last request that met the bound was refused: its filling and
// its emptying are logged once each, not every refusal of a flood.
std::atomic<bool> noMemberCodesFull{false};

// What rows of texts `texts` cost the bound, as countNoMemberRows counts them.
std::int64_t rowBytes(std::initializer_list<std::size_t> texts) {
  std::int64_t bytes = bounds::kCodeRowBytes;
  for (const std::size_t text : texts) bytes += 2 * static_cast<std::int64_t>(text);
  return bytes;
}

// Whether the code tables may keep `bytes` more for numbers of no member.
bool roomForNoMember(Database& db, std::int64_t bytes) {
  const std::int64_t kept = noMemberCodeBytes(db);
  const bool room = kept + bytes <= noMemberCodeLimit.load();
  if (room == noMemberCodesFull.exchange(!room)) {
    sys::Log::write(room ? "sandbox: the codes of numbers of no member are taken again"
                         : "sandbox: the codes of numbers of no member keep " +
                               std::to_string(kept) +
                               " bytes, their bound: their codes are refused until some go");
  }
  return room;
}

// `first`, twice as long for each of `count` past `from`, at most `longest`:
// the waits that grow past a bound (texts of a code, wrong login passwords).
std::int64_t doubledPast(std::int64_t first, std::int64_t from, std::int64_t count,
                         std::int64_t longest) {
  std::int64_t wait = first;
  for (std::int64_t k = from; k < count && wait < longest; ++k) wait *= 2;
  return std::min(wait, longest);
}

bool isLoginAddress(Database& db, std::int64_t userId, const std::string& address) {
  return db
      .query("SELECT 1 FROM loginAddresses WHERE userId = ? AND address = ?", {userId, address})
      .step();
}

// The day's rule both throttles keep, the wrong SMS codes at a number and
// the wrong login passwords at a member: what counts is the wrong tries of
// the last bounds::kCodeDay, from the asker's address and from all addresses
// that are no login address of the member (every address, for a number no
// member holds). The strangers' tries together close the door only to the
// addresses that are none of his, so no stranger keeps him out where he
// logs in.
struct WrongTriesToday {
  std::int64_t fromAddress = 0;
  std::int64_t lastFromAddress = 0;  // when the newest of them was made; 0 when none
  std::int64_t fromStrangers = 0;
  bool loginAddress = false;  // the asker's address is one of the member's

  // Whether the strangers' tries close the door to the asker.
  bool strangersAtBound(std::int64_t bound) const {
    return !loginAddress && fromStrangers >= bound;
  }
  // Whether the asker's next wrong try brings the strangers' to the bound.
  bool nextClosesToStrangers(std::int64_t bound) const {
    return !loginAddress && fromStrangers + 1 == bound;
  }
};

// Reads the rule's counts from `table` (a throttle's table of wrong tries,
// each row with its `address` and `triedAt`): the rows `rowsOf` picks, with
// its `keys` bound, are the tries at one number or member. `member` is the
// member whose login addresses are no stranger's (-1 for none).
WrongTriesToday wrongTriesToday(Database& db, std::string_view table, std::string_view rowsOf,
                                std::vector<SqlValue> keys, std::int64_t member,
                                const std::string& address, std::int64_t now) {
  WrongTriesToday wrong;
  wrong.loginAddress = isLoginAddress(db, member, address);
  std::vector<SqlValue> values{address, address, member};
  values.insert(values.end(), keys.begin(), keys.end());
  values.emplace_back(now - bounds::kCodeDay);
  auto statement = db.query(
      "SELECT COALESCE(SUM(address = ?), 0), COALESCE(MAX(CASE WHEN address = ? THEN triedAt "
      "END), 0), COALESCE(SUM(NOT EXISTS (SELECT 1 FROM loginAddresses a WHERE a.userId = ? AND "
      "a.address = w.address)), 0) FROM " +
          std::string(table) + " w WHERE " + std::string(rowsOf) + " AND triedAt > ?",
      values);
  if (statement.step()) {
    wrong.fromAddress = statement.integer(0);
    wrong.lastFromAddress = statement.integer(1);
    wrong.fromStrangers = statement.integer(2);
  }
  return wrong;
}

// Forgets the tries of `table` that the rule no longer counts.
void forgetWrongTriesPast(Database& db, std::string_view table, std::int64_t now) {
  db.run("DELETE FROM " + std::string(table) + " WHERE triedAt <= ?", {now - bounds::kCodeDay});
}

// The wrong tries at the codes of a number on roads of one kind.
struct WrongCodes : WrongTriesToday {
  bool ofMember = false;  // the number is a member's

  // Whether the bounds close the roads of that kind to the asker.
  bool closed() const {
    return fromAddress >= bounds::kWrongCodesPerDay ||
           strangersAtBound(bounds::kWrongCodesPerNumber);
  }
};

WrongCodes wrongCodesToday(SandboxStore& store, const std::string& mobileNbr, int type,
                           const std::string& address, std::int64_t now) {
  const std::int64_t member = store.memberIdByMobile(mobileNbr).value_or(-1);
  WrongCodes wrong;
  static_cast<WrongTriesToday&>(wrong) =
      wrongTriesToday(store.database(), "wrongCodes", "mobileNbr = ? AND sessionRoad = ?",
                      {mobileNbr, std::int64_t{isSessionRoad(type)}}, member, address, now);
  wrong.ofMember = member >= 0;
  return wrong;
}

std::string roadsNamed(int type) {
  return isSessionRoad(type) ? "the roads of the member's own session (4, 19, 40)"
                             : "the roads open to anyone (1, 2, 3)";
}

// What no bound counts any longer goes before the next row of the code
// tables is written, whatever number it was of: a stranger's made-up numbers
// leave nothing for good, and their count falls before it is compared.
void forgetCodesPast(SandboxStore& store, std::int64_t now) {
  Database& db = store.database();
  db.run("DELETE FROM verifyCodes WHERE expiresAt <= ?", {now});
  db.run("DELETE FROM codesSent WHERE sentAt <= ?", {now - bounds::kCodeDay});
  forgetWrongTriesPast(db, "wrongCodes", now);
  phone::forgetPast(store, now);
}

// The seconds the logins of an address wait after its `wrong`-th wrong
// password (none below bounds::kLoginTries).
std::int64_t loginWait(std::int64_t wrong) {
  if (wrong < bounds::kLoginTries) return 0;
  return doubledPast(bounds::kFirstLoginWait, bounds::kLoginTries, wrong,
                     bounds::kLongestLoginWait);
}

}  // namespace

void setNoMemberCodeLimit(std::int64_t bytes) {
  noMemberCodeLimit = bytes;
}

std::int64_t noMemberCodeBytes(Database& db) {
  auto kept = db.query("SELECT bytes FROM noMemberCodeBytes WHERE id = 0");
  return kept.step() ? kept.integer(0) : 0;
}

void countNoMemberRows(Database& db, const std::string& table,
                       const std::vector<std::string>& texts) {
  // kCodeRowBytes and each text twice, as rowBytes() counts them.
  auto bytes = [&texts](const char* row) {
    std::string sum = std::to_string(bounds::kCodeRowBytes);
    for (const auto& text : texts) {
      sum += " + 2 * length(CAST(" + std::string(row) + store::quoteIdentifier(text) + " AS BLOB))";
    }
    return "(" + sum + ")";
  };
  std::string changed;
  for (const auto& text : texts) changed += store::quoteIdentifier(text) + ", ";
  const std::string name = store::quoteIdentifier(table);
  const std::string trigger = store::quoteIdentifier(table + "Counted");
  const std::string untrigger = store::quoteIdentifier(table + "Uncounted");
  const std::string retrigger = store::quoteIdentifier(table + "Recounted");
  db.exec("CREATE TRIGGER IF NOT EXISTS " + trigger + " AFTER INSERT ON " + name +
          " WHEN new.ofMember = 0 BEGIN UPDATE noMemberCodeBytes SET bytes = bytes + " +
          bytes("new.") + "; END;" + "CREATE TRIGGER IF NOT EXISTS " + untrigger +
          " AFTER DELETE ON " + name +
          " WHEN old.ofMember = 0 BEGIN UPDATE noMemberCodeBytes SET bytes = bytes - " +
          bytes("old.") + "; END;" + "CREATE TRIGGER IF NOT EXISTS " + retrigger +
          " AFTER UPDATE OF " + changed + "ofMember ON " + name +
          " BEGIN UPDATE noMemberCodeBytes SET bytes = bytes - (old.ofMember = 0) * " +
          bytes("old.") + " + (new.ofMember = 0) * " + bytes("new.") + "; END;");
  // What the table keeps already (a store made before the count).
  db.exec("UPDATE noMemberCodeBytes SET bytes = bytes + (SELECT coalesce(sum" + bytes("") +
          ", 0) FROM " + name + " WHERE ofMember = 0)");
}

bool isSessionRoad(int type) {
  return type == 4 || type == 19 || type == 40;
}

std::int64_t codeGap(std::int64_t sentToday) {
  return doubledPast(bounds::kCodeInterval, bounds::kCodesPerDay, sentToday,
                     bounds::kLongestCodeGap);
}

int requestCode(SandboxStore& store, const std::string& mobileNbr, int type,
                const std::string& address) {
  Database& db = store.database();
  // What it reads and writes, the bound's count among them, at once.
  Transaction transaction(db);
  const std::int64_t road = type;
  const std::int64_t now = SandboxStore::now();
  const WrongCodes wrong = wrongCodesToday(store, mobileNbr, type, address, now);
  if (wrong.closed()) return returncode::kAccountRestricted;
  std::int64_t sentToday = 0;
  std::int64_t lastSent = 0;
  {
    auto statement = db.query(
        "SELECT COUNT(*), COALESCE(MAX(sentAt), 0) FROM codesSent WHERE mobileNbr = ? AND "
        "type = ? AND sentAt > ?",
        {mobileNbr, road, now - bounds::kCodeDay});
    statement.step();
    sentToday = statement.integer(0);
    lastSent = statement.integer(1);
  }
  std::optional<std::string> live;
  {
    auto statement =
        db.query("SELECT code FROM verifyCodes WHERE mobileNbr = ? AND type = ? AND expiresAt > ?",
                 {mobileNbr, road, now});
    if (statement.step()) live = statement.text(0);
  }
  const bool due = sentToday == 0 || now - lastSent >= codeGap(sentToday);
  if (!due && (!live || sentToday < bounds::kCodesPerDay)) return returncode::kAccountRestricted;
  if (due) {
    forgetCodesPast(store, now);
    // The text sent, the text in the inbox and a fresh code: a six-digit
    // code either way.
    const std::size_t number = mobileNbr.size();
    const std::int64_t bytes =
        rowBytes({number}) + rowBytes({number, 6}) + (live ? 0 : rowBytes({number, 6}));
    if (!wrong.ofMember && !roomForNoMember(db, bytes)) {
      transaction.commit();
      return returncode::kAccountRestricted;
    }
  }
  if (live) {
    // A live code is on the member's phone already, whoever asked: it lasts
    // bounds::kCodeLifetime from this request, and goes again as it is when due, so
    // his next try with it passes.
    db.run("UPDATE verifyCodes SET expiresAt = ? WHERE mobileNbr = ? AND type = ?",
           {now + bounds::kCodeLifetime, mobileNbr, road});
  }
  // Past the quota the gap may be long: the member who asks while a code is
  // live goes on with the one he has. Nothing is logged: a stranger may ask
  // without end, and only texts are bounded.
  if (!due) {
    transaction.commit();
    return 0;
  }
  const std::int64_t ofMember = wrong.ofMember;
  std::string code;
  if (live) {
    code = *live;
  } else {
    unsigned char bytes[4];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    const std::uint32_t value = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                                (std::uint32_t(bytes[2]) << 8) | bytes[3];
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(value % 1000000));
    code = digits;
    // Only an expired, spent or void code is replaced here; the row keeps
    // what it was counted as.
    db.run(
        "INSERT INTO verifyCodes (mobileNbr, type, code, expiresAt, ofMember) VALUES (?, ?, ?, ?, "
        "?) ON CONFLICT (mobileNbr, type) DO UPDATE SET code = excluded.code, expiresAt = "
        "excluded.expiresAt, wrongTries = 0",
        {mobileNbr, road, code, now + bounds::kCodeLifetime, ofMember});
  }
  db.run("INSERT INTO codesSent (mobileNbr, type, sentAt, ofMember) VALUES (?, ?, ?, ?)",
         {mobileNbr, road, now, ofMember});
  if (sentToday + 1 == bounds::kCodesPerDay) {
    sys::Log::write("sandbox: " + mobileNbr + " (type " + std::to_string(type) + ") got " +
                    std::to_string(bounds::kCodesPerDay) +
                    " texts in a day: the next wait longer, each twice the last");
  }
  // The SMS reaches the number's inbox on the sandbox's phones; the log
  // names it without the code, which is a secret like a password.
  phone::deliver(store, mobileNbr, type, code, wrong.ofMember);
  transaction.commit();
  sys::Log::write("sandbox: SMS to " + mobileNbr + " (type " + std::to_string(type) +
                  "): a verification code, in that number's inbox");
  return 0;
}

int codeRefusal(SandboxStore& store, const std::string& mobileNbr, int type,
                const std::string& code, const std::string& address) {
  Database& db = store.database();
  // What it reads and writes, the bound's count among them, at once.
  Transaction transaction(db);
  const std::int64_t road = type;
  const std::int64_t now = SandboxStore::now();
  const WrongCodes wrong = wrongCodesToday(store, mobileNbr, type, address, now);
  if (wrong.closed()) return returncode::kAccountRestricted;
  std::string sent;
  std::int64_t wrongTries = 0;
  {
    auto statement = db.query(
        "SELECT code, wrongTries FROM verifyCodes WHERE mobileNbr = ? AND type = ? AND "
        "expiresAt > ?",
        {mobileNbr, road, now});
    if (!statement.step()) return returncode::kWrongCode;
    sent = statement.text(0);
    wrongTries = statement.integer(1);
  }
  if (!wrong.ofMember) {
    // A wrong try would be written: where it cannot be, no try is compared,
    // the right code included, or a full store would let guesses uncounted.
    forgetCodesPast(store, now);
    if (!roomForNoMember(db, rowBytes({mobileNbr.size(), address.size()}))) {
      transaction.commit();
      return returncode::kAccountRestricted;
    }
  }
  if (!code.empty() && code == sent) {
    transaction.commit();
    return 0;
  }
  forgetWrongTriesPast(db, "wrongCodes", now);
  db.run(
      "INSERT INTO wrongCodes (mobileNbr, sessionRoad, address, triedAt, ofMember) VALUES (?, ?, "
      "?, ?, ?)",
      {mobileNbr, std::int64_t{isSessionRoad(type)}, address, now, std::int64_t{wrong.ofMember}});
  if (wrong.fromAddress + 1 == bounds::kWrongCodesPerDay) {
    sys::Log::write("sandbox: the codes of " + mobileNbr + " on " + roadsNamed(type) +
                    " are refused to " + address + " for a day after " +
                    std::to_string(bounds::kWrongCodesPerDay) + " wrong tries from it");
  }
  if (wrong.nextClosesToStrangers(bounds::kWrongCodesPerNumber)) {
    sys::Log::write("sandbox: the codes of " + mobileNbr + " on " + roadsNamed(type) +
                    " are refused for a day to every address but its member's logins' after " +
                    std::to_string(bounds::kWrongCodesPerNumber) + " wrong tries from them");
  }
  if (wrongTries + 1 >= bounds::kCodeTries) {
    db.run("DELETE FROM verifyCodes WHERE mobileNbr = ? AND type = ?", {mobileNbr, road});
    sys::Log::write("sandbox: the code of " + mobileNbr + " (type " + std::to_string(type) +
                    ") is void after " + std::to_string(bounds::kCodeTries) + " wrong tries");
  } else {
    db.run("UPDATE verifyCodes SET wrongTries = ? WHERE mobileNbr = ? AND type = ?",
           {wrongTries + 1, mobileNbr, road});
  }
  transaction.commit();
  return returncode::kWrongCode;
}

void spendCode(SandboxStore& store, const std::string& mobileNbr, int type) {
  store.database().run("DELETE FROM verifyCodes WHERE mobileNbr = ? AND type = ?",
                       {mobileNbr, static_cast<std::int64_t>(type)});
}

void passCodeTime(Database& db, std::int64_t seconds) {
  Transaction transaction(db);
  for (const auto& [table, column] : storeWindowTimes()) {
    const std::string name = store::quoteIdentifier(column);
    db.run("UPDATE " + store::quoteIdentifier(table) + " SET " + name + " = " + name + " - ?",
           {seconds});
  }
  transaction.commit();
}

int loginPasswordRefusal(SandboxStore& store, std::int64_t userId, const std::string& digest,
                         const std::string& address, int wrongCode) {
  Database& db = store.database();
  const std::int64_t now = SandboxStore::now();
  const WrongTriesToday tries =
      wrongTriesToday(db, "wrongLogins", "userId = ?", {userId}, userId, address, now);
  // The address's own tries make it wait rather than close it for the day.
  if (tries.lastFromAddress + loginWait(tries.fromAddress) > now)
    return returncode::kAccountRestricted;
  if (tries.strangersAtBound(bounds::kWrongLoginsPerNumber)) return returncode::kAccountRestricted;
  if (store.checkPassword(userId, digest)) {
    db.run("DELETE FROM wrongLogins WHERE userId = ? AND address = ?", {userId, address});
    rememberLoginAddress(store, userId, address);
    return 0;
  }
  forgetWrongTriesPast(db, "wrongLogins", now);
  db.run("INSERT INTO wrongLogins (userId, address, triedAt) VALUES (?, ?, ?)",
         {userId, address, now});
  const std::int64_t wrong = tries.fromAddress + 1;
  if (const std::int64_t wait = loginWait(wrong)) {
    sys::Log::write("sandbox: logins of member " + std::to_string(userId) + " from " + address +
                    " wait " + std::to_string(wait) + " s after " + std::to_string(wrong) +
                    " wrong passwords in a row");
  }
  if (tries.nextClosesToStrangers(bounds::kWrongLoginsPerNumber)) {
    sys::Log::write("sandbox: logins of member " + std::to_string(userId) +
                    " are refused to every address but his logins' after " +
                    std::to_string(bounds::kWrongLoginsPerNumber) +
                    " wrong passwords from them in a day");
  }
  return wrongCode;
}

void rememberLoginAddress(SandboxStore& store, std::int64_t userId, const std::string& address) {
  Database& db = store.database();
  db.run("INSERT OR REPLACE INTO loginAddresses (userId, address, loggedInAt) VALUES (?, ?, ?)",
         {userId, address, SandboxStore::now()});
  db.run(
      "DELETE FROM loginAddresses WHERE userId = ? AND address NOT IN (SELECT address FROM "
      "loginAddresses WHERE userId = ? ORDER BY loggedInAt DESC, rowid DESC LIMIT ?)",
      {userId, userId, std::int64_t{bounds::kLoginAddresses}});
}

void newLoginPassword(SandboxStore& store, std::int64_t userId, const std::string& address) {
  store.database().run("DELETE FROM wrongLogins WHERE userId = ?", {userId});
  rememberLoginAddress(store, userId, address);
}

void setDrawPassword(SandboxStore& store, std::int64_t userId, const std::string& digest) {
  const std::string salt = SandboxStore::newSalt();
  store.database().run("INSERT OR REPLACE INTO drawPasswords (userId, salt, hash) VALUES (?, ?, ?)",
                       {userId, salt, SandboxStore::hashDigest(digest, salt)});
  // A new password, set or reset with an SMS code, ends a lock.
  store.database().run("DELETE FROM drawPasswordTries WHERE userId = ?", {userId});
}

bool hasDrawPassword(SandboxStore& store, std::int64_t userId) {
  return store.database().query("SELECT 1 FROM drawPasswords WHERE userId = ?", {userId}).step();
}

bool checkDrawPassword(SandboxStore& store, std::int64_t userId, const std::string& digest) {
  auto statement =
      store.database().query("SELECT salt, hash FROM drawPasswords WHERE userId = ?", {userId});
  if (!statement.step()) return false;
  return SandboxStore::sameHash(SandboxStore::hashDigest(digest, statement.text(0)),
                                statement.text(1));
}

int drawPasswordRefusal(SandboxStore& store, std::int64_t userId, const std::string& digest,
                        int wrongCode) {
  Database& db = store.database();
  const std::int64_t now = SandboxStore::now();
  std::int64_t wrongInARow = 0;
  {
    auto statement = db.query(
        "SELECT wrongInARow, lockedUntil FROM drawPasswordTries WHERE userId = ?", {userId});
    if (statement.step()) {
      if (statement.integer(1) > now) return returncode::kNoPayRight;
      wrongInARow = statement.integer(0);
    }
  }
  if (checkDrawPassword(store, userId, digest)) {
    db.run("DELETE FROM drawPasswordTries WHERE userId = ?", {userId});
    return 0;
  }
  ++wrongInARow;
  if (wrongInARow >= bounds::kDrawPasswordTries) {
    db.run(
        "INSERT OR REPLACE INTO drawPasswordTries (userId, wrongInARow, lockedUntil) "
        "VALUES (?, 0, ?)",
        {userId, now + bounds::kDrawPasswordLock});
    sys::Log::write("sandbox: payment password of member " + std::to_string(userId) +
                    " locked after " + std::to_string(bounds::kDrawPasswordTries) + " wrong tries");
    return returncode::kNoPayRight;
  }
  db.run(
      "INSERT OR REPLACE INTO drawPasswordTries (userId, wrongInARow, lockedUntil) "
      "VALUES (?, ?, 0)",
      {userId, wrongInARow});
  return wrongCode;
}

bool isMobileNumber(const std::string& text) {
  return text.size() == 11 && text[0] == '1' && sys::isDigits(text);
}

bool nicknameTaken(SandboxStore& store, const std::string& nickname,
                   std::optional<std::int64_t> except) {
  return store.database()
      .query("SELECT 1 FROM members WHERE json_extract(profile, '$.userName') = ? AND userId <> ?",
             {nickname, except.value_or(-1)})
      .step();
}

bool isVerified(SandboxStore& store, std::int64_t userId) {
  const auto record = store.memberRecord(userId);
  const sys::Value* state = record ? sys::find(*record, "isCheck") : nullptr;
  return state && sys::integerValue(*state) == '1';
}

void setApproveRealNames(bool approve) {
  approveRealNames = approve;
}

void reviewRealName(SandboxStore& store, std::int64_t userId) {
  if (!approveRealNames) return;
  auto record = store.memberRecord(userId);
  if (!record) return;
  const sys::Value* state = sys::find(*record, "isCheck");
  if (state && sys::integerValue(*state) == '2') {
    store.updateMemberProfile(userId, {{"isCheck", static_cast<int>('1')}});
  }
}

}  // namespace sandbox::account
