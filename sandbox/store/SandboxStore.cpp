/*
 * Keeps the sandbox's lasting state in one database: members with salted password hashes, sessions
 * stored only as token hashes, account funds, projects and named figures. The constructor either
 * keeps a store whose schema stamp matches this build, climbs it through the registered upgrade
 * steps, or drops every table and rebuilds it from the seed JSON, after which each registered
 * extension creates and seeds its own tables. Extensions register by name into static maps, and
 * their names and versions make up the stamp, so every registration has to be done before a store
 * is opened. Sessions that end are gathered into a list under their own mutex, which the IM server
 * empties with takeEndedMembers.
 */
#include "store/SandboxStore.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Bounds.h"
#include "platform/crypto/Hex.h"
#include "platform/crypto/Md5.h"
#include "platform/crypto/PasswordDigest.h"
#include "platform/crypto/SameSecret.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/JsonText.h"

namespace sandbox {

// Throws rather than storing an empty text when the value cannot be written.
std::string compactJson(const sys::Value& value) {
  auto text = sys::JsonText::writeCompact(value);
  if (!text) throw std::runtime_error("value cannot be written as JSON");
  return *text;
}

// Every seed problem becomes a runtime_error whose message starts with "seed file: ", thrown from
// inside the rebuild's transaction.
void badSeed(const std::string& what) {
  throw std::runtime_error("seed file: " + what);
}

namespace {
// The store's own area: the tables every other area's refer to (meta,
// members, tokens, accountFunds, projects, figures). It is made and seeded
// before the others, and its version opens the schema stamp as a bare number,
// as it did before the stamp named areas. Version 2 indexes the sessions.
constexpr int kOwnVersion = 2;

// The sessions are found by member and by expiry when a login drops what is
// past its age or its count (issueToken).
void indexSessions(Database& db) {
  // IF NOT EXISTS lets this run both on a fresh rebuild and as the version 1 step on a store that
  // may already have the indexes.
  db.exec(
      "CREATE INDEX IF NOT EXISTS tokensByMember ON tokens (userId, issuedAt);"
      "CREATE INDEX IF NOT EXISTS tokensByExpiry ON tokens (expiresAt);");
}

// The own area's steps, numbered as every area's are. A store of version 1
// was given the session indexes at each open (most have them already).
const StoreUpgrades& ownUpgrades() {
  // Keyed by the version a step starts from: step 1 takes a store from version 1 to 2.
  static const StoreUpgrades steps{{1, indexSessions}};
  return steps;
}

// An area's way up: its steps from the version a store holds to the build's.
struct Climb {
  // Steps of one area, looked up by the version each one leaves.
  const StoreUpgrades* steps;
  int from;
  int to;
  // Every version from `from` up to `to` - 1 needs a step. Example: from 1 to 2 needs step 1 only;
  // from 0 to 2 needs steps 0 and 1, so with only {1} a store at 0 is refused; from == to needs
  // none; a store newer than the build (from > to) is refused.
  bool possible() const {
    if (from > to) return false;
    for (int version = from; version < to; ++version) {
      if (!steps->count(version)) return false;
    }
    return true;
  }
  // Only called after possible() returned true, since at() throws for a missing step.
  void run(Database& db) const {
    for (int version = from; version < to; ++version) steps->at(version)(db);
  }
};

// A version as the stamp writes it, nothing after its digits.
std::optional<int> stampedVersion(const std::string& text) {
  // stoi skips leading whitespace and takes a sign; "2x" reads 2 with one character used and is
  // refused, and text that is no number or overflows int throws and gives nullopt.
  try {
    std::size_t used = 0;
    const int version = std::stoi(text, &used);
    if (used != text.size()) return std::nullopt;
    return version;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// 16 bytes give 32 lowercase hex characters; throws when RAND_bytes reports failure.
std::string randomHex(std::size_t bytes) {
  std::string buffer(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(buffer.data()), static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("no random bytes");
  }
  return crypto::lowerHex(buffer);
}

// DatabaseError tells a stored row that does not parse apart from a seed error.
sys::Value parse(const std::string& text) {
  auto value = sys::JsonText::read(text);
  if (!value) throw DatabaseError("stored JSON is malformed");
  return *value;
}

// Function-local statics, so registrations made during static initialisation in other files find
// the map built whatever the order. std::map keeps names sorted, which fixes the order of the
// stamp and of table creation and seeding.
std::map<std::string, StoreExtension>& extensions() {
  static std::map<std::string, StoreExtension> map;
  return map;
}

std::map<std::string, StoreUpgrades>& upgrades() {
  static std::map<std::string, StoreUpgrades> map;
  return map;
}

// seed.json, then every *.json of the folder "seed" beside it, by name.
sys::Value readSeed(const std::filesystem::path& seedFile) {
  // Each file must read as a JSON object; otherwise the seed error names the file.
  auto readObject = [](const std::filesystem::path& file) {
    std::string bytes;
    if (!sys::readFile(file, bytes)) badSeed(file.string() + " cannot be read");
    auto value = sys::JsonText::read(bytes);
    if (!value || !value->is_object()) badSeed(file.string() + " is not a JSON object");
    return *value;
  };
  sys::Value merged = readObject(seedFile);
  std::vector<std::filesystem::path> parts;
  // The error_code overloads let a missing or unreadable folder leave `parts` empty instead of
  // throwing.
  std::error_code error;
  const auto folder = seedFile.parent_path() / "seed";
  if (std::filesystem::is_directory(folder, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.path().extension() == ".json") parts.push_back(entry.path());
    }
  }
  // Sorted by path, so the files merge in name order whatever the folder listing gives.
  std::sort(parts.begin(), parts.end());
  for (const auto& part : parts) {
    const sys::Value object = readObject(part);
    for (const auto& [key, value] : object.items()) {
      // A top-level key may come from one file only: if seed.json and seed/extra.json both give
      // "members", loading fails rather than one overriding the other.
      if (merged.contains(key)) badSeed(part.string() + " gives \"" + key + "\" again");
      merged[key] = value;
    }
  }
  return merged;
}

// Only a JSON integer passes: 3.0 or "3" is a seed error naming `where` and the key.
std::int64_t requiredInteger(const sys::Value& object, const char* key, const std::string& where) {
  const sys::Value* value = sys::find(object, key);
  if (!value || !value->is_number_integer()) badSeed(where + " needs the integer \"" + key + "\"");
  return value->get<std::int64_t>();
}

// An empty text counts as missing.
std::string requiredText(const sys::Value& object, const char* key, const std::string& where) {
  auto value = sys::stringAt(object, key);
  if (!value || value->empty()) badSeed(where + " needs the text \"" + key + "\"");
  return *value;
}
}  // namespace

SandboxStore::SandboxStore(const std::filesystem::path& dbFile,
                           const std::filesystem::path& seedFile, bool reset)
    : db_(dbFile) {
  // The store keeps the SMS codes in the clear: its file, made by Database,
  // is the user's alone, and its write-ahead log and index with it.
  // Many small writes (sessions, IM messages waiting and taken): the
  // write-ahead log with normal syncing keeps each one cheap and still
  // survives a crash of the process.
  db_.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
  // On reset, or when neither check keeps the store, every table is rebuilt from the seed and all
  // stored members, sessions and changes go. The seed is read first, so a bad seed file throws
  // before any table is dropped.
  if (!reset && (hasSchema() || upgradeSchema())) return;
  const sys::Value seedValue = readSeed(seedFile);
  // Turned off outside the transaction so the tables can be dropped despite their references to
  // one another, and back on once the rebuild is committed.
  db_.exec("PRAGMA foreign_keys = OFF");
  Transaction transaction(db_);
  // Drops every table the database holds, including extension tables and any this build no longer
  // knows.
  for (const auto& table : store::tableNames(db_))
    db_.exec("DROP TABLE IF EXISTS " + store::quoteIdentifier(table));
  // The own tables come first, since the others refer to them; every extension creates its tables
  // before any extension seeds, so one extension's seed may write into another's tables.
  createSchema();
  seed(seedValue, seedFile);
  for (auto& [name, extension] : extensions()) {
    if (extension.createTables) extension.createTables(db_);
  }
  for (auto& [name, extension] : extensions()) {
    if (extension.seed) extension.seed(*this, seedValue);
  }
  // createSchema makes no indexes, so the rebuilt store gets the session indexes here.
  indexSessions(db_);
  transaction.commit();
  db_.exec("PRAGMA foreign_keys = ON");
}

// A second registration under the same name replaces the first extension together with its steps.
StoreExtensionRegistration::StoreExtensionRegistration(StoreExtension extension,
                                                       StoreUpgrades steps) {
  std::string name = extension.name;
  extensions()[name] = std::move(extension);
  upgrades()[name] = std::move(steps);
}

// Joins the windowTimes of every extension, in name order.
std::vector<TimeColumn> storeWindowTimes() {
  std::vector<TimeColumn> columns;
  for (const auto& [name, extension] : extensions()) {
    columns.insert(columns.end(), extension.windowTimes.begin(), extension.windowTimes.end());
  }
  return columns;
}

// Example: own version 2 with extensions "a" at 3 and "b" at 1 gives "2 a@3 b@1"; only a build
// with exactly these areas and versions matches it.
std::string SandboxStore::schemaStamp() {
  std::string stamp = std::to_string(kOwnVersion);
  for (const auto& [name, extension] : extensions()) {
    stamp += " " + name + "@" + std::to_string(extension.version);
  }
  return stamp;
}

// The stored stamp must equal this build's text exactly; any other stamp goes to upgradeSchema.
bool SandboxStore::hasSchema() {
  if (!store::hasTable(db_, "meta")) return false;
  auto statement =
      db_.query("SELECT value FROM meta WHERE key = ?", {std::string("schemaVersion")});
  return statement.step() && statement.text(0) == schemaStamp();
}

// Returning false sends the constructor to a full rebuild; that happens for a store without meta
// or stamp, a stamp that does not parse, an area this build lacks, or an area with no path of
// steps.
bool SandboxStore::upgradeSchema() {
  if (!store::hasTable(db_, "meta")) return false;
  std::string stamp;
  {
    auto statement =
        db_.query("SELECT value FROM meta WHERE key = ?", {std::string("schemaVersion")});
    if (!statement.step()) return false;
    stamp = statement.text(0);
  }
  // "<own version> <name>@<version> ...", the names in order.
  std::istringstream words(stamp);
  std::string own;
  // The first word is the own area's bare version.
  if (!(words >> own)) return false;
  const std::optional<int> ownVersion = stampedVersion(own);
  if (!ownVersion) return false;
  std::map<std::string, int> stored;
  for (std::string word; words >> word;) {
    const auto at = word.rfind('@');
    // Each later word must be "<name>@<version>"; rfind takes the last '@', so a name may itself
    // hold one.
    if (at == std::string::npos) return false;
    const std::optional<int> version = stampedVersion(word.substr(at + 1));
    if (!version) return false;
    stored[word.substr(0, at)] = *version;
  }
  for (const auto& [name, version] : stored) {
    // A store naming an area this build does not register cannot be climbed.
    if (!extensions().count(name)) return false;
  }
  // The own area first, then the others by name. An area the stamp does not
  // name kept its tables outside it (if any): it stands at version 0, and
  // only an area with a step from there takes such a store.
  std::vector<Climb> climbs{{&ownUpgrades(), *ownVersion, kOwnVersion}};
  for (const auto& [name, extension] : extensions()) {
    const auto kept = stored.find(name);
    // Areas absent from the stamp start from 0.
    climbs.push_back(
        {&upgrades()[name], kept == stored.end() ? 0 : kept->second, extension.version});
  }
  // Every climb is checked before any step runs, so no area is changed when another cannot climb.
  for (const auto& climb : climbs) {
    if (!climb.possible()) return false;
  }
  Transaction transaction(db_);
  for (const auto& climb : climbs) climb.run(db_);
  // The new stamp is written in the same transaction as the steps.
  db_.run("UPDATE meta SET value = ? WHERE key = ?", {schemaStamp(), std::string("schemaVersion")});
  transaction.commit();
  return true;
}

void SandboxStore::createSchema() {
  // tokens keeps only hashes; with foreign keys on, deleting a member removes his tokens and fund
  // record, and initiatorId may be NULL for a project with no initiator.
  db_.exec(R"sql(
    CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE members (
      userId INTEGER PRIMARY KEY,
      mobileNbr TEXT NOT NULL UNIQUE,
      passwordSalt TEXT NOT NULL,
      passwordHash TEXT NOT NULL,
      profile TEXT NOT NULL
    );
    CREATE TABLE tokens (
      tokenHash TEXT PRIMARY KEY,
      userId INTEGER NOT NULL REFERENCES members(userId) ON DELETE CASCADE,
      issuedAt INTEGER NOT NULL,
      expiresAt INTEGER NOT NULL
    );
    CREATE TABLE accountFunds (
      userId INTEGER PRIMARY KEY REFERENCES members(userId) ON DELETE CASCADE,
      record TEXT NOT NULL
    );
    CREATE TABLE projects (
      projectId INTEGER PRIMARY KEY,
      projectType INTEGER NOT NULL,
      sts INTEGER NOT NULL,
      initiatorId INTEGER REFERENCES members(userId),
      record TEXT NOT NULL
    );
    CREATE TABLE figures (name TEXT PRIMARY KEY, value TEXT NOT NULL);
  )sql");
}

void SandboxStore::seed(const sys::Value& seed, const std::filesystem::path& seedFile) {
  // createdAt is read back by createdAt(); seedFile records which file built the store.
  db_.run("INSERT INTO meta (key, value) VALUES (?, ?), (?, ?), (?, ?)",
          {std::string("schemaVersion"), schemaStamp(), std::string("seedFile"), seedFile.string(),
           std::string("createdAt"), std::to_string(now())});

  const sys::Value* members = sys::find(seed, "members");
  // "members" is required; "projects" and "figures" may be left out.
  if (!members || !members->is_array()) badSeed("\"members\" must be an array");
  for (const auto& member : *members) {
    if (!member.is_object()) badSeed("a member must be an object");
    std::int64_t userId = requiredInteger(member, "userId", "a member");
    std::string where = "member " + std::to_string(userId);
    std::string mobile = requiredText(member, "mobileNbr", where);
    std::string password = requiredText(member, "password", where);
    sys::Value profile = sys::Value::object();
    // The profile is every member key except those stored in their own columns or tables.
    for (const auto& [key, value] : member.items()) {
      if (key == "userId" || key == "mobileNbr" || key == "password" || key == "tokens" ||
          key == "accountFund") {
        continue;
      }
      profile[key] = value;
    }
    std::string salt = newSalt();
    db_.run(
        "INSERT INTO members (userId, mobileNbr, passwordSalt, passwordHash, profile) "
        "VALUES (?, ?, ?, ?, ?)",
        {userId, mobile, salt, hashDigest(md5UpperHex(password), salt), compactJson(profile)});
    if (const sys::Value* tokens = sys::find(member, "tokens")) {
      if (!tokens->is_array()) badSeed(where + ": \"tokens\" must be an array");
      for (const auto& token : *tokens) {
        std::string text = requiredText(token, "token", where + " token");
        std::int64_t validFor = requiredInteger(token, "validFor", where + " token");
        // A seed token lives `validFor` seconds from the rebuild; only its hash is stored.
        db_.run("INSERT INTO tokens (tokenHash, userId, issuedAt, expiresAt) VALUES (?, ?, ?, ?)",
                {tokenHash(text), userId, now(), now() + validFor});
      }
    }
    if (const sys::Value* fund = sys::find(member, "accountFund")) {
      if (!fund->is_object()) badSeed(where + ": \"accountFund\" must be an object");
      db_.run("INSERT INTO accountFunds (userId, record) VALUES (?, ?)",
              {userId, compactJson(*fund)});
    }
  }

  if (const sys::Value* projects = sys::find(seed, "projects")) {
    if (!projects->is_array()) badSeed("\"projects\" must be an array");
    for (const auto& project : *projects) {
      std::int64_t projectId = requiredInteger(project, "projectId", "a project");
      std::string where = "project " + std::to_string(projectId);
      const sys::Value* type = sys::find(project, "projectType");
      const sys::Value* initiator = sys::find(project, "initiatorId");
      // The record keeps the whole seed object; projectType is 0 when absent, sts is required and
      // initiatorId is NULL when absent.
      db_.run(
          "INSERT INTO projects (projectId, projectType, sts, initiatorId, record) "
          "VALUES (?, ?, ?, ?, ?)",
          {projectId, static_cast<std::int64_t>(type ? sys::integerValue(*type) : 0),
           requiredInteger(project, "sts", where),
           initiator ? SqlValue(static_cast<std::int64_t>(sys::integerValue(*initiator)))
                     : SqlValue(nullptr),
           compactJson(project)});
    }
  }

  if (const sys::Value* figures = sys::find(seed, "figures")) {
    if (!figures->is_object()) badSeed("\"figures\" must be an object");
    for (const auto& [name, value] : figures->items()) {
      db_.run("INSERT INTO figures (name, value) VALUES (?, ?)",
              {name, value.is_structured() ? compactJson(value) : value.dump()});
    }
  }
}

std::optional<std::int64_t> SandboxStore::memberIdByMobile(const std::string& mobileNbr) {
  // Each public method holds the oneThread_ guard for the whole call.
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  auto statement = db_.query("SELECT userId FROM members WHERE mobileNbr = ?", {mobileNbr});
  if (!statement.step()) return std::nullopt;
  return statement.integer(0);
}

bool SandboxStore::memberExists(std::int64_t userId) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  return memberExists(db_, userId);
}

// Takes the connection as a parameter and enters no guard, unlike the overload above.
bool SandboxStore::memberExists(Database& db, std::int64_t userId) {
  return db.query("SELECT 1 FROM members WHERE userId = ?", {userId}).step();
}

bool SandboxStore::checkPassword(std::int64_t userId, const std::string& digest) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  auto statement =
      db_.query("SELECT passwordSalt, passwordHash FROM members WHERE userId = ?", {userId});
  if (!statement.step()) return false;
  // The given digest is hashed with the member's stored salt and compared with the stored hash; an
  // unknown member is false.
  return sameHash(hashDigest(digest, statement.text(0)), statement.text(1));
}

void SandboxStore::setPassword(std::int64_t userId, const std::string& digest) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  // Every change of password draws a new salt.
  const std::string salt = newSalt();
  db_.run("UPDATE members SET passwordSalt = ?, passwordHash = ? WHERE userId = ?",
          {salt, hashDigest(digest, salt), userId});
}

std::int64_t SandboxStore::createMember(const std::string& mobileNbr, const std::string& digest,
                                        const sys::Value& profile) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  // Each read ends before the write that follows it: a read still open
  // could not turn into a write once the IM server's connection has written.
  std::int64_t userId = 0;
  {
    // On an empty table the first id is 10001; otherwise one above the highest, so the id of a
    // removed highest member can be given again.
    auto statement = db_.query("SELECT COALESCE(MAX(userId), 10000) + 1 FROM members");
    statement.step();
    userId = statement.integer(0);
  }
  const std::string salt = newSalt();
  db_.run(
      "INSERT INTO members (userId, mobileNbr, passwordSalt, passwordHash, profile) "
      "VALUES (?, ?, ?, ?, ?)",
      {userId, mobileNbr, salt, hashDigest(digest, salt), compactJson(profile)});
  return userId;
}

void SandboxStore::changeMobile(std::int64_t userId, const std::string& mobileNbr) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  db_.run("UPDATE members SET mobileNbr = ? WHERE userId = ?", {mobileNbr, userId});
}

std::string SandboxStore::newSalt() {
  return randomHex(16);
}

// The digest is uppercased first, so a lowercase and an uppercase hex digest of one password give
// the same hash.
std::string SandboxStore::hashDigest(const std::string& digest, const std::string& salt) {
  std::string upper = digest;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return hashPassword(upper, salt);
}

bool SandboxStore::sameHash(const std::string& given, const std::string& expected) {
  return crypto::sameSecret(given, expected);
}

std::optional<sys::Value> SandboxStore::memberRecord(std::int64_t userId, bool forOwner) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  auto statement = db_.query("SELECT mobileNbr, profile FROM members WHERE userId = ?", {userId});
  if (!statement.step()) return std::nullopt;
  sys::Value record = sys::Value::object();
  record["userId"] = userId;
  // Others get neither the mobile number nor the profile's idCard.
  if (forOwner) record["mobileNbr"] = statement.text(0);
  const sys::Value profile = parse(statement.text(1));
  for (const auto& [key, value] : profile.items()) {
    if (!forOwner && key == "idCard") continue;
    record[key] = value;
  }
  return record;
}

void SandboxStore::updateMemberProfile(std::int64_t userId, const sys::Value& fields) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  sys::Value profile;
  {
    auto statement = db_.query("SELECT profile FROM members WHERE userId = ?", {userId});
    // An unknown member is ignored.
    if (!statement.step()) return;
    profile = parse(statement.text(0));
  }
  // Fields merge key by key at the top level; a field sent as null is stored as null.
  for (const auto& [key, value] : fields.items()) profile[key] = value;
  db_.run("UPDATE members SET profile = ? WHERE userId = ?", {compactJson(profile), userId});
}

std::string SandboxStore::issueToken(std::int64_t userId, std::int64_t lifetimeSeconds) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  // The token is returned in the clear only here; the store keeps its hash.
  std::string token = randomHex(16);
  // Every login writes a row: the expired ones go as the next is written,
  // and past his newest sessions a member's oldest ends.
  db_.run("DELETE FROM tokens WHERE expiresAt <= ?", {now()});
  db_.run("INSERT INTO tokens (tokenHash, userId, issuedAt, expiresAt) VALUES (?, ?, ?, ?)",
          {tokenHash(token), userId, now(), now() + lifetimeSeconds});
  bool ended = false;
  // After the insert, only the member's kMostSessionsPerMember newest tokens stay, ties on
  // issuedAt broken by rowid. Example: with a limit of 5 and 5 live tokens, the new one makes 6,
  // the oldest is deleted and `ended` becomes true.
  for (auto row = db_.query(
           "DELETE FROM tokens WHERE userId = ? AND rowid NOT IN (SELECT rowid FROM tokens "
           "WHERE userId = ? ORDER BY issuedAt DESC, rowid DESC LIMIT ?) RETURNING 1",
           {userId, userId, std::int64_t{bounds::kMostSessionsPerMember}});
       row.step();) {
    ended = true;
  }
  // Counted as every other end of a session is: the IM server ends the IM
  // session tied to it, and a poll it holds, at once.
  if (ended) {
    sessionsEnded(userId);
    ++endedSessions_;
  }
  return token;
}

std::optional<std::int64_t> SandboxStore::memberForToken(const std::string& token) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  return memberForToken(db_, token);
}

std::optional<std::int64_t> SandboxStore::memberForToken(Database& db, const std::string& token) {
  // An empty token matches nothing, and an expired token is refused even before a login deletes
  // it.
  if (token.empty()) return std::nullopt;
  auto statement = db.query("SELECT userId FROM tokens WHERE tokenHash = ? AND expiresAt > ?",
                            {tokenHash(token), now()});
  if (!statement.step()) return std::nullopt;
  return statement.integer(0);
}

void SandboxStore::revokeToken(const std::string& token) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  std::optional<std::int64_t> member;
  // A token that matched no row still counts as an ended session, but no member is recorded.
  for (auto row =
           db_.query("DELETE FROM tokens WHERE tokenHash = ? RETURNING userId", {tokenHash(token)});
       row.step();)
    member = row.integer(0);
  if (member) sessionsEnded(*member);
  ++endedSessions_;
}

void SandboxStore::endSessions(std::int64_t userId, const std::string& kept) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  // An empty `kept` binds an empty text, which no stored hash equals, so every session of the
  // member ends; the member is recorded even when he had none.
  db_.run("DELETE FROM tokens WHERE userId = ? AND tokenHash <> ?",
          {userId, kept.empty() ? std::string() : tokenHash(kept)});
  sessionsEnded(userId);
  ++endedSessions_;
}

void SandboxStore::sessionsEnded(std::int64_t userId) {
  // Each member is listed once until the list is taken.
  std::lock_guard guard(endedMutex_);
  if (std::find(endedMembers_.begin(), endedMembers_.end(), userId) == endedMembers_.end())
    endedMembers_.push_back(userId);
}

std::vector<std::int64_t> SandboxStore::takeEndedMembers() {
  std::lock_guard guard(endedMutex_);
  // Hands over the list and leaves an empty one.
  return std::exchange(endedMembers_, {});
}

std::optional<sys::Value> SandboxStore::figure(const std::string& name) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  auto statement = db_.query("SELECT value FROM figures WHERE name = ?", {name});
  if (!statement.step()) return std::nullopt;
  // Parsed without exceptions; a malformed value throws DatabaseError naming the figure.
  sys::Value value = sys::Value::parse(statement.text(0), nullptr, false);
  if (value.is_discarded()) throw DatabaseError("figure " + name + " is malformed");
  return value;
}

std::optional<sys::Value> SandboxStore::accountFund(std::int64_t userId) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  auto statement = db_.query("SELECT record FROM accountFunds WHERE userId = ?", {userId});
  if (!statement.step()) return std::nullopt;
  return parse(statement.text(0));
}

std::optional<sys::Value> SandboxStore::project(std::int64_t projectId) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  auto statement = db_.query("SELECT record FROM projects WHERE projectId = ?", {projectId});
  if (!statement.step()) return std::nullopt;
  return parse(statement.text(0));
}

std::string SandboxStore::md5UpperHex(const std::string& text) {
  std::string digest = crypto::md5Hex(text);
  std::transform(digest.begin(), digest.end(), digest.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return digest;
}

std::int64_t SandboxStore::createdAt() {
  sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
  auto row = db_.query("SELECT value FROM meta WHERE key = ?", {std::string("createdAt")});
  if (!row.step()) throw DatabaseError("the store has no creation time");
  // stoll throws when the stored text is no number.
  return std::stoll(row.text(0));
}

std::int64_t SandboxStore::now() {
  // Wall-clock seconds since 1970; token issue and expiry times use it.
  return static_cast<std::int64_t>(std::time(nullptr));
}

std::string SandboxStore::hashPassword(const std::string& digest, const std::string& salt) {
  std::string hash = crypto::PasswordDigest::derive(digest, salt);
  // An empty derived hash is taken as failure.
  if (hash.empty()) throw std::runtime_error("password hashing failed");
  return hash;
}

std::string SandboxStore::tokenHash(const std::string& token) {
  // Every call of a member hashes his token, on several threads at once: the
  // digest is looked up once, not in OpenSSL's shared (and locked) table each
  // time.
  static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // SHA-256 gives 32 bytes, written as 64 lowercase hex characters; a failed fetch or digest
  // throws.
  if (!sha256 || EVP_Digest(token.data(), token.size(), out, &size, sha256, nullptr) != 1) {
    throw std::runtime_error("token hashing failed");
  }
  return crypto::lowerHex(out, size);
}

}  // namespace sandbox
