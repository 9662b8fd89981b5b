// A group's stored record is read one way: as the service wrote it, each
// member a name. A record it did not write is a fault of the store, refused
// before anything is written from it, so no member vanishes from a group by
// a change that read him as absent.
#include <gtest/gtest.h>

#include <string>

#include "platform/imcore/ImService.h"
#include "platform/store/Database.h"

namespace {

std::string recordOf(store::Database& db, const std::string& groupId) {
  auto row = db.query("SELECT record FROM imGroups WHERE groupId = ?", {groupId});
  return row.step() ? row.text(0) : std::string();
}

TEST(ImGroupRecordTest, AGroupRecordTheServiceDidNotWriteIsRefusedAndKeptAsItIs) {
  struct Case {
    const char* what;
    const char* record;
  };
  const Case cases[] = {
      {"a member that is not a name", R"({"name":"g","description":"","members":["ann",42]})"},
      {"not a JSON object", R"(["ann","ben"])"},
      {"not JSON", R"({"name":"g","members":["ann")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store::Database db(":memory:");
    services::ImService service(db);
    for (const char* name : {"ann", "ben", "cat"})
      ASSERT_FALSE(service.registerAccount(name, "pw1"));
    std::string groupId;
    ASSERT_FALSE(service.createGroup("ann", "g", "", {"ben"}, groupId));
    db.run("UPDATE imGroups SET record = ? WHERE groupId = ?", {std::string(c.record), groupId});

    EXPECT_THROW(service.addMembers("ann", groupId, {"cat"}), store::DatabaseError);
    EXPECT_EQ(recordOf(db, groupId), c.record) << "the stored group was written again";
  }
}

}  // namespace
