#include "AccountStore.h"

#include <openssl/rand.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "PhoneInbox.h"
#include "platform/foundation/Log.h"

namespace sandbox::account {

namespace {

std::atomic<bool> approveRealNames{false};

void createTables(Database& db) {
  db.exec(R"sql(
    CREATE TABLE verifyCodes (
      mobileNbr TEXT NOT NULL,
      type INTEGER NOT NULL,
      code TEXT NOT NULL,
      expiresAt INTEGER NOT NULL,
      wrongTries INTEGER NOT NULL DEFAULT 0,
      PRIMARY KEY (mobileNbr, type)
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

const StoreExtensionRegistration registration({"account", 3, createTables, seed});

}  // namespace

std::string issueCode(SandboxStore& store, const std::string& mobileNbr, int type) {
  unsigned char bytes[4];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  const std::uint32_t value = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                              (std::uint32_t(bytes[2]) << 8) | bytes[3];
  char code[8];
  std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(value % 1000000));
  store.database().run(
      "INSERT OR REPLACE INTO verifyCodes (mobileNbr, type, code, expiresAt) VALUES (?, ?, ?, ?)",
      {mobileNbr, static_cast<std::int64_t>(type), std::string(code),
       SandboxStore::now() + kCodeLifetime});
  // The SMS reaches the number's inbox on the sandbox's phones; the log
  // names it without the code, which is a secret like a password.
  phone::deliver(store, mobileNbr, type, code);
  sys::Log::write("sandbox: SMS to " + mobileNbr + " (type " + std::to_string(type) +
                  "): a verification code, in that number's inbox");
  return code;
}

bool codeMatches(SandboxStore& store, const std::string& mobileNbr, int type,
                 const std::string& code) {
  Database& db = store.database();
  const std::int64_t road = type;
  std::string sent;
  std::int64_t wrongTries = 0;
  {
    auto statement = db.query(
        "SELECT code, wrongTries FROM verifyCodes WHERE mobileNbr = ? AND type = ? AND "
        "expiresAt > ?",
        {mobileNbr, road, SandboxStore::now()});
    if (!statement.step()) return false;
    sent = statement.text(0);
    wrongTries = statement.integer(1);
  }
  if (!code.empty() && code == sent) return true;
  if (wrongTries + 1 >= kCodeTries) {
    db.run("DELETE FROM verifyCodes WHERE mobileNbr = ? AND type = ?", {mobileNbr, road});
    sys::Log::write("sandbox: the code of " + mobileNbr + " (type " + std::to_string(type) +
                    ") is void after " + std::to_string(kCodeTries) + " wrong tries");
  } else {
    db.run("UPDATE verifyCodes SET wrongTries = ? WHERE mobileNbr = ? AND type = ?",
           {wrongTries + 1, mobileNbr, road});
  }
  return false;
}

void spendCode(SandboxStore& store, const std::string& mobileNbr, int type) {
  store.database().run("DELETE FROM verifyCodes WHERE mobileNbr = ? AND type = ?",
                       {mobileNbr, static_cast<std::int64_t>(type)});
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
      if (statement.integer(1) > now) return kDrawPasswordLocked;
      wrongInARow = statement.integer(0);
    }
  }
  if (checkDrawPassword(store, userId, digest)) {
    db.run("DELETE FROM drawPasswordTries WHERE userId = ?", {userId});
    return 0;
  }
  ++wrongInARow;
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

bool isMobileNumber(const std::string& text) {
  if (text.size() != 11 || text[0] != '1') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool nicknameTaken(SandboxStore& store, const std::string& nickname,
                   std::optional<std::int64_t> except) {
  return store.database()
      .query("SELECT 1 FROM members WHERE json_extract(profile, '$.userName') = ? AND userId <> ?",
             {nickname, except.value_or(-1)})
      .step();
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
