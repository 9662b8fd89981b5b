// What the IM server does with media, watched with the server in this
// process: a picture's or a voice's file is on the disk, and its name in the
// media folder, before any row of the store names it (a power loss after the
// routing leaves no row without its file), seen through the sync the media
// writer uses; an avatar past its bound is never decoded, seen through the
// count of decodings begun; a poll reads a waiting picture's file once, seen
// through the kernel's notes of the media folder's opened files.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SandboxProcess.h"
#include "SandboxServer.h"
#include "im/ImMedia.h"
#include "platform/foundation/JsonText.h"
#include "platform/imcore/ImService.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImProfileChange.h"
#include "platform/imwire/ImWire.h"
#include "platform/services/Audio.h"
#include "platform/store/Database.h"
#include "platform/ui/images/Image.h"
#include "store/SandboxStore.h"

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

// An avatar past its 2 MB bound is refused before any of it is decoded; the
// same picture within the bound is decoded (and kept).
TEST(ImAvatarBoundTest, AnAvatarPastItsBoundIsRefusedBeforeItIsDecoded) {
  sandboxtest::SandboxProcess folder;  // a settings file and a scratch folder
  sandbox::SandboxStore store(folder.folder() / "store.db",
                              sandboxtest::sourceDir() / "sandbox" / "seed.json", true);
  sandbox::SandboxServer server(store, sandbox::ServerOptions{folder.settings(), {}, {}});
  auto& im = server.imServer();
  ASSERT_EQ(im.call("register", "", R"({"userName": "largeavatar", "password": "pw"})").status,
            200);
  const auto login = im.call("login", "", R"({"userName": "largeavatar", "password": "pw"})");
  const std::string token = sys::stringAt(login.body, "token").value_or("");
  ASSERT_FALSE(token.empty());

  const std::string picture = ui::Image::filled({64, 48}, 9, 120, 9)->jpegData(0.9);
  ASSERT_LT(picture.size(), 2u << 20);
  // The same picture past the bound: comments after its start marker.
  std::string padded = picture.substr(0, 2);
  while (padded.size() < (3u << 20)) {
    padded += "\xff\xfe\xff\xff";
    padded.append(0xffff - 2, 'c');
  }
  padded += picture.substr(2);
  struct Case {
    const char* what;
    const std::string& bytes;
    bool kept;
  };
  for (const Case& c : {Case{"within the bound", picture, true}, Case{"past it", padded, false}}) {
    SCOPED_TRACE(c.what);
    const long before = ui::Image::fittedDecodingsStarted();
    const auto change = services::ImWire::change(services::ImProfileChange::avatar(c.bytes));
    const auto answer = im.call("profile", token, services::ImWire::text({{"change", change}}));
    const long decoded = ui::Image::fittedDecodingsStarted() - before;
    if (c.kept) {
      EXPECT_FALSE(answer.body.contains("error")) << sys::describe(answer.body);
      EXPECT_GE(decoded, 1);
    } else {
      ASSERT_TRUE(answer.body.contains("error")) << sys::describe(answer.body);
      EXPECT_EQ(answer.body["error"].value("code", 0), 898003);
      EXPECT_EQ(decoded, 0) << "an avatar past its bound was decoded before it was refused";
    }
  }
}

// A poll that finds a picture waiting reads its file once, under the IM
// server's lock, whether it may wait or not: the file is megabytes, and
// every call waits while the lock is held.
TEST(ImPollMediaTest, APollReadsAWaitingPicturesFileOnce) {
  sandboxtest::SandboxProcess folder;  // a settings file and a scratch folder
  const std::filesystem::path storeFile = folder.folder() / "store.db";
  sandbox::SandboxStore store(storeFile, sandboxtest::sourceDir() / "sandbox" / "seed.json", true);
  sandbox::SandboxServer server(store, sandbox::ServerOptions{folder.settings(), {}, {}});
  auto& im = server.imServer();
  std::string tokens[2];
  std::int64_t senderSerial = 0;
  for (int i = 0; i < 2; ++i) {
    const std::string account = std::string(R"({"userName": ")") +
                                (i == 0 ? "pollsender" : "pollreader") + R"(", "password": "pw"})";
    ASSERT_EQ(im.call("register", "", account).status, 200);
    const auto login = im.call("login", "", account);
    tokens[i] = sys::stringAt(login.body, "token").value_or("");
    ASSERT_FALSE(tokens[i].empty());
    if (i == 0) senderSerial = login.body.value("serial", std::int64_t{0});
  }
  auto message = services::ChatMessage::imageMessage(ui::Image::filled({4, 3}, 9, 9, 9)->pngData());
  message->messageId = "m" + std::to_string(senderSerial) + ".1";
  message->conversationKind = services::kConversationSingle;
  message->targetId = "pollreader";
  const auto sent =
      im.call("send", tokens[0],
              services::ImWire::text({{"message", services::ImWire::message(*message)}}));
  ASSERT_FALSE(sent.body.contains("error")) << sys::describe(sent.body);

  const int notes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(notes, 0);
  // Each open and each close noted: two opens of one file one after the
  // other would be told as one.
  ASSERT_GE(::inotify_add_watch(notes, sandbox::ImMedia::mediaFolderOf(storeFile).c_str(),
                                IN_OPEN | IN_CLOSE_NOWRITE),
            0);
  auto opensNoted = [&] {
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(notes, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_OPEN) && event->len > 0) ++opens;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opens;
  };
  for (const char* wait : {"0", "5"}) {
    SCOPED_TRACE(std::string("wait ") + wait);
    opensNoted();
    const auto answer = im.events(tokens[1], "0", wait);
    EXPECT_NE(answer.text.find("\"image\""), std::string::npos) << "the picture did not come";
    EXPECT_EQ(opensNoted(), 1);
  }
  ::close(notes);
}

}  // namespace
