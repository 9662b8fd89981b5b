// The IM server's sessions, watched in this process: the message ids whose
// serial is read, however many digits a stranger writes; the sessions held
// known between checks, bounded however many there are; and a store kept
// from before the bounds on sessions and serials, held to them at start
// without a live session losing the serials it needs; a store whose IM
// tables its stamp did not name, taken up as it opens; IM tables of
// version 1, in each shape they were kept in, brought up once; and sessions
// kept from before each received on its own, each given what waits.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "EarlierStore.h"
#include "SandboxProcess.h"
#include "im/ImSessions.h"
#include "platform/imcore/ImService.h"
#include "platform/store/Database.h"
#include "store/SandboxStore.h"

namespace {

using sandbox::ImSessions;

TEST(ImSessionsTest, AMessageIdsSerialIsReadOnlyFromItsOwnFormWithinItsDigits) {
  struct Case {
    std::string id;
    std::optional<std::int64_t> serial;
  };
  const std::vector<Case> cases = {
      {"m12.3", 12},
      {"m123456789012345678.1", 123456789012345678},
      {"m999999999999999999.99", 999999999999999999},
      // Past eighteen digits, a serial would not fit (and none is given).
      {"m1000000000000000000.1", std::nullopt},
      {"m9223372036854775808.1", std::nullopt},
      {"m99999999999999999999.1", std::nullopt},
      {"m" + std::string(38, '9') + ".1", std::nullopt},
      {"m12", std::nullopt},
      {"m.12", std::nullopt},
      {"m12.", std::nullopt},
      {"m1.2.3", std::nullopt},
      {"m-1.2", std::nullopt},
      {"m1a.2", std::nullopt},
      {"n12.3", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ImSessions::messageIdSerial(c.id), c.serial);
  }
}

// The IM server's sessions on a fresh store of a scratch folder.
class ImSessionsStoreTest : public ::testing::Test {
 protected:
  std::int64_t count(const std::string& sql, const std::vector<store::SqlValue>& values = {}) {
    auto row = db.query(sql, values);
    return row.step() ? row.integer(0) : -1;
  }

  sandboxtest::SandboxProcess folder;  // a scratch folder
  const std::filesystem::path file = folder.folder() / "store.db";
  sandbox::SandboxStore store{file, sandboxtest::sourceDir() / "sandbox" / "seed.json", true};
  store::Database db{file};
};

// However many sessions check in, at most 4096 are held known between
// checks, and each is still found.
TEST_F(ImSessionsStoreTest, TheSessionsHeldKnownAreBoundedAndEachIsStillFound) {
  db.exec("PRAGMA synchronous = OFF");
  services::ImService service(db);
  ImSessions sessions(store, db, service);
  std::vector<std::string> tokens;
  for (int i = 0; i < 4096 + 200; ++i) {
    const std::string name = "known" + std::to_string(i);
    tokens.push_back(sessions.open(name, sessions.newSerialFor(name), ""));
  }
  for (const auto& token : tokens) {
    ASSERT_TRUE(sessions.find(token));
    ASSERT_LE(sessions.sessionsKnown(), 4096u);
  }
  for (std::size_t i = 0; i < tokens.size(); i += 97) {
    const auto found = sessions.find(tokens[i]);
    ASSERT_TRUE(found) << i;
    EXPECT_EQ(found->userName, "known" + std::to_string(i));
  }
}

// The store opened again, as a later start of the sandbox opens it.
sandbox::SandboxStore reopened(const std::filesystem::path& file) {
  return sandbox::SandboxStore(file, sandboxtest::sourceDir() / "sandbox" / "seed.json");
}

std::string stampOf(store::Database& db) {
  auto row = db.query("SELECT value FROM meta WHERE key = 'schemaVersion'");
  return row.step() ? row.text(0) : std::string();
}

// A store kept from before: ten sessions of ann, one of ben, serials that
// name no session. At start ann keeps his newest eight sessions; a serial of
// an earlier run of his goes to his newest session and stays his, the
// serials of his ended sessions and of nobody's go.
TEST_F(ImSessionsStoreTest, AStoreKeptFromBeforeIsHeldToTheBoundsAtStart) {
  db.exec(R"sql(
    DROP TABLE imSessions;
    DROP TABLE imSerials;
    CREATE TABLE imSessions (tokenHash TEXT PRIMARY KEY, userName TEXT NOT NULL,
      serial INTEGER NOT NULL, issuedAt INTEGER NOT NULL,
      platformTokenHash TEXT NOT NULL DEFAULT '');
    CREATE TABLE imSerials (serial INTEGER PRIMARY KEY, userName TEXT NOT NULL);
  )sql");
  for (int i = 0; i < 10; ++i) {
    db.run("INSERT INTO imSessions (tokenHash, userName, serial, issuedAt) VALUES (?, 'ann', ?, 0)",
           {"ann" + std::to_string(i), std::int64_t{100 + i}});
    db.run("INSERT INTO imSerials VALUES (?, 'ann')", {std::int64_t{100 + i}});
  }
  db.exec(R"sql(
    INSERT INTO imSessions (tokenHash, userName, serial, issuedAt) VALUES ('ben0', 'ben', 200, 0);
    INSERT INTO imSerials VALUES (99, 'ann'), (200, 'ben'), (300, 'cat');
  )sql");
  sandboxtest::stampWithout(db, "im");
  sandbox::SandboxStore later = reopened(file);
  services::ImService service(db);
  ImSessions sessions(later, db, service);

  EXPECT_EQ(count("SELECT count(*) FROM imSessions WHERE userName = 'ann'"), 8);
  EXPECT_EQ(count("SELECT count(*) FROM imSessions WHERE tokenHash IN ('ann0', 'ann1')"), 0)
      << "the oldest two ended";
  const ImSessions::Session newest{"ann9", "ann", 109};
  const ImSessions::Session another{"ann5", "ann", 105};
  EXPECT_TRUE(sessions.isOwnMessageId("m99.1", newest)) << "an earlier run of a live session";
  EXPECT_TRUE(sessions.isOwnMessageId("m105.1", another));
  EXPECT_FALSE(sessions.isOwnMessageId("m100.1", newest)) << "an ended session's";
  EXPECT_EQ(count("SELECT count(*) FROM imSerials WHERE serial IN (100, 101, 300)"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM imSerials WHERE serial = 200 AND session = 'ben0'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM imSerials"), 10);
}

// A store whose IM tables were made before its stamp named them (every
// store of the sandbox until then) opens keeping its accounts and sessions,
// and its stamp names them from then on; one made today
// names them from the start.
TEST_F(ImSessionsStoreTest, AStoreWhoseImTablesItsStampDidNotNameOpensKeepingThem) {
  EXPECT_NE(stampOf(db).find(" im@"), std::string::npos) << stampOf(db);
  std::string token;
  {
    services::ImService service(db);
    ImSessions sessions(store, db, service);
    ASSERT_FALSE(service.registerAccount("kept", "secret1"));
    token = sessions.open("kept", sessions.newSerialFor("kept"), "");
  }
  sandboxtest::stampWithout(db, "im");
  sandbox::SandboxStore later = reopened(file);
  EXPECT_NE(stampOf(db).find(" im@"), std::string::npos) << stampOf(db);
  services::ImService service(db);
  ImSessions sessions(later, db, service);
  EXPECT_TRUE(service.hasAccount("kept")) << "the store was made afresh";
  const auto found = sessions.find(token);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->userName, "kept");
}

// Sessions kept in IM tables of version 2, made before each session kept its
// own place in what waits: as the store opens each starts at the beginning
// of what waits for its name, so what none of the name's devices has taken
// yet reaches every one of them, and leaves the store once each has it.
TEST_F(ImSessionsStoreTest, SessionsKeptFromBeforeEachReceiveWhatWaitsForTheirName) {
  std::vector<std::string> tokens;
  {
    services::ImService service(db, services::ImService::TablesKept{});
    ImSessions sessions(store, db, service);
    for (const char* name : {"ann", "ben"}) ASSERT_FALSE(service.registerAccount(name, "pw"));
    for (int i = 0; i < 2; ++i)
      tokens.push_back(sessions.open("ben", sessions.newSerialFor("ben"), ""));
    auto text = services::ChatMessage::textMessage("早上好");
    text->messageId = service.newMessageId();
    text->targetId = "ben";
    ASSERT_FALSE(service.route("ann", *text));
  }
  db.exec("DROP TABLE imReceivers");
  db.run("UPDATE meta SET value = replace(value, ' im@3', ' im@2') WHERE key = 'schemaVersion'");
  sandbox::SandboxStore later = reopened(file);
  EXPECT_NE(stampOf(db).find(" im@3"), std::string::npos) << stampOf(db);
  services::ImService service(db, services::ImService::TablesKept{});
  ImSessions sessions(later, db, service);
  for (const auto& token : tokens) {
    const auto session = sessions.find(token);
    ASSERT_TRUE(session);
    const auto waiting = service.waitingRecordsAfter("ben", session->tokenHash, 0, 10);
    ASSERT_EQ(waiting.size(), 1u);
    service.acknowledgeLater("ben", session->tokenHash, waiting[0].seq);
    service.applyAcknowledgements();
    EXPECT_TRUE(service.waitingRecordsAfter("ben", session->tokenHash, 0, 10).empty());
  }
  EXPECT_EQ(count("SELECT count(*) FROM imWaiting WHERE userName = 'ben'"), 0)
      << "both sessions have it";
}

}  // namespace

namespace {

// The IM tables of a store of version 1, in each shape an earlier build left
// them, are brought to today's by the steps from version 1 as the store
// opens, its stamp naming version 3 from then on; a new store is made at
// version 3. The steps run once: at the next open neither the store nor the
// service the IM server makes on it (its tables taken as kept) looks at the
// tables again, so a shape put back under today's stamp stays.
TEST(ImTablesUpgradeTest, AnImAreaOfVersionOneIsBroughtUpOnceFromEachShapeItWasKeptIn) {
  struct Case {
    const char* shape;
    // Today's tables made that shape (and again at the second open).
    const char* earlier;
    // 1 once the tables are today's, 0 in the earlier shape.
    const char* upToDate;
    // ann's avatar once they are today's.
    std::string avatar;
  };
  const Case cases[] = {
      {"an index of media naming every row",
       "DROP INDEX imWaitingByMedia; CREATE INDEX imWaitingByMedia ON imWaiting (media);",
       "SELECT count(*) FROM sqlite_master WHERE name = 'imWaitingByMedia' AND sql LIKE '%WHERE "
       "media IS NOT NULL%'",
       ""},
      {"sent ids without when they were sent",
       "DROP INDEX imSentByTime; ALTER TABLE imSent DROP COLUMN sentAt;",
       "SELECT count(*) FROM sqlite_master WHERE name = 'imSentByTime' AND EXISTS (SELECT 1 FROM "
       "pragma_table_info('imSent') WHERE name = 'sentAt')",
       ""},
      {"media kept in the store only",
       "ALTER TABLE imMedia DROP COLUMN imageFile; ALTER TABLE imMedia DROP COLUMN voiceFile;",
       "SELECT count(*) FROM pragma_table_info('imMedia') WHERE name = 'voiceFile'", ""},
      {"waiting rows that name no kept media or text",
       "DROP INDEX imWaitingByMedia; DROP INDEX imWaitingByRecord; ALTER TABLE imWaiting DROP "
       "COLUMN media; ALTER TABLE imWaiting DROP COLUMN record;",
       "SELECT count(*) FROM sqlite_master WHERE name = 'imWaitingByRecord'", ""},
      {"avatars inside the profiles",
       "ALTER TABLE imAccounts DROP COLUMN avatar; UPDATE imAccounts SET profile = "
       "json_set(profile, '$.avatar', 'AAEC') WHERE userName = 'ann';",
       "SELECT count(*) FROM imAccounts WHERE userName = 'ann' AND json_extract(profile, "
       "'$.avatar') IS NULL AND json_extract(profile, '$.avatarDigest') IS NOT NULL",
       std::string("\x00\x01\x02", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    sandboxtest::SandboxProcess folder;  // a scratch folder
    const std::filesystem::path file = folder.folder() / "store.db";
    { sandbox::SandboxStore made{file, sandboxtest::sourceDir() / "sandbox" / "seed.json", true}; }
    store::Database db{file};
    auto count = [&](const char* sql) {
      auto row = db.query(sql);
      return row.step() ? row.integer(0) : -1;
    };
    ASSERT_NE(stampOf(db).find(" im@3"), std::string::npos) << stampOf(db);
    {
      services::ImService service(db, services::ImService::TablesKept{});
      ASSERT_FALSE(service.registerAccount("ann", "secret1"));
    }
    db.exec(c.earlier);
    ASSERT_EQ(count(c.upToDate), 0) << "not the earlier shape";
    db.run("UPDATE meta SET value = replace(value, ' im@3', ' im@1') WHERE key = 'schemaVersion'");

    reopened(file);
    EXPECT_EQ(count(c.upToDate), 1) << "not brought up to date";
    EXPECT_NE(stampOf(db).find(" im@3"), std::string::npos) << stampOf(db);
    {
      services::ImService service(db, services::ImService::TablesKept{});
      const auto ann = service.user("ann");
      ASSERT_TRUE(ann);
      EXPECT_EQ(ann->avatarData, c.avatar);
    }

    db.exec(c.earlier);
    reopened(file);
    services::ImService service(db, services::ImService::TablesKept{});
    EXPECT_EQ(count(c.upToDate), 0) << "the tables were looked at again";
  }
}

}  // namespace
