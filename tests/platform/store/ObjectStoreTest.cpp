/*
 * Checks an object store built from a model of entities with typed attributes and opened by file
 * name under the app's documents folder. Saves on one handle are read by a new handle as after a
 * restart, and fetches match values as data, never as SQL. Objects outlive their handle, and two
 * handles on one file keep each other's saves. It also covers unreadable or unmakeable files, a
 * full disk, unique keys and names that would leave the folder. SetUp gives each test a fresh
 * temporary app home with the log silenced and cleared, so log checks see only that test's lines.
 */
#include "platform/store/ObjectStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "support/PrivateFiles.h"
#include "support/SqliteRoom.h"

namespace {
namespace fs = std::filesystem;

// The User entity's four attributes are the ones addUser fills. Every test opens its store with
// this model unless it builds another.
store::ObjectModel usersModel() {
  return {"AddressBook",
          {{"User",
            {{"userId", store::AttributeType::Integer},
             {"mobileNbr", store::AttributeType::Text},
             {"name", store::AttributeType::Text},
             {"isSubscribe", store::AttributeType::Integer}}}}};
}

class ObjectStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::Log::setEcho(false);
    sys::Log::clear();
    // Each test's files live under this new temporary home, so no test sees another's store.
    home_ = sys::AppHome::setTemporary();
  }
  fs::path file() const { return sys::AppHome::documents() / "Users.rdb"; }
  std::shared_ptr<store::ObjectStore> open() {
    // A bare file name places the store under documents(), which is where file() points.
    return store::ObjectStore::open(usersModel(), "Users.rdb");
  }
  static void addUser(store::ObjectStore& users, long long id, const std::string& name,
                      int subscribed = 0) {
    auto user = users.insert("User");
    user->setValue("userId", id);
    user->setValue("name", name);
    // The number is built from the id: id 5 gives "13800005", as the dictionary check after the
    // restart expects.
    user->setValue("mobileNbr", "1380000" + std::to_string(id));
    user->setValue("isSubscribe", subscribed);
  }
  static std::vector<long long> ids(const std::vector<store::ObjectPtr>& objects) {
    std::vector<long long> out;
    for (const auto& o : objects) out.push_back(o->value("userId").get<long long>());
    return out;
  }
  fs::path home_;
};

TEST_F(ObjectStoreTest, RecordsSurviveARestartInInsertionOrder) {
  {
    auto users = open();
    ASSERT_TRUE(users->isOpen()) << users->openError();
    // The ids go in unsorted (30, 7, 12), so the order read back shows insertion order and not
    // order by userId.
    for (long long id : {30, 7, 12}) addUser(*users, id, "n" + std::to_string(id));
    std::string error;
    // One save, then another with one more record: the handle opened afterwards must see both.
    ASSERT_TRUE(users->save(&error)) << error;
    addUser(*users, 5, "late");
    ASSERT_TRUE(users->save());
  }
  auto again = open();  // a new handle, as after a restart
  auto all = again->fetchAll("User");
  EXPECT_EQ(ids(all), (std::vector<long long>{30, 7, 12, 5}));
  EXPECT_EQ(all[3]->value("name"), "late");
  EXPECT_EQ(
      all[3]->dictionary(),
      sys::Value::parse(R"({"userId":5,"mobileNbr":"13800005","name":"late","isSubscribe":0})"));
  // Object ids grow with insertion: the record added last has the largest.
  EXPECT_GT(all[3]->objectId(), all[2]->objectId());
  // Mode 0600: only the owner may read or write the file.
  EXPECT_EQ(support::modeOf(file()), 0600u);
}

TEST_F(ObjectStoreTest, FetchByValueBindsQuotesAndSqlAsPlainText) {
  auto users = open();
  // Holds a single quote, a double quote and SQL words. The fetch below must match the whole
  // string as one name.
  const std::string hostile = "O'Brien\"; DROP TABLE \"User\"; --";
  addUser(*users, 77, hostile);
  addUser(*users, 78, "plain");
  ASSERT_TRUE(users->save());

  auto byName = users->fetch("User", "name", hostile);
  EXPECT_EQ(ids(byName), (std::vector<long long>{77}));
  // Text where a number is kept matches nothing, whatever it says.
  EXPECT_TRUE(users->fetch("User", "userId", "77 OR 1=1").empty());
  EXPECT_TRUE(users->fetch("User", "userId", "1' OR '1'='1").empty());
  EXPECT_EQ(ids(users->fetch("User", "userId", 78)), (std::vector<long long>{78}));
  // The map form matches only records where every pair holds. Id 78 with its own name finds it,
  // while 78 with another record's name finds nothing.
  EXPECT_EQ(ids(users->fetch("User", {{"userId", 78}, {"name", "plain"}})),
            (std::vector<long long>{78}));
  EXPECT_TRUE(users->fetch("User", {{"userId", 78}, {"name", hostile}}).empty());
  // A fresh handle still counts both records, so the hostile name dropped no table.
  EXPECT_EQ(open()->fetchAll("User").size(), 2u);
}

TEST_F(ObjectStoreTest, ObjectsOutliveTheHandleThatMadeThem) {
  store::ObjectPtr fetched, inserted;
  {
    auto users = open();
    addUser(*users, 77, "kept", 1);
    ASSERT_TRUE(users->save());
    // Fetched through a second handle that is dropped at the end of this statement. The inserted
    // object comes from a handle that goes out of scope below and is never saved.
    fetched = open()->fetch("User", "userId", 77).at(0);
    inserted = users->insert("User");
  }
  // Both handles are gone; the objects still know their entity.
  EXPECT_EQ(fetched->entityName(), "User");
  EXPECT_EQ(fetched->value("name"), "kept");
  EXPECT_EQ(fetched->value("isSubscribe"), 1);
  // An object whose handle is gone still takes and returns values.
  inserted->setValue("name", "later");
  EXPECT_EQ(inserted->value("name"), "later");
}

TEST_F(ObjectStoreTest, TwoHandlesOnOneFileKeepEachOthersSaves) {
  {
    auto seed = open();
    addUser(*seed, 77, "before", 0);
    ASSERT_TRUE(seed->save());
  }
  auto screen = open();
  auto service = open();
  auto shown = screen->fetch("User", "userId", 77).at(0);
  auto followed = service->fetch("User", "userId", 77).at(0);

  // Each handle changes a different attribute of the same record from its own copy. The fresh read
  // below must show both changes, so a save may write only what its own handle changed.
  followed->setValue("isSubscribe", 1);
  ASSERT_TRUE(service->save());
  shown->setValue("name", "renamed");
  ASSERT_TRUE(screen->save());  // must not write back the old isSubscribe

  auto fresh = open()->fetch("User", "userId", 77).at(0);
  EXPECT_EQ(fresh->value("isSubscribe"), 1);
  EXPECT_EQ(fresh->value("name"), "renamed");
  // A handle's later fetch sees the other's save.
  EXPECT_EQ(screen->fetch("User", "userId", 77).at(0)->value("isSubscribe"), 1);
}

TEST_F(ObjectStoreTest, UnsavedChangesShowInFetchesAndRemovalsDisappear) {
  auto users = open();
  addUser(*users, 1, "a");
  addUser(*users, 2, "b");
  // Inserts that are not yet saved are already found by fetch on the same handle.
  EXPECT_EQ(ids(users->fetch("User", "userId", 2)), (std::vector<long long>{2}));
  ASSERT_TRUE(users->save());
  EXPECT_FALSE(users->hasChanges());
  // The removal hides the record from this handle at once. The file keeps it until the next save.
  users->remove(users->fetch("User", "userId", 1).at(0));
  EXPECT_EQ(ids(users->fetchAll("User")), (std::vector<long long>{2}));
  EXPECT_EQ(open()->fetchAll("User").size(), 2u);  // not saved yet
  ASSERT_TRUE(users->save());
  EXPECT_EQ(ids(open()->fetchAll("User")), (std::vector<long long>{2}));
}

TEST_F(ObjectStoreTest, AttributesKeepTheirTypes) {
  auto users = open();
  auto user = users->insert("User");
  // A value of the wrong type, an attribute the entity lacks and an unknown entity are each
  // refused with invalid_argument.
  EXPECT_THROW(user->setValue("userId", "77"), std::invalid_argument);
  EXPECT_THROW(user->setValue("name", 5), std::invalid_argument);
  EXPECT_THROW(user->setValue("nickname", "x"), std::invalid_argument);
  EXPECT_THROW(users->insert("Person"), std::invalid_argument);
  // A bool goes into an Integer attribute and reads back as 1.
  user->setValue("isSubscribe", true);
  EXPECT_EQ(user->value("isSubscribe"), 1);
  // An attribute never set reads as null.
  EXPECT_TRUE(user->value("name").is_null());
}

TEST_F(ObjectStoreTest, UnusableFilesAreMovedAsideWithALogLineAndMadeAfresh) {
  struct Case {
    const char* what;
    // Writes something unusable at the store's path before the store is opened.
    std::function<void(const fs::path&)> spoil;
  };
  const std::vector<Case> cases = {
      {"garbage bytes",
       [](const fs::path& f) { std::ofstream(f, std::ios::binary) << std::string(4096, '\x5a'); }},
      {"another model",
       [](const fs::path& f) {
         store::ObjectModel other{"Message",
                                  {{"Message", {{"content", store::AttributeType::Text}}}}};
         // openAt takes a full path where open takes a name. The result is a valid store of
         // another model, which the Users model must not take as its own.
         auto messages = store::ObjectStore::openAt(other, f);
         messages->insert("Message")->setValue("content", "hi");
         ASSERT_TRUE(messages->save());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new home for each case, so no earlier moved-aside file is there and the suffix is -1 each
    // time.
    sys::AppHome::setTemporary();
    sys::Log::clear();
    // A fresh home may lack the documents folder, which the spoiling write needs.
    fs::create_directories(file().parent_path());
    c.spoil(file());

    auto users = open();
    ASSERT_TRUE(users->isOpen()) << users->openError();
    EXPECT_TRUE(sys::Log::contains("moved aside to Users.rdb.moved-1")) << c.what;
    EXPECT_TRUE(fs::exists(file().string() + ".moved-1"));
    EXPECT_TRUE(users->fetchAll("User").empty());
    addUser(*users, 9, "next");
    std::string error;
    EXPECT_TRUE(users->save(&error)) << error;
    // A new handle on the remade file sees only the one record saved after the move.
    EXPECT_EQ(open()->fetchAll("User").size(), 1u);
  }
}

// A unique key is the file's own rule: a second record with the same values
// is refused at save, from any handle, and the model that names it is
// another model than the one without it (its old files are made afresh).
TEST_F(ObjectStoreTest, AUniqueKeyRefusesASecondRecordWithItsValues) {
  store::ObjectModel keyed = usersModel();
  keyed.entities[0].uniqueKey = {"userId", "mobileNbr"};
  // Adding a unique key changes the model's signature, so files made without the key count as
  // another model.
  EXPECT_NE(keyed.signature(), usersModel().signature());
  auto first = store::ObjectStore::open(keyed, "Keyed.rdb");
  // Both handles are opened before either saves, so the refusal must come from the file, not from
  // what a handle had read.
  auto second = store::ObjectStore::open(keyed, "Keyed.rdb");
  addUser(*first, 7, "a");
  ASSERT_TRUE(first->save());
  addUser(*second, 7, "again");
  std::string error;
  // The second handle's save is refused, and its error carries SQLite's UNIQUE message.
  EXPECT_FALSE(second->save(&error));
  EXPECT_NE(error.find("UNIQUE"), std::string::npos) << error;
  addUser(*first, 8, "b");  // another key: taken
  EXPECT_TRUE(first->save());
  EXPECT_EQ(ids(store::ObjectStore::open(keyed, "Keyed.rdb")->fetchAll("User")),
            (std::vector<long long>{7, 8}));

  // A key naming an attribute the entity lacks fails validation.
  keyed.entities[0].uniqueKey = {"nope"};
  EXPECT_THROW(keyed.validate(), std::invalid_argument);
}

TEST_F(ObjectStoreTest, AStoreThatCannotBeMadeFailsEverySaveWithItsReason) {
  fs::create_directories(sys::AppHome::documents());
  std::ofstream(sys::AppHome::documents() / "plain-file") << "x";
  // The path runs through a plain file, so its folder can never be made.
  auto users = store::ObjectStore::openAt(usersModel(),
                                          sys::AppHome::documents() / "plain-file" / "Users.rdb");
  EXPECT_FALSE(users->isOpen());
  EXPECT_TRUE(sys::Log::contains("object store Users.rdb cannot be made"));
  // A store that failed to open gives empty fetches rather than throwing.
  EXPECT_TRUE(users->fetchAll("User").empty());
  addUser(*users, 1, "lost");
  std::string error;
  EXPECT_FALSE(users->save(&error));
  EXPECT_FALSE(error.empty());
}

// A save the disk refuses (it is full) says why and writes nothing; the
// changes stay pending and shown, and the next save with room writes them.
TEST_F(ObjectStoreTest, ASaveOnAFullDiskKeepsItsChangesForTheNextSave) {
  // As this test relies on, writes to the file fail with disk full once room.fill() runs, until
  // room.free().
  support::SqliteRoom room(file());
  auto users = open();
  ASSERT_TRUE(users->isOpen()) << users->openError();
  ASSERT_TRUE(users->save());
  room.fill();
  std::string error;
  long long id = 0;
  // Records go in until a save is refused: the disk is full then.
  while (error.empty() && id < 1000) {
    addUser(*users, ++id, std::string(200, 'n'));
    // When the save fails, id is the record that save carried.
    if (!users->save(&error)) break;
  }
  ASSERT_NE(error.find("database or disk is full"), std::string::npos) << error;
  EXPECT_TRUE(users->hasChanges());
  EXPECT_EQ(users->fetch("User", "userId", id).size(), 1u) << "still shown";
  // Another handle counts id - 1 records: every earlier save is in the file and the refused one is
  // not.
  EXPECT_EQ(open()->fetchAll("User").size(), static_cast<std::size_t>(id - 1));

  room.free();
  // The same pending changes, saved with room again, bring the count up to id.
  ASSERT_TRUE(users->save(&error)) << error;
  EXPECT_EQ(open()->fetchAll("User").size(), static_cast<std::size_t>(id));
}

TEST_F(ObjectStoreTest, FileNamesStayInsideDocuments) {
  // A name that climbs out of documents is refused. So is an attribute name that is not a plain
  // word, at open.
  EXPECT_THROW(store::ObjectStore::open(usersModel(), "../escape.rdb"), std::invalid_argument);
  store::ObjectModel bad{"Bad", {{"User", {{"name; DROP", store::AttributeType::Text}}}}};
  EXPECT_THROW(store::ObjectStore::open(bad, "bad.rdb"), std::invalid_argument);
}

}  // namespace
