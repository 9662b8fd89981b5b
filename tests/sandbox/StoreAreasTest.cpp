// The store's areas as a store kept from an earlier build meets them: the
// store's own tables, whose version opens the schema stamp, are brought up by
// their steps once, keeping what the store holds; a stamp no step leads up
// from is made again from the seed. Either way the circle's follows are
// there, and a member's friends' projects answer as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SandboxProcess.h"
#include "commands/CommandRegistry.h"
#include "platform/store/Database.h"
#include "store/SandboxStore.h"

namespace {

constexpr std::int64_t kFollower = 10001;  // 13800000001, who follows 10002 and 10003

class StoreAreasTest : public ::testing::Test {
 protected:
  // The store as a later start of the sandbox opens it.
  sandbox::SandboxStore opened(bool reset = false) {
    return sandbox::SandboxStore(file, sandboxtest::sourceDir() / "sandbox" / "seed.json", reset);
  }

  std::string stamp() {
    store::Database db(file);
    auto row = db.query("SELECT value FROM meta WHERE key = 'schemaVersion'");
    return row.step() ? row.text(0) : std::string();
  }
  // Edits the store with no SandboxStore open on it.
  void edit(const std::function<void(store::Database&)>& change) {
    store::Database db(file);
    change(db);
  }
  bool hasIndex(const std::string& name) {
    store::Database db(file);
    return db.query("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", {name}).step();
  }

  // The ids of the projects of the member's friends (momentAvailableProjectList,
  // one large page), as the command answers them on `store`.
  static std::vector<std::int64_t> friendsProjects(sandbox::SandboxStore& store) {
    const sandbox::CommandHandler* handler = sandbox::CommandRegistry::find(6108);
    EXPECT_NE(handler, nullptr);
    if (!handler) return {};
    const std::string token = store.issueToken(kFollower, 3600);
    sandbox::CommandRequest request{
        "momentAvailableProjectList",
        6108,
        sys::Value::object(),
        {{"token", token}, {"userId", kFollower}, {"sts", 37}, {"page", 1}, {"size", 100}},
        store,
        3600,
        "127.0.0.1"};
    const sys::Value answer = (*handler)(request);
    EXPECT_EQ(answer.at(0).value("returnCode", -1), 0) << answer.dump();
    std::vector<std::int64_t> ids;
    for (std::size_t i = 2; i < answer.size(); ++i) ids.push_back(answer[i].value("projectId", 0));
    return ids;
  }

  sandboxtest::SandboxProcess folder;  // a scratch folder
  const std::filesystem::path file = folder.folder() / "store.db";
};

// Today's stores stand at version 1 of the store's own tables, with the
// session indexes (made at each open before) or without them (older ones).
// Each opens keeping what it holds, gets the indexes and today's stamp; once
// brought up, an open runs no step again.
TEST_F(StoreAreasTest, AStoreOfTheOwnTablesEarlierVersionIsBroughtUpOnceKeepingWhatItHolds) {
  struct Case {
    const char* what;
    bool withIndexes;
  };
  for (const Case& c : {Case{"with the session indexes", true}, Case{"without them", false}}) {
    SCOPED_TRACE(c.what);
    std::string token;
    std::vector<std::int64_t> friends;
    {
      auto fresh = opened(true);
      token = fresh.issueToken(kFollower, 3600);
      friends = friendsProjects(fresh);
    }
    ASSERT_FALSE(friends.empty());
    const std::string today = stamp();
    ASSERT_EQ(today.substr(0, 2), "2 ");
    edit([&](store::Database& db) {
      db.run("UPDATE meta SET value = ? WHERE key = 'schemaVersion'", {"1" + today.substr(1)});
      if (!c.withIndexes) db.exec("DROP INDEX tokensByMember; DROP INDEX tokensByExpiry;");
    });

    {
      auto kept = opened();
      EXPECT_EQ(kept.memberForToken(token), kFollower) << "the store was made afresh";
      EXPECT_EQ(friendsProjects(kept), friends);
    }
    EXPECT_EQ(stamp(), today);
    EXPECT_TRUE(hasIndex("tokensByMember"));
    EXPECT_TRUE(hasIndex("tokensByExpiry"));

    edit([](store::Database& db) { db.exec("DROP INDEX tokensByExpiry"); });
    {
      auto again = opened();
      EXPECT_EQ(again.memberForToken(token), kFollower);
    }
    EXPECT_FALSE(hasIndex("tokensByExpiry")) << "a store of today's version was stepped again";
  }
}

// A stamp no step leads up from is made again from the seed, as it always
// was: one of a later build's own tables, one that cannot be read, and one
// from before the circle recorded its tables (a store without follows). The
// remade store has the circle's follows, and the friends' projects answer as
// those of a fresh store.
TEST_F(StoreAreasTest, AStampNoStepLeadsUpFromIsMadeAgainWithTheCirclesFollows) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> stamp;
    bool dropFollows;
  };
  const std::vector<Case> cases = {
      {"a later build's own tables", [](const std::string& s) { return "3" + s.substr(1); }, false},
      {"an unreadable own version", [](const std::string& s) { return "x" + s.substr(1); }, false},
      {"before the circle's tables",
       [](const std::string& s) {
         const auto at = s.find(" circle@1");
         return at == std::string::npos ? s : s.substr(0, at) + s.substr(at + 9);
       },
       true},
  };
  std::vector<std::int64_t> freshFriends;
  {
    auto fresh = opened(true);
    freshFriends = friendsProjects(fresh);
  }
  ASSERT_FALSE(freshFriends.empty());
  const std::string today = stamp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string token;
    {
      auto fresh = opened(true);
      token = fresh.issueToken(kFollower, 3600);
    }
    edit([&](store::Database& db) {
      const std::string earlier = c.stamp(today);
      ASSERT_NE(earlier, today);
      db.run("UPDATE meta SET value = ? WHERE key = 'schemaVersion'", {earlier});
      if (c.dropFollows) db.exec("DROP TABLE follows; DROP TABLE moments;");
    });
    {
      auto remade = opened();
      EXPECT_FALSE(remade.memberForToken(token)) << "the store was kept";
      EXPECT_EQ(friendsProjects(remade), freshFriends);
    }
    EXPECT_EQ(stamp(), today);
    store::Database db(file);
    EXPECT_TRUE(store::hasTable(db, "follows"));
  }
}

}  // namespace
