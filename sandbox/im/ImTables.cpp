#include "im/ImTables.h"

#include <string>

#include "Bounds.h"
#include "im/ImSessions.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/imcore/ImSchema.h"
#include "platform/imcore/ImService.h"

namespace sandbox::imtables {

namespace {

// The sessions and their serials. Sessions opened before they were tied to a
// platform session had none: they end here, and their members log in again.
void makeSessions(Database& db) {
  if (store::hasTable(db, "imSessions") && !store::hasColumn(db, "imSessions", "platformTokenHash"))
    db.exec("DROP TABLE imSessions");
  db.exec(R"sql(
    CREATE TABLE IF NOT EXISTS imSessions (
      tokenHash TEXT PRIMARY KEY,
      userName TEXT NOT NULL,
      serial INTEGER NOT NULL,
      issuedAt INTEGER NOT NULL,
      platformTokenHash TEXT NOT NULL DEFAULT ''
    );
    CREATE TABLE IF NOT EXISTS imSerials (
      serial INTEGER PRIMARY KEY,
      userName TEXT NOT NULL,
      session TEXT NOT NULL DEFAULT ''
    );
  )sql");
  if (!store::hasColumn(db, "imSerials", "session")) {
    // A serial remembered before serials were a session's: the session's
    // whose serial it is now, else (an earlier run's) the newest session of
    // its name; with none it is an ended session's.
    db.exec(
        "ALTER TABLE imSerials ADD COLUMN session TEXT NOT NULL DEFAULT '';"
        "UPDATE imSerials SET session = coalesce((SELECT s.tokenHash FROM imSessions s WHERE "
        "s.serial = imSerials.serial), (SELECT s.tokenHash FROM imSessions s WHERE s.userName = "
        "imSerials.userName ORDER BY s.rowid DESC LIMIT 1), '');");
  }
  db.exec(
      "CREATE INDEX IF NOT EXISTS imSessionsByName ON imSessions (userName);"
      "CREATE INDEX IF NOT EXISTS imSerialsBySession ON imSerials (session);");
  // The serials of sessions kept from before serials were remembered.
  db.run(
      "INSERT OR IGNORE INTO imSerials (serial, userName, session) SELECT serial, userName, "
      "tokenHash FROM imSessions");
  // Held to the bounds: a name's newest sessions and a session's newest
  // serials stay, and serials of no session (an ended one's, or a login's
  // cut short before its session was written) go.
  db.run(
      "DELETE FROM imSessions WHERE rowid IN (SELECT rowid FROM (SELECT rowid, row_number() "
      "OVER (PARTITION BY userName ORDER BY rowid DESC) AS newer FROM imSessions) WHERE newer > ?)",
      {bounds::kMostSessionsPerImName});
  db.run(
      "DELETE FROM imSerials WHERE NOT EXISTS (SELECT 1 FROM imSessions s WHERE s.tokenHash = "
      "imSerials.session) OR serial IN (SELECT serial FROM (SELECT serial, row_number() OVER "
      "(PARTITION BY session ORDER BY serial DESC) AS newer FROM imSerials) WHERE newer > ?)",
      {bounds::kMostSerialsPerImSession});
}

// What each kept media weighs and whose it is, and what each sender's
// waiting media weigh together: a media's row goes with it, in the same
// write, and the sums follow the rows.
void makeMediaWeights(Database& db) {
  db.exec(R"sql(
    CREATE TABLE IF NOT EXISTS imMediaBytes (
      media INTEGER PRIMARY KEY,
      bytes INTEGER NOT NULL,
      sender TEXT NOT NULL DEFAULT ''
    );
    CREATE TABLE IF NOT EXISTS imMediaSenders (
      sender TEXT PRIMARY KEY,
      bytes INTEGER NOT NULL
    ) WITHOUT ROWID;
  )sql");
  if (!store::hasColumn(db, "imMediaBytes", "sender"))
    db.exec("ALTER TABLE imMediaBytes ADD COLUMN sender TEXT NOT NULL DEFAULT ''");
  db.exec(R"sql(
    CREATE TRIGGER IF NOT EXISTS imMediaBytesGoWithMedia AFTER DELETE ON imMedia BEGIN
      DELETE FROM imMediaBytes WHERE media = old.id;
    END;
    CREATE TRIGGER IF NOT EXISTS imMediaSendersAdd AFTER INSERT ON imMediaBytes BEGIN
      INSERT INTO imMediaSenders (sender, bytes) VALUES (new.sender, new.bytes)
        ON CONFLICT (sender) DO UPDATE SET bytes = bytes + excluded.bytes;
    END;
    CREATE TRIGGER IF NOT EXISTS imMediaSendersTake AFTER DELETE ON imMediaBytes BEGIN
      UPDATE imMediaSenders SET bytes = bytes - old.bytes WHERE sender = old.sender;
      DELETE FROM imMediaSenders WHERE sender = old.sender AND bytes <= 0;
    END;
  )sql");
}

// What the messages and group changes of free names keep waiting, counted
// from what waits when the table is new.
void makeFreeTexts(Database& db) {
  const bool counted = store::hasTable(db, "imFreeTexts");
  db.exec(R"sql(
    CREATE TABLE IF NOT EXISTS imFreeTexts (
      kept TEXT NOT NULL,
      id INTEGER NOT NULL,
      bytes INTEGER NOT NULL,
      PRIMARY KEY (kept, id)
    ) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS imFreeTextBytes (
      id INTEGER PRIMARY KEY CHECK (id = 0),
      bytes INTEGER NOT NULL
    );
    DROP TRIGGER IF EXISTS imFreeTextsGoWithWaiting;
    CREATE TRIGGER imFreeTextsGoWithWaiting AFTER DELETE ON imWaiting BEGIN
      DELETE FROM imFreeTexts WHERE kept = 'waiting' AND id = old.seq;
    END;
    CREATE TRIGGER IF NOT EXISTS imFreeTextsGoWithRecord AFTER DELETE ON imRecords BEGIN
      DELETE FROM imFreeTexts WHERE kept = 'record' AND id = old.id;
    END;
    CREATE TRIGGER IF NOT EXISTS imFreeTextsAdd AFTER INSERT ON imFreeTexts BEGIN
      UPDATE imFreeTextBytes SET bytes = bytes + new.bytes;
    END;
    CREATE TRIGGER IF NOT EXISTS imFreeTextsTake AFTER DELETE ON imFreeTexts BEGIN
      UPDATE imFreeTextBytes SET bytes = bytes - old.bytes;
    END;
  )sql");
  if (counted) return;
  // A row that holds no text is its record's: its sender is the record's.
  db.run(
      "INSERT INTO imFreeTexts (kept, id, bytes) SELECT kept, id, bytes FROM (SELECT kept, "
      "id, bytes, CASE WHEN json_valid(body) THEN coalesce(json_extract(body, "
      "'$.sender.userName'), json_extract(body, '$.by')) END AS sender FROM (SELECT "
      "'waiting' AS kept, w.seq AS id, length(CAST(w.body AS BLOB)) + ? AS bytes, CASE WHEN "
      "w.body <> '' THEN w.body ELSE r.body END AS body FROM imWaiting w LEFT JOIN imRecords "
      "r ON r.id = w.record WHERE w.kind = 'message' OR w.body = '' UNION ALL SELECT "
      "'record', id, length(CAST(body AS BLOB)), body FROM imRecords)) WHERE " +
          ImSessions::freeNameSql("sender"),
      {bounds::kWaitingRowBytes});
}

// The avatars of free names, as many bytes as each picture has: made from
// the accounts when the table is new.
void makeFreeAvatars(Database& db) {
  const bool counted = store::hasTable(db, "imFreeAvatars");
  db.exec(
      "CREATE TABLE IF NOT EXISTS imFreeAvatars (userName TEXT PRIMARY KEY, bytes INTEGER NOT "
      "NULL) WITHOUT ROWID");
  if (counted) return;
  db.exec(
      "INSERT INTO imFreeAvatars (userName, bytes) SELECT userName, length(CAST(avatar AS "
      "BLOB)) FROM imAccounts WHERE avatar IS NOT NULL AND length(CAST(avatar AS BLOB)) > 0 "
      "AND " +
      ImSessions::freeNameSql("userName"));
}

// Version 2's tables: made when absent, and those of a store of an earlier
// shape brought to version 2's, what they hold kept (every statement is one
// a store of version 2's shape passes unchanged).
void makeVersionTwoTables(Database& db) {
  services::ImSchema::createTables(db);
  makeSessions(db);
  makeMediaWeights(db);
  makeFreeTexts(db);
  makeFreeAvatars(db);
  settleCounts(db);
}

// Version 3: each session of a name receives what waits for it on its own
// acknowledgement. The sessions kept from before each start at the
// beginning of what waits for their member: what their member's devices
// took before went with it, so what is left is what none of them has yet.
void addReceivers(Database& db) {
  services::ImSchema::addReceivers(db);
  settleReceivers(db);
}

// Today's tables.
void makeTables(Database& db) {
  makeVersionTwoTables(db);
  addReceivers(db);
}

// Version 1: the tables as stores kept them while the IM service looked at
// its tables as it opened and brought them up to date there (whatever shape
// an earlier build left). Version 2: that shape, which the service takes as
// it is. Version 3: today's. The step from 0 takes up a store whose IM
// tables were made before the stamp named them; the step from 1 brings any
// of version 1's shapes to version 2's, once; the step from 2 adds the
// sessions' places in what waits.
const StoreExtensionRegistration imTablesRegistration({"im", 3, makeTables, nullptr},
                                                      {{0, makeVersionTwoTables},
                                                       {1, makeVersionTwoTables},
                                                       {2, addReceivers}});

}  // namespace

void settleReceivers(Database& db) {
  db.exec("DELETE FROM imReceivers WHERE session NOT IN (SELECT tokenHash FROM imSessions)");
  db.run(
      "INSERT OR IGNORE INTO imReceivers (session, userName, taken, heardAt) SELECT tokenHash, "
      "userName, 0, ? FROM imSessions ORDER BY rowid",
      {static_cast<std::int64_t>(sys::CalendarClock::now())});
}

void settleCounts(Database& db) {
  db.exec(
      "DELETE FROM imMediaBytes WHERE media NOT IN (SELECT id FROM imMedia);"
      "DELETE FROM imMediaSenders;"
      "INSERT INTO imMediaSenders (sender, bytes) SELECT sender, sum(bytes) FROM imMediaBytes "
      "GROUP BY sender;"
      "DELETE FROM imFreeTexts WHERE NOT (kept = 'waiting' AND id IN (SELECT seq FROM "
      "imWaiting) OR kept = 'record' AND id IN (SELECT id FROM imRecords));"
      "DELETE FROM imFreeTextBytes;"
      "INSERT INTO imFreeTextBytes (id, bytes) SELECT 0, coalesce(sum(bytes), 0) FROM "
      "imFreeTexts;");
}

}  // namespace sandbox::imtables
