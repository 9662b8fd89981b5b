// The IM server's sessions, watched in this process: the message ids whose
// serial is read, however many digits a stranger writes; the sessions held
// known between checks, bounded however many there are; and a store kept
// from before the bounds on sessions and serials, held to them at start
// without a live session losing the serials it needs; and a store whose IM
// tables its stamp did not name, taken up as it opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "EarlierStore.h"
#include "SandboxProcess.h"
#include "im/ImSessions.h"
#include "imcore/ImService.h"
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

}  // namespace
