#include "platform/store/Database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/PrivateFiles.h"

namespace {

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
    for (const char* name : {"a", "b", "c"}) db_.run("INSERT INTO items (name) VALUES (?)", {name});
  }
  std::vector<std::string> names(const std::string& after) {
    std::vector<std::string> out;
    for (auto row = db_.query(kNamesAfter, {after}); row.step();) out.push_back(row.text(0));
    return out;
  }
  static constexpr const char* kNamesAfter = "SELECT name FROM items WHERE name > ? ORDER BY name";
  store::Database db_{":memory:"};
};

TEST_F(DatabaseTest, AStatementInUseIsNotHandedOutAgainForTheSameSql) {
  // The outer query is still on its first row while the same SQL runs to
  // the end twice inside it: each must see its own parameters and rows.
  std::vector<std::string> outer;
  std::vector<std::vector<std::string>> inner;
  for (auto row = db_.query(kNamesAfter, {std::string()}); row.step();) {
    outer.push_back(row.text(0));
    inner.push_back(names(row.text(0)));
  }
  EXPECT_EQ(outer, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(inner, (std::vector<std::vector<std::string>>{{"b", "c"}, {"c"}, {}}));
}

TEST_F(DatabaseTest, AKeptStatementStartsAfreshWithoutTheBindingsOrRowsOfItsLastUse) {
  {
    // Left after its first row, with its parameter bound.
    auto row = db_.query(kNamesAfter, {std::string("a")});
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "b");
  }
  EXPECT_EQ(names(""), (std::vector<std::string>{"a", "b", "c"}));
  // A statement that failed is taken up again as well.
  EXPECT_THROW(db_.run("INSERT INTO items (id, name) VALUES (?, ?)", {std::int64_t{1}, "again"}),
               store::DatabaseError);
  EXPECT_EQ(db_.run("INSERT INTO items (id, name) VALUES (?, ?)", {std::int64_t{9}, "d"}), 1);
  EXPECT_EQ(names("c"), (std::vector<std::string>{"d"}));
  // A table changed under a kept statement is seen by its next use.
  db_.exec("ALTER TABLE items ADD COLUMN extra TEXT");
  EXPECT_EQ(names("c"), (std::vector<std::string>{"d"}));
}

TEST_F(DatabaseTest, AFailedTransactionLeavesNothingAndTheNextOneCommits) {
  try {
    store::Transaction transaction(db_, true);
    db_.run("INSERT INTO items (name) VALUES (?)", {"lost"});
    throw std::runtime_error("cut short");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(names("c"), std::vector<std::string>{});
  store::Transaction transaction(db_, true);
  db_.run("INSERT INTO items (name) VALUES (?)", {"kept"});
  transaction.commit();
  EXPECT_EQ(names("c"), (std::vector<std::string>{"kept"}));
}

// A table or column is found by its name as the program wrote it, capitals
// and all: a store whose `imSessions` reads as absent is never brought up
// to date.
TEST_F(DatabaseTest, ATableAndItsColumnsAreFoundByTheirNamesAsWritten) {
  db_.exec("CREATE TABLE imSessions (userName TEXT, platformTokenHash TEXT)");
  EXPECT_TRUE(store::hasTable(db_, "imSessions"));
  EXPECT_TRUE(store::hasTable(db_, "items"));
  EXPECT_FALSE(store::hasTable(db_, "imSession"));
  EXPECT_FALSE(store::hasTable(db_, "sessions"));
  EXPECT_TRUE(store::hasColumn(db_, "imSessions", "platformTokenHash"));
  EXPECT_FALSE(store::hasColumn(db_, "imSessions", "platformToken"));
  EXPECT_FALSE(store::hasColumn(db_, "items", "platformTokenHash"));
}

// The one reading of what a file holds: its own tables, a name like
// SQLite's but not its own kept, and none of SQLite's (sequences, statistics).
TEST_F(DatabaseTest, AFilesTablesAreItsOwnWithoutSqlites) {
  db_.exec(
      "CREATE TABLE zeta (id INTEGER PRIMARY KEY AUTOINCREMENT);"
      "CREATE TABLE sqliteish (x);"
      "CREATE INDEX itemsByName ON items (name);"
      "INSERT INTO zeta DEFAULT VALUES;"
      "ANALYZE;");
  ASSERT_TRUE(store::hasTable(db_, "sqlite_sequence"));
  ASSERT_TRUE(store::hasTable(db_, "sqlite_stat1"));
  std::vector<std::string> tables = store::tableNames(db_);
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"items", "sqliteish", "zeta"}));
  store::Database empty(":memory:");
  EXPECT_TRUE(store::tableNames(empty).empty());
}

// A database file holds its user's data: it, its write-ahead log and the
// log's index are his alone, whatever the umask, and a file of his from
// before that others could read (with the files beside it) loses that when
// it is opened.
TEST(DatabaseFileTest, TheFileAndItsLogAreTheUsersAloneWhateverTheUmask) {
  struct Case {
    const char* what;
    mode_t mask;
    bool before;  // the files are there already, readable by all
  };
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("haldren-database-" + std::to_string(::getpid()) +
                                                "-" + std::to_string(std::random_device()()));
  for (const Case& c :
       {Case{"made under umask 022", 022, false}, Case{"made under umask 000", 000, false},
        Case{"a file from before, 0644", 022, true}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    const std::filesystem::path file = folder / "history.db";
    support::WithUmask withUmask(c.mask);
    // Another connection holds the log and its index open meanwhile.
    std::optional<store::Database> before;
    if (c.before) {
      before.emplace(file);
      before->exec("PRAGMA journal_mode = WAL; CREATE TABLE t (x)");
      before->run("INSERT INTO t (x) VALUES (?)", {std::string("an older message")});
      for (const char* suffix : {"", "-wal", "-shm"}) {
        ASSERT_EQ(::chmod((file.string() + suffix).c_str(), 0644), 0) << suffix;
      }
    }
    store::Database db(file);
    db.exec("PRAGMA journal_mode = WAL; CREATE TABLE IF NOT EXISTS t (x)");
    db.run("INSERT INTO t (x) VALUES (?)", {std::string("a message")});
    ASSERT_TRUE(std::filesystem::exists(file.string() + "-wal"));
    ASSERT_TRUE(std::filesystem::exists(file.string() + "-shm"));
    EXPECT_EQ(support::openToOthers(folder), "");
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
