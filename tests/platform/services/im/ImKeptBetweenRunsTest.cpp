// The IM service and client as the client application runs them without an
// IM server: accounts, groups, waiting messages and the login outlive a run,
// ids never come round again, and the service's file never holds a password.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crypto/PasswordDigest.h"
#include "platform/imcore/ImSchema.h"
#include "platform/imcore/ImService.h"
#include "platform/services/ServicesFixture.h"
#include "platform/services/im/Im.h"
#include "platform/store/Database.h"

namespace {

namespace fs = std::filesystem;
using services::ImError;
using services::ImProfileChange;

class ImKeptBetweenRunsTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    folder = fs::temp_directory_path() /
             ("im-kept-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
  }
  void TearDown() override {
    ServicesTest::TearDown();
    fs::remove_all(folder);
  }
  // A new run: a fresh service and client that keep what they know in the folder.
  void newRun() {
    sys::ResetList::runAll();
    sys::RunLoop::main().useVirtualClock();
    services::Im::keepBetweenRuns(folder);
  }
  std::optional<ImError> call(const std::function<void(services::ImUserCompletion)>& start) {
    std::optional<ImError> result;
    bool done = false;
    start([&](const std::optional<services::ChatUser>&, const std::optional<ImError>& error) {
      result = error;
      done = true;
    });
    sys::RunLoop::main().drain();
    EXPECT_TRUE(done);
    return result;
  }
  static std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path folder;
};

TEST_F(ImKeptBetweenRunsTest, TheLoginAndTheProfileOutliveARunAndLogoutEndsThem) {
  newRun();
  auto& im = services::Im::client();
  EXPECT_FALSE(im.isLoggedIn());
  ASSERT_FALSE(call([&](auto done) { im.registerUser("HDQ10001", "10001secret", done); }));
  ASSERT_FALSE(call([&](auto done) { im.login("HDQ10001", "10001secret", done); }));
  ASSERT_FALSE(call([&](auto done) { im.updateMyInfo(ImProfileChange::avatar("JPEG"), done); }));
  ASSERT_FALSE(call([&](auto done) { im.updateMyInfo(ImProfileChange::nickname("小河"), done); }));
  // No password in what is kept.
  for (const char* file : {"service.db", "service.db-wal"}) {
    EXPECT_EQ(fileText(folder / file).find("10001secret"), std::string::npos) << file;
  }

  newRun();
  auto& next = services::Im::client();
  ASSERT_TRUE(next.isLoggedIn());
  ASSERT_TRUE(next.myInfo());
  EXPECT_EQ(next.myInfo()->userName, "HDQ10001");
  EXPECT_EQ(next.myInfo()->nickname, "小河");
  EXPECT_EQ(next.myInfo()->avatarData, "JPEG");
  EXPECT_FALSE(next.myInfo()->avatarURL.empty());
  // The kept account checks the password as before.
  auto wrong = call([&](auto done) { next.login("HDQ10001", "other", done); });
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->code, services::kImErrorWrongPassword);
  ASSERT_TRUE(next.isLoggedIn());  // a failed login leaves the login standing
  EXPECT_EQ(next.myInfo()->userName, "HDQ10001");
  ASSERT_FALSE(call([&](auto done) { next.login("HDQ10001", "10001secret", done); }));
  EXPECT_EQ(call([&](auto done) { next.registerUser("HDQ10001", "x", done); })->code,
            services::kImErrorUserExists);

  bool loggedOut = false;
  next.logout([&](const std::optional<ImError>& error) { loggedOut = !error; });
  sys::RunLoop::main().drain();
  ASSERT_TRUE(loggedOut);
  newRun();
  EXPECT_FALSE(services::Im::client().isLoggedIn());
  EXPECT_TRUE(services::Im::service()->hasAccount("HDQ10001"));
}

TEST_F(ImKeptBetweenRunsTest, AnUnreadableServiceFileIsMovedAsideAndTheRunStartsEmpty) {
  fs::create_directories(folder);
  std::ofstream(folder / "service.db")
      << "{not a database, but long enough to be read as one's header";
  std::ofstream(folder / "session.json") << R"({"userName":"HDQ10001"})";
  newRun();
  EXPECT_TRUE(fs::exists(folder / "service.db.moved-1"));
  EXPECT_TRUE(services::Im::service()->userNames().empty());
  // A login whose account is gone is not taken up.
  EXPECT_FALSE(services::Im::client().isLoggedIn());
  EXPECT_FALSE(fs::exists(folder / "session.json"));
}

// A service file from before its version was stamped, holding a sent id of
// the shape kept then (no time beside it): the first open brings it to today's
// shape and stamps it, keeping the id; the next open takes the stamp's word
// and does not look at the tables again (an index dropped between the runs
// stays dropped).
TEST_F(ImKeptBetweenRunsTest, AServiceFileOfAnEarlierShapeIsBroughtUpOnce) {
  fs::create_directories(folder);
  const fs::path file = folder / "service.db";
  {
    store::Database db(file);
    db.exec(
        "CREATE TABLE imSent (userName TEXT NOT NULL, messageId TEXT NOT NULL, PRIMARY KEY "
        "(userName, messageId)) WITHOUT ROWID;"
        "INSERT INTO imSent VALUES ('HDQ10001', 'kept-id');");
  }
  auto stampOf = [](store::Database& db) {
    auto stamp = db.query("PRAGMA user_version");
    return stamp.step() ? stamp.integer(0) : -1;
  };
  auto sentTimeIndexed = [](store::Database& db) {
    auto index = db.query("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?",
                          {std::string("imSentByTime")});
    return index.step();
  };
  { services::ImService service(file); }
  {
    store::Database db(file);
    EXPECT_TRUE(store::hasColumn(db, "imSent", "sentAt"));
    EXPECT_TRUE(sentTimeIndexed(db));
    EXPECT_EQ(stampOf(db), services::ImSchema::kFileVersion);
    {
      auto kept = db.query("SELECT count(*) FROM imSent WHERE messageId = 'kept-id'");
      ASSERT_TRUE(kept.step());
      EXPECT_EQ(kept.integer(0), 1);
    }
    db.exec("DROP INDEX imSentByTime");
  }
  { services::ImService service(file); }
  store::Database db(file);
  EXPECT_FALSE(sentTimeIndexed(db)) << "the tables of a stamped file were looked at again";
  EXPECT_EQ(stampOf(db), services::ImSchema::kFileVersion);
}

// A service file of version 1, made before each session of a member kept its
// own place in what waits, takes the one step after it at its next open:
// what it kept stays, and sessions receive from then on.
TEST_F(ImKeptBetweenRunsTest, AServiceFileOfVersionOneTakesTheStepAfterIt) {
  fs::create_directories(folder);
  const fs::path file = folder / "service.db";
  {
    store::Database db(file);
    services::ImSchema::createTables(db);
    db.exec("PRAGMA user_version = 1");
  }
  {
    services::ImService service(file);
    ASSERT_FALSE(service.registerAccount("HDQ10001", "pw"));
    ASSERT_FALSE(service.registerAccount("HDQ10002", "pw"));
    service.openSession("phone", "HDQ10002");
    auto text = services::ChatMessage::textMessage("早");
    text->messageId = service.newMessageId();
    text->targetId = "HDQ10002";
    ASSERT_FALSE(service.route("HDQ10001", *text));
    EXPECT_EQ(service.waitingRecordsAfter("HDQ10002", "phone", 0, 10).size(), 1u);
  }
  store::Database db(file);
  auto stamp = db.query("PRAGMA user_version");
  ASSERT_TRUE(stamp.step());
  EXPECT_EQ(stamp.integer(0), services::ImSchema::kFileVersion);
}

// A service on a file and two devices with history files of their own; each
// run makes all three afresh, as a restart of everything would.
class ImServiceRestartTest : public ImKeptBetweenRunsTest {
 protected:
  void start() {
    alice.reset();
    bob.reset();
    service = std::make_shared<services::ImService>(folder / "service.db");
    alice = std::make_shared<services::LocalImClient>(service, folder / "alice.db");
    bob = std::make_shared<services::LocalImClient>(service, folder / "bob.db");
  }
  void login(services::LocalImClient& device, const std::string& user) {
    ASSERT_FALSE(call([&](auto done) { device.login(user, user + "-pw", done); }));
  }
  std::string conversation(services::LocalImClient& device, int kind, const std::string& target) {
    std::optional<services::ChatConversation> opened;
    device.getConversation(kind, target, [&](const auto& found, const auto&) { opened = found; });
    sys::RunLoop::main().drain();
    return opened ? opened->conversationId() : std::string();
  }
  std::string send(services::LocalImClient& device, const std::string& conversationId,
                   const std::string& text) {
    auto message = services::ChatMessage::textMessage(text);
    device.sendMessage(conversationId, message);
    sys::RunLoop::main().drain();
    EXPECT_EQ(message->status, services::kChatStatusDone) << text;
    return message->messageId;
  }
  std::vector<std::string> texts(services::LocalImClient& device, const std::string& id) {
    std::vector<std::string> out;
    device.fetchMessages(id, 0, 100, [&](const auto& messages, const auto&) {
      for (const auto& message : messages) out.insert(out.begin(), message->text);
    });
    sys::RunLoop::main().drain();
    return out;
  }
  std::string makeGroup(services::LocalImClient& device, const std::string& name) {
    std::optional<services::ChatGroup> made;
    device.createGroup(name, "", {"HDQ2"}, [&](const auto& group, const auto&) { made = group; });
    sys::RunLoop::main().drain();
    return made ? made->groupId : std::string();
  }
  std::shared_ptr<services::ImService> service;
  std::shared_ptr<services::LocalImClient> alice;
  std::shared_ptr<services::LocalImClient> bob;
};

TEST_F(ImServiceRestartTest, ARestartKeepsMessagesAndGroupsAndNewIdsNeverMeetOldOnes) {
  start();
  ASSERT_FALSE(service->registerAccount("HDQ1", "HDQ1-pw"));
  ASSERT_FALSE(service->registerAccount("HDQ2", "HDQ2-pw"));
  login(*alice, "HDQ1");
  const std::string toBob = conversation(*alice, 1, "HDQ2");
  std::set<std::string> ids;
  // Bob is not logged in anywhere: these wait at the service.
  ids.insert(send(*alice, toBob, "one"));
  ids.insert(send(*alice, toBob, "two"));
  const std::string oldGroup = makeGroup(*alice, "老群");
  ASSERT_FALSE(oldGroup.empty());
  ids.insert(send(*alice, conversation(*alice, 2, oldGroup), "in the old group"));
  // The owner leaves: the group ends, its id must stay unused.
  ASSERT_FALSE(call([&](auto done) {
    alice->leaveGroup(oldGroup, [done](const auto& error) { done(std::nullopt, error); });
  }));
  const std::string keptGroup = makeGroup(*alice, "留下的群");
  EXPECT_EQ(service->waitingCount("HDQ2"), 5u) << "two texts, two events, one group message";

  start();
  EXPECT_EQ(service->waitingCount("HDQ2"), 5u);
  auto kept = service->group(keptGroup, "HDQ2");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->name, "留下的群");
  EXPECT_TRUE(kept->isMember);
  login(*bob, "HDQ2");
  sys::RunLoop::main().drain();
  EXPECT_EQ(service->waitingCount("HDQ2"), 0u);
  EXPECT_EQ(texts(*bob, "HDQ1_1"), (std::vector<std::string>{"one", "two"}));

  // New ids: a message, a group and its event, none ever given before.
  login(*alice, "HDQ1");
  ids.insert(send(*alice, toBob, "three"));
  const std::string newGroup = makeGroup(*alice, "新群");
  EXPECT_EQ(ids.size(), 4u) << "message ids repeated";
  EXPECT_NE(newGroup, oldGroup);
  EXPECT_NE(newGroup, keptGroup);
  EXPECT_FALSE(newGroup.empty());
  EXPECT_EQ(texts(*bob, "HDQ1_1"), (std::vector<std::string>{"one", "two", "three"}))
      << "a new message never takes the row of an old one";
  EXPECT_TRUE(texts(*bob, newGroup + "_2").size() == 1u) << "only the new group's own event";
}

TEST(PasswordDigestTest, MatchesOnlyItsPasswordAndSaltsEachDigest) {
  const auto first = crypto::PasswordDigest::make("abc123");
  const auto second = crypto::PasswordDigest::make("abc123");
  EXPECT_EQ(first.salt.size(), 32u);
  EXPECT_EQ(first.digest.size(), 64u);
  EXPECT_NE(first.salt, second.salt);
  EXPECT_NE(first.digest, second.digest);
  EXPECT_TRUE(first.matches("abc123"));
  EXPECT_FALSE(first.matches("abc124"));
  EXPECT_FALSE(first.matches(""));
  EXPECT_FALSE((crypto::PasswordDigest{first.salt, "00"}).matches("abc123"));
}

}  // namespace
