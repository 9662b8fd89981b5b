/*
 * Keeps the sandbox's SMS codes, login-password waits and payment passwords in tables of the
 * member store that createTables makes and seed fills. requestCode sends or resends a road's code,
 * codeRefusal checks a typed code and counts wrong tries, and spendCode removes a code that
 * passed. codeRefusal returns 0 without removing the code, so a command must call spendCode after
 * it passes. loginPasswordRefusal and drawPasswordRefusal compare a password only while no wait or
 * lock holds. passCodeTime moves the stored times back so that time seems to pass.
 */
#include "AccountStore.h"

#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "PhoneInbox.h"
#include "platform/foundation/Log.h"

namespace sandbox::account {

namespace {

std::atomic<bool> approveRealNames{false};

void createTables(Database& db) {
  // verifyCodes keeps one code per number and type, so a new code for a road replaces the old one.
  // codesSent and wrongCodes are logs counted over the last kCodeDay. The three per-member tables
  // lose their rows when the member's row is deleted.
  db.exec(R"sql(
    CREATE TABLE verifyCodes (
      mobileNbr TEXT NOT NULL,
      type INTEGER NOT NULL,
      code TEXT NOT NULL,
      expiresAt INTEGER NOT NULL,
      wrongTries INTEGER NOT NULL DEFAULT 0,
      PRIMARY KEY (mobileNbr, type)
    );
    CREATE TABLE codesSent (
      mobileNbr TEXT NOT NULL,
      type INTEGER NOT NULL,
      sentAt INTEGER NOT NULL
    );
    CREATE INDEX codesSentByRoad ON codesSent (mobileNbr, type, sentAt);
    CREATE TABLE wrongCodes (
      mobileNbr TEXT NOT NULL,
      sessionRoad INTEGER NOT NULL,
      triedAt INTEGER NOT NULL
    );
    CREATE INDEX wrongCodesByNumber ON wrongCodes (mobileNbr, sessionRoad, triedAt);
    CREATE TABLE loginTries (
      userId INTEGER PRIMARY KEY REFERENCES members(userId) ON DELETE CASCADE,
      wrongInARow INTEGER NOT NULL,
      waitUntil INTEGER NOT NULL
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
}

// A seed with no "drawPasswords" key changes nothing. A malformed entry throws and ends the
// seeding. A plain password is turned into the upper-case MD5 hex the client sends, so it is
// stored as if set through a command.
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

// Registers the tables and the seeding with the store under the name "account".
const StoreExtensionRegistration registration({"account", 6, createTables, seed});

// `first`, twice as long for each of `count` past `from`, at most `longest`:
// the waits that grow past a bound (texts of a code, wrong login passwords).
std::int64_t doubledPast(std::int64_t first, std::int64_t from, std::int64_t count,
                         std::int64_t longest) {
  // The wait < longest guard stops the doubling once the bound is met, so a large count cannot
  // overflow. codeGap(17) with 55, 10 and 3600 gives 55, 110, ..., 3520, then 7040, which min cuts
  // to 3600.
  std::int64_t wait = first;
  for (std::int64_t k = from; k < count && wait < longest; ++k) wait *= 2;
  return std::min(wait, longest);
}

// The number's wrong tries of the last day on roads of the kind of `type`.
std::int64_t wrongCodesToday(Database& db, const std::string& mobileNbr, int type,
                             std::int64_t now) {
  // Counts by the session-road flag (0 or 1), not by type, so roads 1, 2 and 3 share one count and
  // 4, 19 and 40 another.
  auto statement = db.query(
      "SELECT COUNT(*) FROM wrongCodes WHERE mobileNbr = ? AND sessionRoad = ? AND triedAt > ?",
      {mobileNbr, std::int64_t{isSessionRoad(type)}, now - bounds::kCodeDay});
  return statement.step() ? statement.integer(0) : 0;
}

std::string roadsNamed(int type) {
  return isSessionRoad(type) ? "the roads of the member's own session (4, 19, 40)"
                             : "the roads open to anyone (1, 2, 3)";
}

}  // namespace

bool isSessionRoad(int type) {
  return type == 4 || type == 19 || type == 40;
}

// Below kCodesPerDay the loop runs no step, so the gap is kCodeInterval. At 12 texts it is 55 × 4
// = 220 s.
std::int64_t codeGap(std::int64_t sentToday) {
  return doubledPast(bounds::kCodeInterval, bounds::kCodesPerDay, sentToday,
                     bounds::kLongestCodeGap);
}

int requestCode(SandboxStore& store, const std::string& mobileNbr, int type) {
  Database& db = store.database();
  const std::int64_t road = type;
  const std::int64_t now = SandboxStore::now();
  // Past the wrong-try bound the request is refused before anything is read or written.
  if (wrongCodesToday(db, mobileNbr, type, now) >= bounds::kWrongCodesPerDay) {
    return kCodesRestricted;
  }
  std::int64_t sentToday = 0;
  std::int64_t lastSent = 0;
  {
    // Counts only this type's texts of the last day. MAX gives 0 when there are none.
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
  // Example: 3 texts today, the last 40 s ago, gives a gap of 55 s, so the code is not due. The
  // next line refuses unless a code is live and the day's quota is reached. In that case the
  // code's expiry is extended and 0 returned without a text.
  const bool due = sentToday == 0 || now - lastSent >= codeGap(sentToday);
  if (!due && (!live || sentToday < bounds::kCodesPerDay)) return kCodesRestricted;
  if (live) {
    // A live code is on the member's phone already, whoever asked: it lasts
    // kCodeLifetime from this request, and goes again as it is when due, so
    // his next try with it passes.
    db.run("UPDATE verifyCodes SET expiresAt = ? WHERE mobileNbr = ? AND type = ?",
           {now + kCodeLifetime, mobileNbr, road});
  }
  // Past the quota the gap may be long: the member who asks while a code is
  // live goes on with the one he has. Nothing is logged: a stranger may ask
  // without end, and only texts are bounded.
  if (!due) return 0;
  std::string code;
  if (live) {
    code = *live;
  } else {
    // Four random bytes are read as a 32-bit value and reduced modulo 1 000 000. "%06u" pads it to
    // six digits, which with the terminator fit the 8-byte buffer. A failing generator throws, and
    // no code is stored or sent.
    unsigned char bytes[4];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    const std::uint32_t value = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                                (std::uint32_t(bytes[2]) << 8) | bytes[3];
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(value % 1000000));
    code = digits;
    // Only an expired, spent or void code is replaced here.
    db.run(
        "INSERT OR REPLACE INTO verifyCodes (mobileNbr, type, code, expiresAt) VALUES (?, ?, ?, ?)",
        {mobileNbr, road, code, now + kCodeLifetime});
  }
  // What a day no longer counts is forgotten as the number's next code goes.
  db.run("DELETE FROM codesSent WHERE mobileNbr = ? AND sentAt <= ?",
         {mobileNbr, now - bounds::kCodeDay});
  // Runs after the prune of old rows, so the row just written is never removed.
  db.run("INSERT INTO codesSent (mobileNbr, type, sentAt) VALUES (?, ?, ?)",
         {mobileNbr, road, now});
  // Logged once, as the day's count reaches the quota exactly. Later texts pass it and are not
  // logged again.
  if (sentToday + 1 == bounds::kCodesPerDay) {
    sys::Log::write("sandbox: " + mobileNbr + " (type " + std::to_string(type) + ") got " +
                    std::to_string(bounds::kCodesPerDay) +
                    " texts in a day: the next wait longer, each twice the last");
  }
  // The SMS reaches the number's inbox on the sandbox's phones; the log
  // names it without the code, which is a secret like a password.
  phone::deliver(store, mobileNbr, type, code);
  sys::Log::write("sandbox: SMS to " + mobileNbr + " (type " + std::to_string(type) +
                  "): a verification code, in that number's inbox");
  return 0;
}

// Returns 0, kWrongCode or kCodesRestricted. An empty code is always refused.
int codeRefusal(SandboxStore& store, const std::string& mobileNbr, int type,
                const std::string& code) {
  Database& db = store.database();
  const std::int64_t road = type;
  const std::int64_t now = SandboxStore::now();
  const std::int64_t wrongToday = wrongCodesToday(db, mobileNbr, type, now);
  if (wrongToday >= bounds::kWrongCodesPerDay) return kCodesRestricted;
  std::string sent;
  std::int64_t wrongTries = 0;
  {
    auto statement = db.query(
        "SELECT code, wrongTries FROM verifyCodes WHERE mobileNbr = ? AND type = ? AND "
        "expiresAt > ?",
        {mobileNbr, road, now});
    // With no live code the answer is kWrongCode, and no wrong try is counted.
    if (!statement.step()) return kWrongCode;
    sent = statement.text(0);
    wrongTries = statement.integer(1);
  }
  if (!code.empty() && code == sent) return 0;
  db.run("DELETE FROM wrongCodes WHERE mobileNbr = ? AND triedAt <= ?",
         {mobileNbr, now - bounds::kCodeDay});
  db.run("INSERT INTO wrongCodes (mobileNbr, sessionRoad, triedAt) VALUES (?, ?, ?)",
         {mobileNbr, std::int64_t{isSessionRoad(type)}, now});
  if (wrongToday + 1 == bounds::kWrongCodesPerDay) {
    sys::Log::write("sandbox: the codes of " + mobileNbr + " on " + roadsNamed(type) +
                    " are refused for a day after " + std::to_string(bounds::kWrongCodesPerDay) +
                    " wrong tries");
  }
  // Example: a code with 4 wrong tries stored gets its fifth here and is deleted, so any later try
  // finds no live code.
  if (wrongTries + 1 >= bounds::kCodeTries) {
    db.run("DELETE FROM verifyCodes WHERE mobileNbr = ? AND type = ?", {mobileNbr, road});
    sys::Log::write("sandbox: the code of " + mobileNbr + " (type " + std::to_string(type) +
                    ") is void after " + std::to_string(bounds::kCodeTries) + " wrong tries");
  } else {
    db.run("UPDATE verifyCodes SET wrongTries = ? WHERE mobileNbr = ? AND type = ?",
           {wrongTries + 1, mobileNbr, road});
  }
  return kWrongCode;
}

void spendCode(SandboxStore& store, const std::string& mobileNbr, int type) {
  store.database().run("DELETE FROM verifyCodes WHERE mobileNbr = ? AND type = ?",
                       {mobileNbr, static_cast<std::int64_t>(type)});
}

// All four shifts commit together or not at all.
void passCodeTime(Database& db, std::int64_t seconds) {
  Transaction transaction(db);
  db.run("UPDATE verifyCodes SET expiresAt = expiresAt - ?", {seconds});
  db.run("UPDATE codesSent SET sentAt = sentAt - ?", {seconds});
  db.run("UPDATE wrongCodes SET triedAt = triedAt - ?", {seconds});
  db.run("UPDATE loginTries SET waitUntil = waitUntil - ?", {seconds});
  transaction.commit();
}

// While waitUntil is ahead of now, the answer is kCodesRestricted and the password is not
// compared. The caller chooses the code returned for a wrong password.
int loginPasswordRefusal(SandboxStore& store, std::int64_t userId, const std::string& digest,
                         int wrongCode) {
  Database& db = store.database();
  const std::int64_t now = SandboxStore::now();
  std::int64_t wrongInARow = 0;
  {
    auto statement =
        db.query("SELECT wrongInARow, waitUntil FROM loginTries WHERE userId = ?", {userId});
    if (statement.step()) {
      if (statement.integer(1) > now) return kCodesRestricted;
      wrongInARow = statement.integer(0);
    }
  }
  if (store.checkPassword(userId, digest)) {
    clearLoginTries(store, userId);
    return 0;
  }
  ++wrongInARow;
  std::int64_t wait = 0;
  // From the fifth wrong password in a row the wait is 60 s, then 120, 240 and 480, and from the
  // ninth 900 s. Below the threshold waitUntil is stored as 0.
  if (wrongInARow >= bounds::kLoginTries) {
    wait = doubledPast(bounds::kFirstLoginWait, bounds::kLoginTries, wrongInARow,
                       bounds::kLongestLoginWait);
    sys::Log::write("sandbox: logins of member " + std::to_string(userId) + " wait " +
                    std::to_string(wait) + " s after " + std::to_string(wrongInARow) +
                    " wrong passwords in a row");
  }
  db.run("INSERT OR REPLACE INTO loginTries (userId, wrongInARow, waitUntil) VALUES (?, ?, ?)",
         {userId, wrongInARow, wait > 0 ? now + wait : std::int64_t{0}});
  return wrongCode;
}

void clearLoginTries(SandboxStore& store, std::int64_t userId) {
  store.database().run("DELETE FROM loginTries WHERE userId = ?", {userId});
}

// Each set draws a fresh salt, so the same password stores a different hash each time.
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

// A member with no payment password never passes.
bool checkDrawPassword(SandboxStore& store, std::int64_t userId, const std::string& digest) {
  auto statement =
      store.database().query("SELECT salt, hash FROM drawPasswords WHERE userId = ?", {userId});
  if (!statement.step()) return false;
  return SandboxStore::sameHash(SandboxStore::hashDigest(digest, statement.text(0)),
                                statement.text(1));
}

// While lockedUntil is ahead of now, even the right password gets kDrawPasswordLocked.
int drawPasswordRefusal(SandboxStore& store, std::int64_t userId, const std::string& digest,
                        int wrongCode) {
  Database& db = store.database();
  const std::int64_t now = SandboxStore::now();
  std::int64_t wrongInARow = 0;
  {
    auto statement = db.query(
        "SELECT wrongInARow, lockedUntil FROM drawPasswordTries WHERE userId = ?", {userId});
    if (statement.step()) {
      if (statement.integer(1) > now) return kDrawPasswordLocked;
      wrongInARow = statement.integer(0);
    }
  }
  if (checkDrawPassword(store, userId, digest)) {
    db.run("DELETE FROM drawPasswordTries WHERE userId = ?", {userId});
    return 0;
  }
  ++wrongInARow;
  // The fifth wrong try answers the lock itself. It stores the count as 0, so after the lock the
  // member starts with five tries again.
  if (wrongInARow >= kDrawPasswordTries) {
    db.run(
        "INSERT OR REPLACE INTO drawPasswordTries (userId, wrongInARow, lockedUntil) "
        "VALUES (?, 0, ?)",
        {userId, now + kDrawPasswordLock});
    sys::Log::write("sandbox: payment password of member " + std::to_string(userId) +
                    " locked after " + std::to_string(kDrawPasswordTries) + " wrong tries");
    return kDrawPasswordLocked;
  }
  db.run(
      "INSERT OR REPLACE INTO drawPasswordTries (userId, wrongInARow, lockedUntil) "
      "VALUES (?, ?, 0)",
      {userId, wrongInARow});
  return wrongCode;
}

// Eleven ASCII digits with a leading 1: "12345678901" passes, and a 12-digit text or one with a
// blank fails.
bool isMobileNumber(const std::string& text) {
  if (text.size() != 11 || text[0] != '1') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool nicknameTaken(SandboxStore& store, const std::string& nickname,
                   std::optional<std::int64_t> except) {
  // except leaves the member's own row out, so keeping his own nickname is not a clash. With no
  // except the value -1 is used.
  return store.database()
      .query("SELECT 1 FROM members WHERE json_extract(profile, '$.userName') = ? AND userId <> ?",
             {nickname, except.value_or(-1)})
      .step();
}

// Atomic, since commands on several workers may read the flag while it is set.
void setApproveRealNames(bool approve) {
  approveRealNames = approve;
}

void reviewRealName(SandboxStore& store, std::int64_t userId) {
  if (!approveRealNames) return;
  auto record = store.memberRecord(userId);
  if (!record) return;
  const sys::Value* state = sys::find(*record, "isCheck");
  // isCheck holds character codes, so '2' is 50 and '1' is 49. The not-verified value 48 that
  // AccountCommands fills in is '0'. Nothing changes unless approval is switched on and the record
  // is in state '2'.
  if (state && sys::integerValue(*state) == '2') {
    store.updateMemberProfile(userId, {{"isCheck", static_cast<int>('1')}});
  }
}

}  // namespace sandbox::account
