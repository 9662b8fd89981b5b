#include "platform/imcore/ImSchema.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Sha256.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/JsonText.h"
#include "platform/imwire/ImWire.h"
#include "platform/store/Database.h"

namespace services {

namespace {
// Profiles kept with their avatar's Base64 inside them (a store of an
// earlier run) get it moved beside them, named by its digest in the
// profile: one account at a time, so that no more than one avatar is held.
void moveAvatarsOut(store::Database& db) {
  std::vector<std::string> names;
  for (auto row = db.query("SELECT userName FROM imAccounts WHERE json_valid(profile) AND "
                           "json_extract(profile, '$.avatar') IS NOT NULL");
       row.step();)
    names.push_back(row.text(0));
  for (const auto& userName : names) {
    auto row = db.query("SELECT profile FROM imAccounts WHERE userName = ?", {userName});
    if (!row.step()) continue;
    sys::Value record = sys::JsonText::read(row.text(0)).value_or(sys::Value::object());
    const std::string avatar =
        crypto::base64Decode(sys::stringAt(record, "avatar").value_or("")).value_or("");
    record.erase("avatar");
    if (!avatar.empty()) record["avatarDigest"] = crypto::sha256Hex(avatar);
    db.run("UPDATE imAccounts SET profile = ?, avatar = ? WHERE userName = ?",
           {ImWire::text(record),
            avatar.empty() ? store::SqlValue(nullptr) : store::SqlValue(avatar), userName});
  }
}
}  // namespace

void ImSchema::createTables(store::Database& db) {
  db.exec(R"sql(
    CREATE TABLE IF NOT EXISTS imAccounts (
      userName TEXT PRIMARY KEY,
      salt TEXT NOT NULL,
      secret TEXT NOT NULL,
      profile TEXT NOT NULL
    );
    CREATE TABLE IF NOT EXISTS imGroups (
      groupId TEXT PRIMARY KEY,
      owner TEXT NOT NULL,
      record TEXT NOT NULL
    );
    CREATE INDEX IF NOT EXISTS imGroupsByOwner ON imGroups (owner);
    CREATE TABLE IF NOT EXISTS imCounters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
    CREATE TABLE IF NOT EXISTS imWaiting (
      seq INTEGER PRIMARY KEY AUTOINCREMENT,
      userName TEXT NOT NULL,
      kind TEXT NOT NULL,
      body TEXT NOT NULL
    );
    CREATE INDEX IF NOT EXISTS imWaitingByUser ON imWaiting (userName, seq);
    CREATE TABLE IF NOT EXISTS imMedia (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      image TEXT NOT NULL,
      thumbnail TEXT NOT NULL,
      voice TEXT NOT NULL
    );
    CREATE TABLE IF NOT EXISTS imSent (
      userName TEXT NOT NULL,
      messageId TEXT NOT NULL,
      PRIMARY KEY (userName, messageId)
    ) WITHOUT ROWID;
  )sql");
  // An avatar's bytes are kept beside the profile rather than in its text: a
  // view of many members reads their profiles, each naming his avatar by
  // its digest, without reading a picture.
  if (!store::hasColumn(db, "imAccounts", "avatar")) {
    // Within a caller's transaction (a store's tables made or brought up to
    // date in one) the move is part of it.
    std::optional<store::Transaction> moving;
    if (sqlite3_get_autocommit(db.handle())) moving.emplace(db, true);
    db.exec("ALTER TABLE imAccounts ADD COLUMN avatar BLOB");
    moveAvatarsOut(db);
    if (moving) moving->commit();
  }
  // A message's media is kept once however many members it waits for, and a
  // group's text too: a waiting row names them, its own body empty for a kept
  // text (rows of one member keep their text inline, and stores made before
  // their media too).
  if (!store::hasColumn(db, "imWaiting", "media"))
    db.exec("ALTER TABLE imWaiting ADD COLUMN media INTEGER");
  if (!store::hasColumn(db, "imWaiting", "record"))
    db.exec("ALTER TABLE imWaiting ADD COLUMN record INTEGER");
  // A server keeps a picture's and a voice's bytes as files, named here.
  if (!store::hasColumn(db, "imMedia", "voiceFile"))
    db.exec(
        "ALTER TABLE imMedia ADD COLUMN imageFile TEXT; ALTER TABLE imMedia ADD COLUMN voiceFile "
        "TEXT;");
  db.exec("CREATE TABLE IF NOT EXISTS imRecords (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
  // A sent id is remembered for a while, not for good: when it was sent is
  // kept beside it (ids kept from before count from now).
  if (!store::hasColumn(db, "imSent", "sentAt")) {
    db.exec("ALTER TABLE imSent ADD COLUMN sentAt INTEGER NOT NULL DEFAULT 0");
    db.run("UPDATE imSent SET sentAt = ?", {static_cast<std::int64_t>(sys::CalendarClock::now())});
  }
  db.exec("CREATE INDEX IF NOT EXISTS imSentByTime ON imSent (sentAt)");
  // Both indexes hold the rows that name something: a plain text's row
  // touches neither (an index of every row's empty column cost each text a
  // page of the store's log). One made before holds every row; it is made
  // again.
  bool everyRow = false;
  {
    auto media = db.query("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?",
                          {std::string("imWaitingByMedia")});
    everyRow = media.step() && media.text(0).find("WHERE") == std::string::npos;
  }
  if (everyRow) db.exec("DROP INDEX imWaitingByMedia");
  db.exec(
      "CREATE INDEX IF NOT EXISTS imWaitingByMedia ON imWaiting (media) WHERE media IS NOT NULL;"
      "CREATE INDEX IF NOT EXISTS imWaitingByRecord ON imWaiting (record) WHERE record IS NOT "
      "NULL;");
}

void ImSchema::makeTables(store::Database& db) {
  createTables(db);
  addReceivers(db);
}

void ImSchema::addReceivers(store::Database& db) {
  db.exec(R"sql(
    CREATE TABLE IF NOT EXISTS imReceivers (
      session TEXT PRIMARY KEY,
      userName TEXT NOT NULL,
      taken INTEGER NOT NULL DEFAULT 0,
      heardAt INTEGER NOT NULL
    );
    CREATE INDEX IF NOT EXISTS imReceiversByName ON imReceivers (userName);
    CREATE INDEX IF NOT EXISTS imReceiversByHeard ON imReceivers (heardAt, session);
  )sql");
}

void ImSchema::bringFileUp(store::Database& db) {
  std::int64_t version = 0;
  {
    // Read and let go before the steps: a statement left open would hold the
    // tables a step may drop.
    auto stamp = db.query("PRAGMA user_version");
    if (stamp.step()) version = stamp.integer(0);
  }
  if (version >= kFileVersion) return;
  store::Transaction steps(db, true);
  if (version < 1) createTables(db);
  if (version < 2) addReceivers(db);
  db.exec("PRAGMA user_version = " + std::to_string(kFileVersion));
  steps.commit();
}

}  // namespace services
