#pragma once
// The sandbox's data in one SQLite file:
//
//   meta(key PRIMARY KEY, value)                 schema version, seed file, creation time
//   members(userId PRIMARY KEY, mobileNbr UNIQUE, passwordSalt, passwordHash, profile)
//       profile: the member's record as a JSON object (userName, realName, isCheck, ...),
//       keys in the order answers carry them; the password is kept only as
//       PBKDF2-HMAC-SHA256 of the upper-case MD5 digest the client sends
//   tokens(tokenHash PRIMARY KEY, userId -> members, issuedAt, expiresAt)
//       sessions; only a SHA-256 of each token is stored
//   accountFunds(userId PRIMARY KEY -> members, record)   fund figures per member (JSON)
//   projects(projectId PRIMARY KEY, projectType, sts, initiatorId, record)   JSON record
//   figures(name PRIMARY KEY, value)            platform figures (JSON), e.g. "controlLine"
//
// These are the store's own area: made and seeded before every other, its
// version the bare number that opens the schema stamp, brought up by numbered
// steps as the others are (SandboxStore.cpp). Each other area of the sandbox
// (projects, funds, circle, ...) adds its own tables and seed through a
// StoreExtension registered from its own source file:
//
//   const sandbox::StoreExtensionRegistration reg({"funds", 1,
//       [](sandbox::Database& db) { db.exec("CREATE TABLE bankCards (...)"); },
//       [](sandbox::SandboxStore& store, const sys::Value& seed) { ... }});
//
// The seed is sandbox/seed.json merged with every sandbox/seed/*.json beside
// it (top-level keys, in file-name order; a key given twice is an error), so
// each area keeps its sample data in a file of its own. Extensions run after
// the store's own tables, by name. The schema stamp gives the own area's
// version, then names every extension with its version. A store whose stamp
// names the same areas, each at its version or at an earlier one the area has
// steps up from, is brought up to date in one transaction as it opens (the
// own area's steps first, then the others' by area name, each by version),
// keeping what it holds; any other store is rebuilt from the seed.
// An area the stamp does not name stands at version 0: its step from 0
// (when it has one) takes up the tables it kept before the stamp named it.
//
// The store is made from a readable seed file (sandbox/seed.json) the first
// time; afterwards it keeps what the commands wrote. Not thread-safe: the
// server runs one command at a time.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Contract.h"
#include "platform/foundation/Value.h"
#include "platform/store/Database.h"

namespace sandbox {

// The SQLite layer the client's object store uses too.
using store::Database;
using store::DatabaseError;
using store::SqlValue;
using store::Statement;

// BEGIN IMMEDIATE ... COMMIT, rolled back unless commit() ran. The IM server
// writes the same file on a connection of its own: a transaction that read
// before taking SQLite's write lock could find the file changed and fail at
// its first write, so every transaction here takes that lock at its start
// (waiting its turn as any writer does).
class Transaction : public store::Transaction {
 public:
  explicit Transaction(store::Database& db) : store::Transaction(db, true) {}
};

class SandboxStore;

// Helpers of the areas' tables and seeds: a value as one line of JSON, as the
// records are stored (throws when it cannot be written), and the error of a
// malformed seed ("seed file: " and what is wrong).
std::string compactJson(const sys::Value& value);
[[noreturn]] void badSeed(const std::string& what);

// A column of times (seconds since 1970) of an area's table.
struct TimeColumn {
  std::string table;
  std::string column;
};

struct StoreExtension {
  std::string name;
  int version = 1;
  // Creates the area's tables (the store is empty of them).
  std::function<void(Database&)> createTables;
  // Fills them from the merged seed; may be empty.
  std::function<void(SandboxStore&, const sys::Value& seed)> seed;
  // The times the area's windows of the SMS codes and the guesses run by (a
  // code's life, a day of texts or wrong tries, the newest login addresses):
  // account::passCodeTime moves them all at once, so that a test passes a
  // window rather than waits it out.
  std::vector<TimeColumn> windowTimes = {};
};

// The windowTimes of every area.
std::vector<TimeColumn> storeWindowTimes();

// The steps that bring an area's tables of a store made by an earlier build
// up to its version: the step of key v takes them from version v to v + 1.
using StoreUpgrades = std::map<int, std::function<void(Database&)>>;

struct StoreExtensionRegistration {
  explicit StoreExtensionRegistration(StoreExtension extension, StoreUpgrades upgrades = {});
};

class SandboxStore {
 public:
  // Opens (or creates) the file. When it holds no schema yet, or `reset` is
  // set, it is built afresh from `seedFile`. Throws on a malformed seed.
  SandboxStore(const std::filesystem::path& dbFile, const std::filesystem::path& seedFile,
               bool reset = false);

  // Members.
  std::optional<std::int64_t> memberIdByMobile(const std::string& mobileNbr);
  bool memberExists(std::int64_t userId);
  // The same, read on `db` (a connection of another thread to this store's
  // file).
  static bool memberExists(Database& db, std::int64_t userId);
  // Whether `digest` (the MD5 hex the client sends, in either case) is the
  // member's password.
  bool checkPassword(std::int64_t userId, const std::string& digest);
  // Makes `digest` (MD5 hex, either case) the member's login password.
  void setPassword(std::int64_t userId, const std::string& digest);
  // A new member with this number, password digest and profile; its id is
  // one above the highest so far. Throws when the number is taken.
  std::int64_t createMember(const std::string& mobileNbr, const std::string& digest,
                            const sys::Value& profile);
  // Moves the member to another mobile number (unique).
  void changeMobile(std::int64_t userId, const std::string& mobileNbr);
  // The member's record: userId, mobileNbr and the profile. `forOwner`
  // false leaves out what only the member may see (mobile number, identity
  // card).
  std::optional<sys::Value> memberRecord(std::int64_t userId, bool forOwner = true);
  // Merges `fields` into the member's profile.
  void updateMemberProfile(std::int64_t userId, const sys::Value& fields);

  // Sessions. A fresh random token valid for `lifetimeSeconds`.
  std::string issueToken(std::int64_t userId, std::int64_t lifetimeSeconds);
  // The member of a known, unexpired token.
  std::optional<std::int64_t> memberForToken(const std::string& token);
  // The same, read on `db` (a connection of another thread to this store's
  // file).
  static std::optional<std::int64_t> memberForToken(Database& db, const std::string& token);
  void revokeToken(const std::string& token);
  // Ends every session of the member but the one of `kept` (every one when
  // empty): whoever held the old password is shut out once it changes.
  void endSessions(std::int64_t userId, const std::string& kept = {});
  // Rises each time sessions end before their time (a logout, a password
  // reset or change), after their tokens have left the store: whoever keeps
  // what he learned of sessions reads them again once it has moved.
  std::uint64_t endedSessions() const { return endedSessions_.load(); }
  // The members whose sessions ended so since the last call, each once:
  // whoever tells the IM server of ended sessions takes them (any thread).
  std::vector<std::int64_t> takeEndedMembers();

  // Figures and records.
  std::optional<sys::Value> figure(const std::string& name);
  std::optional<sys::Value> accountFund(std::int64_t userId);
  std::optional<sys::Value> project(std::int64_t projectId);

  Database& database() { return db_; }
  // The moment the store was made from the seed (seconds since 1970): what
  // the seed's dates count from, one reading of the clock for all of them.
  std::int64_t createdAt();

  // Helpers shared with the commands.
  static std::string md5UpperHex(const std::string& text);
  static std::int64_t now();

 private:
  std::atomic<std::uint64_t> endedSessions_{0};
  void sessionsEnded(std::int64_t userId);
  std::mutex endedMutex_;
  std::vector<std::int64_t> endedMembers_;  // under endedMutex_
  void createSchema();
  static std::string schemaStamp();
  void seed(const sys::Value& seed, const std::filesystem::path& seedFile);
  bool hasSchema();
  // Brings a store made by an earlier build up to date through its areas'
  // upgrade steps; false (nothing changed) when there is no way up.
  bool upgradeSchema();
  static std::string hashPassword(const std::string& digest, const std::string& salt);

 public:
  // Salted PBKDF2-HMAC-SHA256 of a digest, compared in constant time; the
  // digest's case does not matter (the platform's server compares digests
  // case-insensitively). Shared with the payment passwords.
  static std::string newSalt();
  static std::string hashDigest(const std::string& digest, const std::string& salt);
  static bool sameHash(const std::string& given, const std::string& expected);

  // The key a token is kept under (tokens.tokenHash): its SHA-256 in hex.
  static std::string tokenHash(const std::string& token);

 private:
  Database db_;
  // The server's lock keeps the commands one at a time: checked builds stop
  // at a second thread inside.
  sys::OneThreadAtATime oneThread_;
};

}  // namespace sandbox
