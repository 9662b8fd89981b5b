// The local message history: what goes in comes back out, under its owner.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/foundation/AppHome.h"
#include "platform/services/im/ImHistory.h"

namespace {

using services::ChatMessage;
using services::ImHistory;

ChatMessage textMessage(const std::string& id, const std::string& text) {
  ChatMessage message;
  message.messageId = id;
  message.contentKind = services::ChatContentKind::Text;
  message.targetId = "13900000002";
  message.text = text;
  message.sender = services::ChatUser{};
  message.sender->userName = "13800000001";
  message.sender->nickname = "小河";
  return message;
}

TEST(ImHistoryTest, AMessageIsReadBackAsStoredAndOnlyByItsOwner) {
  ImHistory history{std::filesystem::path()};
  history.insert("13800000001", "13900000002", textMessage("m1", "你好 \"quoted\" \\ end"));
  const auto read = history.message("13800000001", "13900000002", "m1");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text, "你好 \"quoted\" \\ end");
  EXPECT_EQ(read->sender->nickname, "小河");
  EXPECT_FALSE(history.message("13900000002", "13900000002", "m1"));
}

TEST(ImHistoryTest, ATextThatIsNotUtf8IsKeptWithReplacementCharacters) {
  // A peer's text with a stray byte and a cut-off character: the message
  // must not vanish from the history.
  ImHistory history{std::filesystem::path()};
  history.insert("13800000001", "13900000002",
                 textMessage("m2", std::string("ok\xff") + "\xe4\xbd"));
  const auto read = history.message("13800000001", "13900000002", "m2");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->messageId, "m2");
  EXPECT_EQ(read->contentKind, services::ChatContentKind::Text);
  EXPECT_EQ(read->text, "ok\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(read->sender->userName, "13800000001");

  // An id that is not UTF-8 still finds the message, its id and its picture.
  ChatMessage picture = textMessage(std::string("m3\xff"), "");
  picture.contentKind = services::ChatContentKind::Image;
  picture.imageData = "PNG bytes";
  history.insert("13800000001", "13900000002", picture);
  const auto again = history.message("13800000001", "13900000002", "m3\xff");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->messageId, "m3\xff");
  EXPECT_EQ(again->imageData, "PNG bytes");
  EXPECT_EQ(history.latest("13800000001", "13900000002")->messageId, "m3\xff");
}

}  // namespace

namespace {

// A second message under a stored id is refused, never written over the
// first; the same id of another member is his own message, media included.
TEST(ImHistoryTest, AStoredMessageIsNeverReplacedAndMediaBelongToTheirOwner) {
  const auto folder = sys::AppHome::setTemporary();
  {
    ImHistory history{folder / "IM" / "history.db"};
    EXPECT_TRUE(history.insert("13800000001", "c", textMessage("m1", "first")));
    EXPECT_FALSE(history.insert("13800000001", "c", textMessage("m1", "second")));
    EXPECT_EQ(history.message("13800000001", "c", "m1")->text, "first");

    ChatMessage picture = textMessage("p1", "");
    picture.contentKind = services::ChatContentKind::Image;
    picture.imageData = "bytes of one";
    EXPECT_TRUE(history.insert("13800000001", "c", picture));
    picture.imageData = "bytes of two";
    EXPECT_TRUE(history.insert("13800000002", "c", picture));
    EXPECT_TRUE(history.remove("13800000001", "c", "p1"));
    ASSERT_TRUE(history.message("13800000002", "c", "p1"));
    EXPECT_EQ(history.message("13800000002", "c", "p1")->imageData, "bytes of two");
  }
}

TEST(ImHistoryTest, TargetsLastDescribedByTheServiceAreKeptPerMemberAcrossRuns) {
  const auto folder = sys::AppHome::setTemporary();
  const auto file = folder / "IM" / "history.db";
  services::ChatGroup group;
  group.groupId = "g1";
  group.name = "周末群";
  group.owner = "HDQ2";
  group.isMember = true;
  group.members = {services::ChatUser{"HDQ1", "", 0, "", "", "", "", ""},
                   services::ChatUser{"HDQ2", "小王", 1, "", "", "", "", ""}};
  {
    ImHistory history{file};
    history.ensureConversation("HDQ1", services::kConversationGroup, "g1");
    history.storeGroup("HDQ1", group);
    history.storeUser("HDQ1", services::ChatUser{"HDQ2", "小王", 0, "", "", "", "", ""});
    group.name = "新名字";
    history.storeGroup("HDQ1", group);  // the newer record wins
  }
  ImHistory reopened{file};
  const auto stored = reopened.storedGroup("HDQ1", "g1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, "新名字");
  EXPECT_TRUE(stored->isMember);
  ASSERT_EQ(stored->members.size(), 2u);
  EXPECT_EQ(stored->members[1].nickname, "小王");
  EXPECT_EQ(reopened.storedUser("HDQ1", "HDQ2")->nickname, "小王");
  // Another member of the device knows nothing of them.
  EXPECT_FALSE(reopened.storedGroup("HDQ3", "g1"));
  EXPECT_FALSE(reopened.storedUser("HDQ3", "HDQ2"));
  // A deleted conversation takes its target's record with it.
  reopened.deleteConversation("HDQ1", "g1_2");
  EXPECT_FALSE(reopened.storedGroup("HDQ1", "g1"));
}

TEST(ImHistoryTest, ATargetWrittenAgainUnchangedIsStillStoredAfterItsRowWentOrItsWriteFailed) {
  ImHistory history{sys::AppHome::setTemporary() / "IM" / "history.db"};
  const services::ChatUser partner{"HDQ2", "小王", 0, "", "", "", "", ""};
  services::ChatGroup group;
  group.groupId = "g1";
  group.members = {partner};
  history.storeUser("HDQ1", partner);
  history.storeGroup("HDQ1", group);
  // The rows go with their conversations; the same records come again.
  history.deleteConversation("HDQ1", "HDQ2_1");
  history.deleteConversation("HDQ1", "g1_2");
  history.storeUser("HDQ1", partner);
  history.storeGroup("HDQ1", group);
  EXPECT_EQ(history.storedUser("HDQ1", "HDQ2"), partner);
  EXPECT_EQ(history.storedGroup("HDQ1", "g1"), group);

  // Written in a transaction that fails, then the same records again.
  services::ChatUser renamed = partner;
  renamed.nickname = "老王";
  group.name = "周末群";
  EXPECT_THROW(history.together([&] {
    history.storeUser("HDQ1", renamed);
    history.storeGroup("HDQ1", group);
    throw std::runtime_error("cut short");
  }),
               std::runtime_error);
  EXPECT_EQ(history.storedUser("HDQ1", "HDQ2")->nickname, "小王");
  history.storeUser("HDQ1", renamed);
  history.storeGroup("HDQ1", group);
  EXPECT_EQ(history.storedUser("HDQ1", "HDQ2"), renamed);
  EXPECT_EQ(history.storedGroup("HDQ1", "g1"), group);
}

}  // namespace
