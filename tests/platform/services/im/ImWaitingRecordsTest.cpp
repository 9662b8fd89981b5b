// What waits for a member, as a server that answers with the records as they
// wait reads it: a whole record handed over as it was written (the same text
// for every member of a group), a message with media beside it read whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/crypto/Sha256.h"
#include "platform/foundation/JsonText.h"
#include "platform/imcore/ImService.h"
#include "platform/imwire/ImWire.h"
#include "platform/services/Audio.h"
#include "platform/store/Database.h"

namespace {

using services::ChatMessage;
using services::ImService;

// A service kept in a store the test reads too, with a few members; ann sends.
class ImWaitingStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImService::createTables(db);
    for (const char* name : {"ann", "ben", "cat", "dan"})
      ASSERT_FALSE(service.registerAccount(name, "pw"));
  }
  void sendTo(const std::string& target, int kind, std::shared_ptr<ChatMessage> message) {
    message->messageId = service.newMessageId();
    message->conversationKind = kind;
    message->targetId = target;
    ASSERT_FALSE(service.route("ann", *message));
  }
  // The one number a query of the store answers.
  std::int64_t count(const char* sql, const std::vector<store::SqlValue>& values = {}) {
    auto row = db.query(sql, values);
    return row.step() ? row.integer(0) : -1;
  }
  store::Database db{":memory:"};
  ImService service{db};
};

TEST_F(ImWaitingStoreTest, WholeRecordsAreHandedOverAsWrittenAndMediaAreReadWhole) {
  service.setQueueGroupChanges(true);
  services::ChatGroup group;
  ASSERT_FALSE(service.createGroup("ann", "茶话会", "", {"ben", "cat"}, group));
  sendTo(group.groupId, services::kConversationGroup, ChatMessage::textMessage("大家好"));
  const std::string voice = services::silentWav(2);
  sendTo("ben", services::kConversationSingle, ChatMessage::voiceMessage(voice, 2));

  const auto read = service.waitingAfter("ben", 0, 10);
  const auto records = service.waitingRecordsAfter("ben", 0, 10);
  ASSERT_EQ(records.size(), read.size());
  ASSERT_GE(read.size(), 3u);  // the group's change and events, its text, the voice
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].seq, read[i].seq);
    EXPECT_EQ(records[i].isMessage, read[i].isMessage);
    EXPECT_EQ(records[i].isMessage, read[i].message.has_value());
  }
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const auto& record) {
    return !record.isMessage;
  })) << "the group, changed";
  const std::size_t textAt = read.size() - 2;
  const std::size_t voiceAt = read.size() - 1;
  ASSERT_TRUE(read[textAt].message);
  ASSERT_EQ(read[textAt].message->text, "大家好");

  // The group's text: the record as it was written, the same for each member,
  // and what a reader of it makes of it is the message itself.
  EXPECT_FALSE(records[textAt].message);
  EXPECT_EQ(records[textAt].stored, read[textAt].stored);
  const auto cats = service.waitingRecordsAfter("cat", 0, 10);
  ASSERT_FALSE(cats.empty());
  EXPECT_EQ(cats.back().stored, records[textAt].stored);
  auto text = services::ImWire::readMessage(*sys::JsonText::read(records[textAt].stored));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "大家好");
  EXPECT_EQ(text->sender->userName, "ann");

  // The voice waits beside its message: read whole, its bytes in it.
  ASSERT_TRUE(records[voiceAt].message);
  EXPECT_TRUE(records[voiceAt].stored.empty());
  EXPECT_EQ(records[voiceAt].message->voiceData, voice);

  // What his session acknowledged is no longer handed over to it.
  service.openSession("ben's phone", "ben");
  service.acknowledgeLater("ben", "ben's phone", records[textAt].seq);
  const auto later = service.waitingRecordsAfter("ben", "ben's phone", 0, 10);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].seq, records[voiceAt].seq);
}

// A group's text waits for every member as one text kept once: each member's
// row names it, and it leaves the store with the last member's
// acknowledgement.
TEST_F(ImWaitingStoreTest, AGroupsTextIsKeptOnceUntilTheLastMemberHasIt) {
  services::ChatGroup group;
  ASSERT_FALSE(service.createGroup("ann", "茶话会", "", {"ben", "cat", "dan"}, group));
  // The news of the group's making taken: only the text is left to wait.
  for (const char* member : {"ann", "ben", "cat", "dan"})
    service.acknowledge(member, std::numeric_limits<std::int64_t>::max());
  sendTo(group.groupId, services::kConversationGroup, ChatMessage::textMessage("大家好"));
  EXPECT_EQ(count("SELECT count(*) FROM imRecords"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM imWaiting WHERE record IS NOT NULL AND body = ''"), 3);

  std::vector<std::int64_t> seqs;
  for (const char* member : {"ben", "cat", "dan"}) {
    const auto waiting = service.waitingAfter(member, 0, 10);
    ASSERT_FALSE(waiting.empty()) << member;
    ASSERT_TRUE(waiting.back().message) << member;
    EXPECT_EQ(waiting.back().message->text, "大家好") << member;
    seqs.push_back(waiting.back().seq);
  }
  service.acknowledge("ben", seqs[0]);
  service.openSession("cat's phone", "cat");
  service.acknowledgeLater("cat", "cat's phone", seqs[1]);
  service.applyAcknowledgements();
  EXPECT_EQ(count("SELECT count(*) FROM imRecords"), 1) << "Dan has not had it yet";
  const auto dans = service.waitingRecordsAfter("dan", 0, 10);
  ASSERT_FALSE(dans.empty());
  auto kept = services::ImWire::readMessage(*sys::JsonText::read(dans.back().stored));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->text, "大家好");
  service.acknowledge("dan", seqs[2]);
  EXPECT_EQ(count("SELECT count(*) FROM imRecords"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM imWaiting WHERE record IS NOT NULL"), 0);
}

// A group's change waits for everyone it tells as one record, whatever the
// group: each member's rows name it, and none holds a profile. What a server
// writes out of it, given the group as the reader sees it (one removed as no
// longer in it), is byte for byte what the member's read of the same item
// gives written out: the event with the group in it, or the group.
TEST_F(ImWaitingStoreTest, AGroupsChangeIsKeptOnceAndWrittenOutAsItIsRead) {
  service.setQueueGroupChanges(true);
  ASSERT_FALSE(service.updateProfile("ben", services::ImProfileChange::nickname("小本")));
  ASSERT_FALSE(service.updateProfile("cat", services::ImProfileChange::avatar("cat's picture")));
  std::string groupId;
  ASSERT_FALSE(service.createGroup("ann", "茶话会", "", {"ben", "cat", "dan"}, groupId));
  for (const char* member : {"ann", "ben", "cat", "dan"})
    service.acknowledge(member, std::numeric_limits<std::int64_t>::max());

  ASSERT_FALSE(service.updateGroup("ben", groupId, "读书会", "每周一次"));
  EXPECT_EQ(count("SELECT count(*) FROM imRecords"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM imWaiting WHERE record IS NOT NULL AND body = ''"), 8);
  EXPECT_EQ(count("SELECT count(*) FROM imWaiting"), 8);
  ASSERT_FALSE(service.removeMembers("ann", groupId, {"dan"}));

  // The change's group written out as the reader sees it, every profile as
  // kept now (its avatar named), as a server does.
  auto writtenOut = [&](const ImService::Waiting& item) {
    services::ChatGroup group = item.change->group;
    for (auto& member : group.members) member = *service.namedUser(member.userName);
    group.isMember = item.inGroup;
    std::string text = "kept before: ";
    ImService::appendChangeText(text, item, services::ImWire::text(services::ImWire::group(group)));
    return text;
  };
  for (const char* member : {"ann", "ben", "cat", "dan"}) {
    SCOPED_TRACE(member);
    const auto read = service.waitingAfter(member, 0, 10);
    const auto records = service.waitingRecordsAfter(member, 0, 10);
    ASSERT_EQ(read.size(), 4u);  // the rename's event and group, the removal's
    ASSERT_EQ(records.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      ASSERT_TRUE(records[i].change);
      EXPECT_FALSE(records[i].message || records[i].group);
      EXPECT_EQ(records[i].isMessage, read[i].isMessage);
      const std::string expected =
          read[i].message ? services::ImWire::text(services::ImWire::message(*read[i].message))
                          : services::ImWire::text(services::ImWire::group(*read[i].group));
      EXPECT_EQ(writtenOut(records[i]), "kept before: " + expected) << i;
    }
    // What is read is the group as the change left it, seen by the member,
    // and the event as it happened.
    ASSERT_TRUE(read[0].message && read[2].message && read[3].group);
    EXPECT_EQ(read[3].group, service.group(groupId, member));
    EXPECT_EQ(read[2].message->targetGroup, service.group(groupId, member));
    ASSERT_TRUE(read[0].message->targetGroup);
    EXPECT_EQ(read[0].message->targetGroup->members.size(), 4u);
    EXPECT_EQ(read[0].message->targetGroup->members[1].nickname, "小本");
    EXPECT_EQ(read[0].message->targetGroup->members[2].avatarData, "") << "named, not carried";
    EXPECT_EQ(read[0].message->targetGroup->members[2].avatarDigest,
              crypto::sha256Hex("cat's picture"));
    const services::ChatMessage& event = *read[0].message;
    EXPECT_EQ(event.contentKind, services::ChatContentKind::Event);
    EXPECT_EQ(event.eventType, services::kChatEventGroupUpdated);
    EXPECT_EQ(event.eventDescription, "ben修改了群组信息");
    EXPECT_EQ(event.targetId, groupId);
    EXPECT_EQ(event.conversationKind, services::kConversationGroup);
    EXPECT_EQ(event.status, services::kChatStatusDone);
    EXPECT_TRUE(event.received);
    EXPECT_GT(event.timestamp, 0);
    EXPECT_EQ(read[2].message->eventDescription, "dan被移出了群组");
  }
  EXPECT_FALSE(service.waitingAfter("dan", 0, 10)[3].group->isMember);
}

// A group holds at most the members the service is given, its owner among
// them: made or grown past it, it is refused with the code for a full group
// and nothing changes (not even the counter of group ids).
TEST_F(ImWaitingStoreTest, AGroupPastItsMostMembersIsRefusedAndNothingChanges) {
  ASSERT_FALSE(service.registerAccount("eve", "pw"));
  service.setMostGroupMembers(3);
  std::string groupId;
  auto refused = service.createGroup("ann", "", "", {"ben", "cat", "dan"}, groupId);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, 810009);
  EXPECT_EQ(count("SELECT count(*) FROM imGroups"), 0);
  ASSERT_FALSE(service.createGroup("ann", "", "", {"ben", "ann", "ben"}, groupId));
  EXPECT_EQ(groupId, "g1");
  const std::int64_t waiting = count("SELECT count(*) FROM imWaiting");
  refused = service.addMembers("ben", groupId, {"cat", "dan"});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, 810009);
  EXPECT_EQ(service.group(groupId, "ann")->members.size(), 2u);
  EXPECT_EQ(count("SELECT count(*) FROM imWaiting"), waiting);
  EXPECT_FALSE(service.addMembers("ben", groupId, {"cat"}));
  EXPECT_EQ(service.group(groupId, "ann")->members.size(), 3u);
}

// A store made before texts were kept once (its index of media naming every
// row, no column for a kept text) is brought up to date, and what waited in
// it is read as it was.
TEST(ImWaitingUpgradeTest, AStoreMadeBeforeIsBroughtUpToDateWithWhatWaitsInIt) {
  store::Database db(":memory:");
  db.exec(R"sql(
    CREATE TABLE imWaiting (seq INTEGER PRIMARY KEY AUTOINCREMENT, userName TEXT NOT NULL,
                            kind TEXT NOT NULL, body TEXT NOT NULL, media INTEGER);
    CREATE INDEX imWaitingByMedia ON imWaiting (media);
  )sql");
  auto old = ChatMessage::textMessage("旧的");
  old->messageId = "m1.1";
  db.run("INSERT INTO imWaiting (userName, kind, body) VALUES ('ben', 'message', ?)",
         {services::ImWire::text(services::ImWire::message(*old))});
  ImService::createTables(db);
  auto index = db.query("SELECT sql FROM sqlite_master WHERE name = 'imWaitingByMedia'");
  ASSERT_TRUE(index.step());
  EXPECT_NE(index.text(0).find("WHERE media IS NOT NULL"), std::string::npos);
  ImService service(db);
  const auto waiting = service.waitingAfter("ben", 0, 10);
  ASSERT_EQ(waiting.size(), 1u);
  ASSERT_TRUE(waiting[0].message);
  EXPECT_EQ(waiting[0].message->text, "旧的");
  EXPECT_EQ(service.waitingRecordsAfter("ben", 0, 10)[0].stored, waiting[0].stored);
}

// What was acknowledged is written a short write at a time when asked so:
// each takes at most about the rows it may, the rest stays noted (and is
// never handed over again meanwhile), and the last one leaves nothing noted.
TEST_F(ImWaitingStoreTest, AcknowledgementsAreWrittenAFewRowsAtATime) {
  auto sendTexts = [&](const std::string& target, int n) {
    for (int i = 0; i < n; ++i) {
      sendTo(target, services::kConversationSingle,
             ChatMessage::textMessage("第" + std::to_string(i) + "条"));
    }
  };
  sendTexts("ben", 5);
  sendTexts("cat", 2);
  auto rows = [&](const std::string& member) {
    return count("SELECT count(*) FROM imWaiting WHERE userName = ?", {member});
  };
  service.openSession("ben's phone", "ben");
  service.openSession("cat's phone", "cat");
  service.acknowledgeLater("ben", "ben's phone", service.waitingAfter("ben", 0, 10).back().seq);
  service.acknowledgeLater("cat", "cat's phone", service.waitingAfter("cat", 0, 10).back().seq);
  sendTexts("ben", 1);  // after what he acknowledged: it stays

  EXPECT_FALSE(service.applyAcknowledgements(2));
  EXPECT_EQ(rows("ben"), 4);
  EXPECT_EQ(service.waitingAfter("ben", "ben's phone", 0, 10).size(), 1u)
      << "the rest is still acknowledged";
  EXPECT_FALSE(service.applyAcknowledgements(2));
  EXPECT_EQ(rows("ben"), 2);
  EXPECT_FALSE(service.applyAcknowledgements(2));
  EXPECT_EQ(rows("ben"), 1);
  EXPECT_EQ(rows("cat"), 1);
  EXPECT_TRUE(service.applyAcknowledgements(2));
  EXPECT_EQ(rows("cat"), 0);
  EXPECT_EQ(service.notedAcknowledgements(), 0u);
  ASSERT_EQ(service.waitingAfter("ben", 0, 10).size(), 1u);
  EXPECT_EQ(service.waitingAfter("ben", 0, 10)[0].message->text, "第0条");
}

// A sent id is remembered for a while: a resend within it reaches nobody
// again, and once it is older than asked it is forgotten (a short write at a
// time), so that one sent again is delivered again.
TEST_F(ImWaitingStoreTest, SentIdsAreForgottenOnceOlderThanAskedAShortWriteAtATime) {
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) {
    auto message = ChatMessage::textMessage("第" + std::to_string(i) + "条");
    sendTo("ben", services::kConversationSingle, message);
    ids.push_back(message->messageId);
  }
  auto sendAgain = [&](const std::string& id) {
    auto message = ChatMessage::textMessage("again");
    message->messageId = id;
    message->targetId = "ben";
    ASSERT_FALSE(service.route("ann", *message));
  };
  sendAgain(ids[0]);
  EXPECT_EQ(service.waitingCount("ben"), 5u) << "a resend reaches nobody again";

  // The first three sent two hours ago.
  for (int i = 0; i < 3; ++i)
    db.run("UPDATE imSent SET sentAt = sentAt - 7200 WHERE messageId = ?", {ids[i]});
  EXPECT_FALSE(service.forgetSentIds(3600, 2)) << "one more is left";
  EXPECT_EQ(count("SELECT count(*) FROM imSent"), 3);
  EXPECT_TRUE(service.forgetSentIds(3600, 2));
  EXPECT_EQ(count("SELECT count(*) FROM imSent"), 2);
  EXPECT_TRUE(service.forgetSentIds(3600, 2));

  sendAgain(ids[0]);
  EXPECT_EQ(service.waitingCount("ben"), 6u) << "a forgotten id is delivered again";
  sendAgain(ids[4]);
  EXPECT_EQ(service.waitingCount("ben"), 6u) << "a remembered one is not";
}

// Ids kept in a store made before they were remembered for a while count
// from the store's first start since.
TEST(ImSentUpgradeTest, IdsKeptFromBeforeCountFromNow) {
  store::Database db(":memory:");
  db.exec(
      "CREATE TABLE imSent (userName TEXT NOT NULL, messageId TEXT NOT NULL, PRIMARY KEY "
      "(userName, messageId)) WITHOUT ROWID; INSERT INTO imSent VALUES ('ann', 'm1.1');");
  ImService service(db);
  EXPECT_TRUE(service.forgetSentIds(3600, 10));
  auto kept = db.query("SELECT count(*) FROM imSent WHERE messageId = 'm1.1'");
  ASSERT_TRUE(kept.step());
  EXPECT_EQ(kept.integer(0), 1);
  EXPECT_TRUE(service.forgetSentIds(-60, 10));
  auto gone = db.query("SELECT count(*) FROM imSent");
  ASSERT_TRUE(gone.step());
  EXPECT_EQ(gone.integer(0), 0);
}

// The process unable to open a file while it lives: its descriptor limit
// lowered to the lowest free descriptor (nothing else runs meanwhile).
class NoDescriptors {
 public:
  NoDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    int lowestFree = 0;
    while (::fcntl(lowestFree, F_GETFD) != -1) ++lowestFree;
    rlimit lowered = before_;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
    active_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~NoDescriptors() { ::setrlimit(RLIMIT_NOFILE, &before_); }
  NoDescriptors(const NoDescriptors&) = delete;
  NoDescriptors& operator=(const NoDescriptors&) = delete;
  bool active() const { return active_; }

 private:
  rlimit before_{};
  bool active_ = false;
};

// A device in process that keeps what it is given.
class KeepingDevice : public services::ImDevice {
 public:
  explicit KeepingDevice(std::string user) : user_(std::move(user)) {}
  std::string deviceUser() const override { return user_; }
  bool deliver(const ChatMessage& message) override {
    got.push_back(message);
    return true;
  }
  void groupChanged(const services::ChatGroup&) override {}
  std::vector<ChatMessage> got;

 private:
  std::string user_;
};

// Media kept as files of a folder, as a server keeps them: ann sends ben a
// voice, then a text.
class ImMediaFilesTest : public ImWaitingStoreTest {
 protected:
  void SetUp() override {
    ImWaitingStoreTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "im-media-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    folder = pattern;
    service.setMediaFolder(folder);
    ImService::MediaFiles files;
    files.voice = ImService::writeMediaFile(folder, voice).value_or("");
    ASSERT_FALSE(files.voice.empty());
    voiceFile = folder / files.voice;
    auto message = ChatMessage::voiceMessage(voice, 2);
    message->messageId = service.newMessageId();
    message->targetId = "ben";
    ASSERT_FALSE(service.route("ann", *message, &files));
    sendTo("ben", services::kConversationSingle, ChatMessage::textMessage("after the voice"));
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Ann sends `to` a voice kept as a file; its file's path.
  std::filesystem::path sendVoice(const std::string& to) {
    ImService::MediaFiles files;
    files.voice = ImService::writeMediaFile(folder, voice).value_or("");
    EXPECT_FALSE(files.voice.empty());
    auto message = ChatMessage::voiceMessage(voice, 2);
    message->messageId = service.newMessageId();
    message->targetId = to;
    EXPECT_FALSE(service.route("ann", *message, &files));
    return folder / files.voice;
  }

  // Whether each reader gives the voice whole, then the text.
  void expectVoiceThenText() {
    for (const auto& read :
         {service.waitingAfter("ben", 0, 10), service.waitingRecordsAfter("ben", 0, 10)}) {
      ASSERT_EQ(read.size(), 2u);
      ASSERT_TRUE(read[0].message);
      EXPECT_EQ(read[0].message->voiceData, voice);
      EXPECT_EQ(read[0].message->status, services::kChatStatusDone);
    }
  }

  const std::string voice = services::silentWav(2);
  std::filesystem::path folder;
  std::filesystem::path voiceFile;
};

// A voice whose file cannot be opened for a moment (no descriptor free):
// what is read ends before it, so the text after it is not handed over (a
// device would acknowledge past the voice), and the voice comes whole in a
// later read. A device logging in meanwhile is given nothing, and nothing
// is acknowledged for it.
TEST_F(ImMediaFilesTest, AVoiceThatCannotBeReadForAMomentComesInALaterReadNothingPassingIt) {
  KeepingDevice device("ben");
  service.connect(&device);
  // The undefined-behaviour sanitizer checks a type's first virtual call
  // through a pipe: made once here (a device of the same kind with nothing
  // waiting), it is not made again with no descriptor left.
  KeepingDevice idle("nobody");
  service.deviceLoggedIn(&idle);
  {
    NoDescriptors none;
    ASSERT_TRUE(none.active());
    EXPECT_TRUE(service.waitingAfter("ben", 0, 10).empty());
    EXPECT_TRUE(service.waitingRecordsAfter("ben", 0, 10).empty());
    service.deviceLoggedIn(&device);
  }
  EXPECT_TRUE(device.got.empty());
  expectVoiceThenText();
  service.deviceLoggedIn(&device);
  ASSERT_EQ(device.got.size(), 2u);
  EXPECT_EQ(device.got[0].voiceData, voice);
  EXPECT_EQ(device.got[1].text, "after the voice");
  service.disconnect(&device);
}

// A voice whose file is gone for good comes without its bytes, marked as a
// download that failed, and the text after it comes too. A file that fails
// to read otherwise (a folder in its place) holds its message as long as
// the service's patience, then goes the same way.
TEST_F(ImMediaFilesTest, AVoiceWhoseFileIsGoneComesWithoutItsBytesMarked) {
  struct Case {
    const char* what;
    bool folderInPlace;
    std::chrono::seconds patience;
    bool held;  // the read ends before the voice
  };
  const std::vector<Case> cases = {
      {"the file removed", false, ImService::kUnreadableMediaPatience, false},
      {"a folder in its place, within the patience", true, ImService::kUnreadableMediaPatience,
       true},
      {"a folder in its place, past the patience", true, std::chrono::seconds(0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(voiceFile);
    if (c.folderInPlace) std::filesystem::create_directory(voiceFile);
    service.setUnreadableMediaPatience(c.patience);
    for (const auto& read :
         {service.waitingAfter("ben", 0, 10), service.waitingRecordsAfter("ben", 0, 10)}) {
      if (c.held) {
        EXPECT_TRUE(read.empty());
        continue;
      }
      ASSERT_EQ(read.size(), 2u);
      ASSERT_TRUE(read[0].message);
      EXPECT_EQ(read[0].message->contentKind, services::ChatContentKind::Voice);
      EXPECT_TRUE(read[0].message->voiceData.empty());
      EXPECT_EQ(read[0].message->voiceDuration, 2);
      EXPECT_EQ(read[0].message->status, services::kChatStatusDownloadFailed);
      const auto text = read[1].message
                            ? *read[1].message
                            : *services::ImWire::readMessage(*sys::JsonText::read(read[1].stored));
      EXPECT_EQ(text.text, "after the voice");
    }
  }
}

// Each unreadable file has its own patience, counted from its own first
// failure: one that failed long enough goes, marked, while a file that only
// began to fail now (the next voice of the same member, another member's)
// holds its message its own while.
TEST_F(ImMediaFilesTest, EachUnreadableFileHasAPatienceOfItsOwn) {
  const auto patience = std::chrono::milliseconds(20);
  service.setUnreadableMediaPatience(patience);
  const auto bensSecond = sendVoice("ben");
  sendTo("ben", services::kConversationSingle, ChatMessage::textMessage("after the second"));
  const auto cats = sendVoice("cat");
  for (const auto& file : {voiceFile, bensSecond, cats}) {
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
  }

  EXPECT_TRUE(service.waitingAfter("ben", 0, 10).empty());
  // The first voice's patience is over.
  const auto failedAt = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < failedAt + patience)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  EXPECT_TRUE(service.waitingAfter("cat", 0, 10).empty()) << "cat's voice only began to fail";
  const auto bens = service.waitingAfter("ben", 0, 10);
  ASSERT_EQ(bens.size(), 2u) << "the read ends before the second voice";
  ASSERT_TRUE(bens[0].message);
  EXPECT_EQ(bens[0].message->status, services::kChatStatusDownloadFailed);
  ASSERT_TRUE(bens[1].message);
  EXPECT_EQ(bens[1].message->text, "after the voice");
}

}  // namespace
