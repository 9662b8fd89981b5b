// A history that refuses a write (its disk full, its media folder gone) or
// was made by a client of another schema: the device never ends, a
// received message waits at the service until the history takes it, one the
// member sends fails with the history's own code and never goes out, and a
// history of an unknown schema is refused at open and left as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ImChatFixture.h"
#include "platform/services/im/ImHistory.h"
#include "platform/store/Database.h"
#include "support/SqliteRoom.h"

namespace imfull {

using namespace imchat;
namespace fs = std::filesystem;

class ImFullHistoryTest : public ImChatTest {
 protected:
  // Carol's device, its history in a room the test fills; her conversation
  // with alice filed and listened to.
  void SetUp() override {
    ImChatTest::SetUp();
    room.emplace(home / "IM" / "carol.db");
    carol = device("carol.db", "HDQ3", "pw3");
    ASSERT_GE(room->connections(), 1u);
    open(*carol, services::kConversationSingle, "HDQ1");
    carol->addDelegate(&heard, kWithAlice);
  }
  void TearDown() override {
    if (carol) carol->removeDelegate(&heard, kWithAlice);
    carol.reset();
    room.reset();
    ImChatTest::TearDown();
  }

  // Pictures come from alice until carol's history refuses one (the disk is
  // full once a write is refused); how many it took.
  int picturesUntilRefused() {
    for (int sent = 1; sent <= 500; ++sent) {
      EXPECT_TRUE(carol->receiveImage("HDQ1", "PNGDATA" + std::to_string(sent)));
      sys::RunLoop::main().drain();
      if (!heard.receiveErrors.empty()) return sent;
    }
    ADD_FAILURE() << "the history never refused a picture";
    return 0;
  }

  std::vector<ChatMessagePtr> carolsPage() {
    return page(*carol, kWithAlice, 0, 1000);  // newest first
  }

  static constexpr const char* kWithAlice = "HDQ1_1";
  std::optional<support::SqliteRoom> room;
  std::shared_ptr<LocalImClient> carol;
  Recorder heard;
};

TEST_F(ImFullHistoryTest, AReceivedPictureTheHistoryCannotKeepWaitsAtTheServiceUntilItCan) {
  room->fill();
  const int sent = picturesUntilRefused();
  ASSERT_GT(sent, 0);
  ASSERT_EQ(heard.receiveErrors.size(), 1u);
  EXPECT_EQ(heard.receiveErrors[0].code, services::kImErrorDatabaseInsert);
  EXPECT_EQ(carolsPage().size(), static_cast<std::size_t>(sent - 1));
  EXPECT_EQ(service->waitingCount("HDQ3"), 1u) << "not acknowledged";

  // What comes next waits behind it, in order; asked again while the disk
  // is still full, it is refused again without a second word.
  EXPECT_TRUE(carol->receiveText("HDQ1", "后来的"));
  sys::RunLoop::main().drain();
  sys::RunLoop::main().advance(3 * LocalImClient::kRedeliveryRetry);
  EXPECT_EQ(service->waitingCount("HDQ3"), 2u);
  EXPECT_EQ(heard.receiveErrors.size(), 1u);
  EXPECT_EQ(carolsPage().size(), static_cast<std::size_t>(sent - 1));

  // Room again: both arrive at the next try, the picture with its bytes.
  room->free();
  sys::RunLoop::main().advance(LocalImClient::kRedeliveryRetry);
  EXPECT_EQ(service->waitingCount("HDQ3"), 0u);
  const auto messages = carolsPage();
  ASSERT_EQ(messages.size(), static_cast<std::size_t>(sent + 1));
  EXPECT_EQ(messages[0]->text, "后来的");
  EXPECT_EQ(messages[1]->contentKind, ChatContentKind::Image);
  EXPECT_EQ(messages[1]->imageData, "PNGDATA" + std::to_string(sent));
  ASSERT_GE(heard.received.size(), 2u);
  EXPECT_EQ(heard.received.back()->text, "后来的");
}

// A text the member sends that the history cannot file fails at once with
// its code, never reaches the service, and keeps its text; with room again
// the same message goes.
TEST_F(ImFullHistoryTest, ASentTextTheHistoryCannotFileFailsAndNeverGoesOut) {
  room->fill();
  ASSERT_GT(picturesUntilRefused(), 0);
  const std::size_t filed = carolsPage().size();
  const std::string text(300, 'x');
  auto message = ChatMessage::textMessage(text);
  carol->sendMessage(kWithAlice, message);
  sys::RunLoop::main().drain();
  ASSERT_EQ(heard.sent.size(), 1u);
  ASSERT_TRUE(heard.sent[0].second);
  EXPECT_EQ(heard.sent[0].second->code, services::kImErrorDatabaseInsert);
  EXPECT_EQ(message->status, services::kChatStatusFailed);
  EXPECT_EQ(message->text, text);
  EXPECT_EQ(carolsPage().size(), filed);
  EXPECT_TRUE(page(*alice, "HDQ3_1", 0, 10).empty()) << "nothing went out";

  room->free();
  carol->sendMessage(kWithAlice, message);
  sys::RunLoop::main().drain();
  ASSERT_EQ(heard.sent.size(), 2u);
  EXPECT_FALSE(heard.sent[1].second);
  EXPECT_EQ(message->status, services::kChatStatusDone);
  const auto got = page(*alice, "HDQ3_1", 0, 10);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->text, text);
}

// The picture's bytes are part of the message: when its file cannot be
// written (the member's media folder is a plain file), the message is not
// kept without them; it waits, and comes whole once the folder is back.
TEST_F(ImFullHistoryTest, APictureWhoseFileCannotBeWrittenWaitsAtTheService) {
  const fs::path folder = home / "IM" / "carol.db.media" / "HDQ3";
  fs::remove_all(folder);
  std::ofstream(folder) << "not a folder";
  EXPECT_TRUE(carol->receiveImage("HDQ1", "PNGDATA"));
  sys::RunLoop::main().drain();
  ASSERT_EQ(heard.receiveErrors.size(), 1u);
  EXPECT_EQ(heard.receiveErrors[0].code, services::kImErrorDatabaseInsert);
  EXPECT_TRUE(carolsPage().empty());
  EXPECT_EQ(service->waitingCount("HDQ3"), 1u);

  fs::remove(folder);
  sys::RunLoop::main().advance(LocalImClient::kRedeliveryRetry);
  const auto messages = carolsPage();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]->imageData, "PNGDATA");
  EXPECT_EQ(service->waitingCount("HDQ3"), 0u);
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `sql` on the history `file`. With `inTheLog` the change is left in
// the write-ahead log (as a client that ended without its last checkpoint
// leaves it), the log's index beside it; else it is written into the file.
void changeFile(const fs::path& file, const std::string& sql, bool inTheLog) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  if (inTheLog) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  char* error = nullptr;
  const std::string mode =
      inTheLog ? "PRAGMA journal_mode = WAL; " : "PRAGMA journal_mode = DELETE; ";
  EXPECT_EQ(sqlite3_exec(db, (mode + sql).c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// The bytes of a history: its file, its write-ahead log and the log's index
// ("" for one that is not there).
std::vector<std::string> historyBytes(const fs::path& file) {
  std::vector<std::string> bytes;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path part = file;
    part += suffix;
    bytes.push_back(fs::exists(part) ? bytesOf(part) : std::string());
  }
  return bytes;
}

// A history another client made: one of a newer schema (a column renamed, a
// table this client does not know, a newer version) is refused at open with
// the history's query code and left byte for byte as it was, also when the
// change is still in its write-ahead log (the log and its index left as
// they were, never moved into the file); an older one (made before the
// targets were kept) opens and gains what it lacks.
TEST_F(ImFullHistoryTest, AHistoryOfASchemaTheClientDoesNotKnowIsRefusedAtOpenAndLeftAsItWas) {
  const struct {
    const char* name;
    const char* change;
    bool opens;
  } cases[] = {
      {"a column renamed", "ALTER TABLE messages RENAME COLUMN record TO body", false},
      {"an unknown table", "CREATE TABLE reactions (messageId TEXT, emoji TEXT)", false},
      {"a newer version", "PRAGMA user_version = 2", false},
      {"an older history", "DROP TABLE targets; PRAGMA user_version = 0", true},
  };
  for (const bool inTheLog : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inTheLog ? ", in the log" : ", in the file"));
      const fs::path file =
          home / "IM" / (std::string("other-") + c.name + (inTheLog ? "-log" : "") + ".db");
      { services::ImHistory made(file); }
      changeFile(file, c.change, inTheLog);
      const auto before = historyBytes(file);
      if (inTheLog) {
        ASSERT_FALSE(before[1].empty()) << "the change is in the log";
      }

      auto client = std::make_shared<LocalImClient>(service, file);
      std::optional<std::optional<ImError>> answer;
      client->login("HDQ2", "pw2", [&](const auto&, const auto& error) { answer = error; });
      sys::RunLoop::main().drain();
      ASSERT_TRUE(answer.has_value());
      if (c.opens) {
        EXPECT_FALSE(*answer);
        client.reset();
        store::Database db(file);
        EXPECT_TRUE(store::hasTable(db, "targets"));
        continue;
      }
      ASSERT_TRUE(*answer);
      EXPECT_EQ((*answer)->code, services::kImErrorDatabaseQuery);
      EXPECT_NE((*answer)->description.find("schema"), std::string::npos) << (*answer)->description;
      EXPECT_FALSE(client->isLoggedIn());
      // The client quits: nothing of the history moves at its close either.
      client.reset();
      sys::RunLoop::main().drain();
      EXPECT_TRUE(historyBytes(file) == before) << "the file, its log and the log's index";
    }
  }
}

}  // namespace imfull
