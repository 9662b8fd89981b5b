#include "platform/store/Database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
