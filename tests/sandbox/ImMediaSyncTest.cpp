// A picture's or a voice's file is on the disk, and its name in the media
// folder, before any row of the store names it: a power loss after the
// routing leaves no row without its file. Watched through the sync the media
// writer uses, with the IM server in this process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SandboxProcess.h"
#include "SandboxServer.h"
#include "SandboxStore.h"
#include "platform/foundation/JsonText.h"
#include "platform/services/Audio.h"
#include "platform/services/im/ChatRecords.h"
#include "platform/services/im/ImService.h"
#include "platform/services/im/ImWire.h"
#include "platform/store/Database.h"
#include "platform/ui/Image.h"

namespace {

struct Synced {
  ino_t inode = 0;
  bool folder = false;
  bool named = false;  // a row of the store named it when it was synced
};

std::mutex syncedMutex;
std::vector<Synced> synced;
std::filesystem::path watchedStore;

int watchingSync(int fd) {
  const int result = ::fsync(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return result;
  Synced entry;
  entry.inode = status.st_ino;
  entry.folder = S_ISDIR(status.st_mode);
  if (!entry.folder) {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    store::Database db(watchedStore);
    auto row = db.query("SELECT count(*) FROM imMedia WHERE imageFile = ? OR voiceFile = ?",
                        {path.filename().string(), path.filename().string()});
    entry.named = row.step() && row.integer(0) > 0;
  }
  std::lock_guard lock(syncedMutex);
  synced.push_back(entry);
  return result;
}

TEST(ImMediaSyncTest, AMediaFileAndThenItsFolderAreSyncedBeforeARowNamesIt) {
  sandboxtest::SandboxProcess folder;  // a settings file and a scratch folder
  watchedStore = folder.folder() / "store.db";
  sandbox::SandboxStore store(watchedStore, sandboxtest::sourceDir() / "sandbox" / "seed.json",
                              true);
  sandbox::SandboxServer server(store, sandbox::ServerOptions{folder.settings(), {}, {}});
  auto& im = server.imServer();
  for (const char* name : {"syncsender", "syncreceiver"}) {
    const std::string account = std::string(R"({"userName": ")") + name + R"(", "password": "pw"})";
    ASSERT_EQ(im.call("register", "", account).status, 200);
  }
  const auto login = im.call("login", "", R"({"userName": "syncsender", "password": "pw"})");
  const std::string token = sys::stringAt(login.body, "token").value_or("");
  const sys::Value* serial = sys::find(login.body, "serial");
  ASSERT_FALSE(token.empty());
  ASSERT_TRUE(serial && serial->is_number_integer());

  services::ImService::setMediaSyncForTesting(&watchingSync);
  int next = 1;
  for (services::ChatMessagePtr message :
       {services::ChatMessage::voiceMessage(services::silentWav(1), 1),
        services::ChatMessage::imageMessage(ui::Image::filled({4, 3}, 9, 9, 9)->pngData())}) {
    message->messageId =
        "m" + std::to_string(serial->get<std::int64_t>()) + "." + std::to_string(next++);
    message->conversationKind = services::kConversationSingle;
    message->targetId = "syncreceiver";
    const auto sent = im.call(
        "send", token, services::ImWire::text({{"message", services::ImWire::message(*message)}}));
    EXPECT_EQ(sent.status, 200);
    EXPECT_FALSE(sent.body.contains("error")) << sys::describe(sent.body);
  }
  services::ImService::setMediaSyncForTesting(nullptr);

  struct stat mediaFolder {};
  ASSERT_EQ(::stat((watchedStore.string() + "-media").c_str(), &mediaFolder), 0);
  std::lock_guard lock(syncedMutex);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(watchedStore.string() + "-media")) {
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    struct stat file {};
    ASSERT_EQ(::stat(entry.path().c_str(), &file), 0);
    std::optional<std::size_t> fileSynced;
    for (std::size_t i = 0; i < synced.size(); ++i) {
      if (!synced[i].folder && synced[i].inode == file.st_ino) fileSynced = i;
    }
    ASSERT_TRUE(fileSynced) << "the file was never synced";
    EXPECT_FALSE(synced[*fileSynced].named) << "a row named it before it was synced";
    bool folderAfter = false;
    for (std::size_t i = *fileSynced + 1; i < synced.size(); ++i) {
      folderAfter = folderAfter || (synced[i].folder && synced[i].inode == mediaFolder.st_ino);
    }
    EXPECT_TRUE(folderAfter) << "the folder was not synced once the file was made";
  }
  EXPECT_EQ(files, 2);
}

}  // namespace
