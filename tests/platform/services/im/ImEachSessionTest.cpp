// Each device of a member, a session of his at the service, receives every
// message on its own acknowledgement: one session taking what waits never
// takes it from another, and what waits leaves the store once every session
// that counts has it. A session that ends, or stays silent past its bound,
// releases its share; with no session counting, what waits stays for the
// next one to ask.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/imcore/ImService.h"
#include "platform/services/Audio.h"
#include "platform/store/Database.h"

namespace {

using services::ChatMessage;
using services::ImService;

constexpr const char* kPhone = "ben's phone";
constexpr const char* kPad = "ben's pad";

// A store the test reads too; ann sends to ben, whose phone and pad are
// sessions of his.
struct BensStore {
  BensStore() {
    for (const char* name : {"ann", "ben", "cat"})
      EXPECT_FALSE(service.registerAccount(name, "pw"));
  }
  void send(std::shared_ptr<ChatMessage> message, const std::string& to = "ben",
            int kind = services::kConversationSingle) {
    message->messageId = service.newMessageId();
    message->conversationKind = kind;
    message->targetId = to;
    ASSERT_FALSE(service.route("ann", *message));
  }
  void sendTexts(int n, const std::string& to = "ben") {
    for (int i = 0; i < n; ++i) send(ChatMessage::textMessage("第" + std::to_string(i) + "条"), to);
  }
  // What waits for `session` of ben, as its next poll reads it.
  std::vector<std::int64_t> seqsFor(const std::string& session, std::int64_t after = 0) {
    std::vector<std::int64_t> seqs;
    for (const auto& item : service.waitingRecordsAfter("ben", session, after, 100))
      seqs.push_back(item.seq);
    return seqs;
  }
  // `session` takes all it is handed (its next poll asks after it), written.
  std::vector<std::int64_t> take(const std::string& session) {
    const auto seqs = seqsFor(session);
    if (!seqs.empty()) service.acknowledgeLater("ben", session, seqs.back());
    EXPECT_TRUE(service.applyAcknowledgements());
    return seqs;
  }
  std::int64_t count(const char* sql) {
    auto row = db.query(sql);
    return row.step() ? row.integer(0) : -1;
  }
  std::int64_t bensRows() { return count("SELECT count(*) FROM imWaiting WHERE userName = 'ben'"); }
  // `session` last asked `seconds` ago.
  void silentFor(const std::string& session, std::int64_t seconds) {
    db.run("UPDATE imReceivers SET heardAt = heardAt - ? WHERE session = ?", {seconds, session});
  }

  store::Database db{":memory:"};
  ImService service{db};
};

class ImEachSessionTest : public ::testing::Test, protected BensStore {};

TEST_F(ImEachSessionTest, EachSessionGetsEveryMessageOnceAndNoneTakesFromAnother) {
  service.openSession(kPhone, "ben");
  service.openSession(kPad, "ben");
  sendTexts(5);

  const auto phone = take(kPhone);
  ASSERT_EQ(phone.size(), 5u);
  EXPECT_TRUE(seqsFor(kPhone).empty()) << "asking from the start again hands nothing twice";
  EXPECT_EQ(seqsFor(kPad), phone) << "the phone took nothing from the pad";
  EXPECT_EQ(bensRows(), 5) << "kept for the pad";

  // What a session noted waits no more for it, before it is written.
  service.acknowledgeLater("ben", kPad, phone[1]);
  EXPECT_EQ(seqsFor(kPad), std::vector<std::int64_t>(phone.begin() + 2, phone.end()));
  EXPECT_EQ(bensRows(), 5);
  ASSERT_TRUE(service.applyAcknowledgements());
  EXPECT_EQ(bensRows(), 3) << "what both have leaves the store";

  // What comes next waits for each again.
  sendTexts(1);
  EXPECT_EQ(seqsFor(kPhone).size(), 1u);
  EXPECT_EQ(seqsFor(kPad).size(), 4u);
  take(kPad);
  EXPECT_EQ(bensRows(), 1) << "the phone has not had the newest";
  take(kPhone);
  EXPECT_EQ(bensRows(), 0);
}

// A message's media and a group's text are kept once, whatever the sessions:
// they leave the store with the last session that needed them.
TEST_F(ImEachSessionTest, KeptMediaAndGroupTextsGoWithTheLastSessionThatNeedsThem) {
  services::ChatGroup group;
  ASSERT_FALSE(service.createGroup("ann", "茶话会", "", {"ben", "cat"}, group));
  // The news of the group's making taken: only the text and the voice wait.
  for (const char* member : {"ann", "ben", "cat"})
    service.acknowledge(member, std::numeric_limits<std::int64_t>::max());
  service.openSession(kPhone, "ben");
  service.openSession(kPad, "ben");
  service.openSession("cat's phone", "cat");
  send(ChatMessage::textMessage("大家好"), group.groupId, services::kConversationGroup);
  send(ChatMessage::voiceMessage(services::silentWav(2), 2));
  EXPECT_EQ(count("SELECT count(*) FROM imRecords"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM imMedia"), 1);

  const auto cats = service.waitingRecordsAfter("cat", "cat's phone", 0, 100);
  ASSERT_FALSE(cats.empty());
  service.acknowledgeLater("cat", "cat's phone", cats.back().seq);
  take(kPhone);
  EXPECT_EQ(count("SELECT count(*) FROM imRecords"), 1) << "the pad has not had the text";
  EXPECT_EQ(count("SELECT count(*) FROM imMedia"), 1) << "nor the voice";
  const auto pads = service.waitingAfter("ben", kPad, 0, 100);
  ASSERT_FALSE(pads.empty());
  ASSERT_TRUE(pads.back().message);
  EXPECT_EQ(pads.back().message->voiceData, services::silentWav(2)) << "read whole for the pad";
  take(kPad);
  EXPECT_EQ(count("SELECT count(*) FROM imRecords"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM imMedia"), 0);
  EXPECT_EQ(bensRows(), 0);
}

// The phone took everything, the pad nothing: once the pad's share is
// released, what only it held leaves the store.
TEST_F(ImEachSessionTest, ASessionThatEndsOrStaysSilentPastItsBoundReleasesItsShare) {
  struct Case {
    const char* what;
    // Releases the pad's share; false when it must still hold it.
    std::function<bool(BensStore&)> release;
  };
  const std::vector<Case> cases = {
      {"it ends",
       [](BensStore& t) {
         t.service.endSession(kPad);
         return true;
       }},
      {"it is silent past its bound",
       [](BensStore& t) {
         t.silentFor(kPad, 3601);
         EXPECT_TRUE(t.service.releaseSilentSessions(10));
         return true;
       }},
      {"it is silent, but within its bound",
       [](BensStore& t) {
         t.silentFor(kPad, 3500);
         EXPECT_TRUE(t.service.releaseSilentSessions(10));
         return false;
       }},
      {"a session opened past the member's bound ends it",
       [](BensStore& t) {
         t.service.setMostSessionsPerName(2);
         // The pad was opened first: the oldest goes.
         t.service.openSession("ben's laptop", "ben");
         EXPECT_EQ(t.count("SELECT count(*) FROM imReceivers WHERE userName = 'ben'"), 2);
         EXPECT_EQ(t.count("SELECT count(*) FROM imReceivers WHERE session = \"ben's pad\""), 0);
         // The laptop starts with what still waits: it holds it now.
         EXPECT_EQ(t.seqsFor("ben's laptop").size(), 3u);
         t.take("ben's laptop");
         return true;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BensStore t;
    t.service.setSilentSessionSeconds(3600);
    t.service.openSession(kPad, "ben");
    t.service.openSession(kPhone, "ben");
    t.sendTexts(3);
    ASSERT_EQ(t.take(kPhone).size(), 3u);
    ASSERT_EQ(t.bensRows(), 3);

    const bool released = c.release(t);
    t.service.applyAcknowledgements();
    EXPECT_EQ(t.bensRows(), released ? 0 : 3);
    EXPECT_EQ(t.service.notedAcknowledgements(), 0u);
  }
}

// A silent session that asks again counts again: it gets what still waits
// after its place, and what comes next waits for it.
TEST_F(ImEachSessionTest, ASilentSessionThatAsksAgainGetsWhatStillWaitsAndCountsAgain) {
  service.setSilentSessionSeconds(3600);
  service.openSession(kPhone, "ben");
  service.openSession(kPad, "ben");
  sendTexts(2);
  take(kPhone);
  silentFor(kPad, 7200);
  service.releaseSilentSessions(10);
  service.applyAcknowledgements();
  ASSERT_EQ(bensRows(), 0);

  sendTexts(1);
  take(kPhone);
  EXPECT_EQ(bensRows(), 0) << "nothing waits for a silent session";
  sendTexts(1);
  ASSERT_EQ(seqsFor(kPad).size(), 1u) << "what the phone has not taken yet";
  service.acknowledgeLater("ben", kPad, 0);  // the pad asks again, taking nothing yet
  ASSERT_TRUE(service.applyAcknowledgements());
  take(kPhone);
  EXPECT_EQ(bensRows(), 1) << "it waits for the pad again";
  take(kPad);
  EXPECT_EQ(bensRows(), 0);
}

// With no session counting, only what an ended one had taken goes: the rest
// stays for the next session, which starts with everything still waiting.
TEST_F(ImEachSessionTest, WithNoSessionCountingWhatWaitsStaysForTheNextOne) {
  service.setSilentSessionSeconds(3600);
  service.openSession(kPhone, "ben");
  sendTexts(3);
  const auto seqs = seqsFor(kPhone);
  ASSERT_EQ(seqs.size(), 3u);
  // It took two, noted and not written, and logged out.
  service.acknowledgeLater("ben", kPhone, seqs[1]);
  service.endSession(kPhone);
  service.applyAcknowledgements();
  EXPECT_EQ(bensRows(), 1) << "what it took goes, the rest waits";

  sendTexts(1);
  EXPECT_EQ(bensRows(), 2) << "a message to a member with no session waits";

  // Silent sessions alone hold everything: nothing goes.
  service.openSession(kPad, "ben");
  silentFor(kPad, 7200);
  service.releaseSilentSessions(10);
  service.applyAcknowledgements();
  EXPECT_EQ(bensRows(), 2);

  // A session that logs in now gets what waited before it, in order.
  service.openSession("ben's laptop", "ben");
  const auto laptop = seqsFor("ben's laptop");
  ASSERT_EQ(laptop.size(), 2u);
  EXPECT_EQ(laptop[0], seqs[2]);
  take("ben's laptop");
  EXPECT_EQ(bensRows(), 0);
}

// A session that says it took past anything ever queued passes over
// nothing still to come.
TEST_F(ImEachSessionTest, APlacePastAnythingQueuedPassesOverNothingStillToCome) {
  service.openSession(kPhone, "ben");
  sendTexts(1);
  service.acknowledgeLater("ben", kPhone, std::numeric_limits<std::int64_t>::max() / 2);
  ASSERT_TRUE(service.applyAcknowledgements());
  EXPECT_EQ(bensRows(), 0);
  sendTexts(2);
  EXPECT_EQ(seqsFor(kPhone).size(), 2u);
  ASSERT_TRUE(service.applyAcknowledgements());
  EXPECT_EQ(bensRows(), 2) << "it has not taken them";
}

// Many members due at once (sessions that ended, or fell silent, all at
// once) are looked at a few at a time, each write a short one.
TEST_F(ImEachSessionTest, ManyMembersDueAtOnceAreLookedAtAFewAtATime) {
  for (int i = 0; i < 6; ++i) {
    const std::string name = "member" + std::to_string(i);
    ASSERT_FALSE(service.registerAccount(name, "pw"));
    service.openSession(name + "'s phone", name);
    service.endSession(name + "'s phone");
  }
  EXPECT_EQ(service.notedAcknowledgements(), 6u);
  EXPECT_FALSE(service.applyAcknowledgements(2));
  EXPECT_EQ(service.notedAcknowledgements(), 4u);
  EXPECT_FALSE(service.applyAcknowledgements(2));
  EXPECT_TRUE(service.applyAcknowledgements(2));
  EXPECT_EQ(service.notedAcknowledgements(), 0u);
}

}  // namespace
