// The chat's media files stay inside its own folders; one-colour pictures
// are cached by colour and whole-point size.
#include <gtest/gtest.h>

#include <filesystem>

#include "chat/common/ViewUtil.h"
#include "chat/conversation/ORVOFileManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "support/CleanRun.h"
#include "support/PrivateFiles.h"

namespace {

namespace fs = std::filesystem;
using haldren::ORVOFileManager;
using haldren::ViewUtil;

// Each test starts from a fresh documents folder, so existence checks and log searches see only
// what that test did.
class MediaFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { support::startCleanRun(); }
  static fs::path docs() { return sys::AppHome::documents(); }
  // Parent folders are created first, so any nested path can be seeded in one call.
  static void write(const fs::path& path, const std::string& bytes = "x") {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(sys::writeFileAtomically(path, bytes));
  }
};

TEST_F(MediaFilesTest, DeleteFileReportsWhatHappened) {
  // An empty path fails without logging an error. A missing file also fails, but does log one.
  EXPECT_FALSE(ORVOFileManager::deleteFile(""));
  EXPECT_FALSE(sys::Log::contains("Error message is"));
  EXPECT_FALSE(ORVOFileManager::deleteFile((docs() / "missing.ilbc").string()));
  EXPECT_TRUE(sys::Log::contains("Error message is"));
  write(docs() / "1-MySound.ilbc");
  EXPECT_TRUE(ORVOFileManager::deleteFile((docs() / "1-MySound.ilbc").string()));
  EXPECT_FALSE(fs::exists(docs() / "1-MySound.ilbc"));
}

TEST_F(MediaFilesTest, PathsFromIdsAndNamesStayInTheirFolder) {
  // The image path always ends in ".jpg", whatever kind "png" names. It lies in a folder named
  // after the conversation under "image".
  const auto saved = ORVOFileManager::saveImageWithConversationID("HDQ7_1", std::string("png"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(fs::path(*saved).parent_path(), docs() / "image" / "HDQ7_1");
  EXPECT_EQ(fs::path(*saved).extension(), ".jpg");

  // Ids that are empty, dots, contain a slash or are absolute are all refused, by every path
  // builder.
  for (const std::string id : {"", ".", "..", "../x", "a/b", "/etc"}) {
    EXPECT_FALSE(ORVOFileManager::saveImageWithConversationID(id, std::string("png"))) << id;
    EXPECT_FALSE(ORVOFileManager::saveChatBackgroundImageWithConversationID(id, std::string("p")))
        << id;
    EXPECT_EQ(ORVOFileManager::generatePathWithConversationID(id, 1, std::nullopt), "") << id;
  }
  // A name holding "/../" is refused even when the id is good.
  EXPECT_EQ(ORVOFileManager::generatePathWithConversationID("g_2", 2, std::string("/../x")), "");
  // Kind 2 maps to the "voice" folder with ".mp3". Building the path creates no file.
  const fs::path voice = ORVOFileManager::generatePathWithConversationID("g_2", 2, std::nullopt);
  EXPECT_EQ(voice.parent_path(), docs() / "voice" / "g_2");
  EXPECT_EQ(voice.extension(), ".mp3");
  EXPECT_FALSE(fs::exists(voice));
  // With no data, a good id still saves nothing.
  EXPECT_FALSE(ORVOFileManager::saveImageWithConversationID("HDQ7_1", std::nullopt));
}

TEST_F(MediaFilesTest, CopiesGetAFreshNameWhenTaken) {
  write(docs() / "in" / "a.png", "A");
  // Kind 1 copies into the conversation's image folder under the source's own name.
  const std::string first = ORVOFileManager::copyFile(docs() / "in" / "a.png", 1, "", "c_1");
  EXPECT_EQ(first, (docs() / "image" / "c_1" / "a.png").string());
  // A taken name gets a new one ending "_a.png", so the first copy is never overwritten.
  const std::string second = ORVOFileManager::copyFile(docs() / "in" / "a.png", 1, "", "c_1");
  EXPECT_NE(second, first);
  EXPECT_TRUE(fs::path(second).filename().string().ends_with("_a.png"));
  // Kind 4 is refused, and the refusal is logged.
  EXPECT_EQ(ORVOFileManager::copyFile(docs() / "in" / "a.png", 4, "", "c_1"), "");
  EXPECT_TRUE(sys::Log::contains("保存文件地址错误"));
  // The ".." id is refused for copies too.
  EXPECT_EQ(ORVOFileManager::copyFile(docs() / "in" / "a.png", 2, "", ".."), "");
}

// The chat's media are the member's alone whatever the umask: its folders,
// what it saves, and a copy of a file that others could read.
TEST_F(MediaFilesTest, MediaFoldersSavesAndCopiesAreTheMembersAlone) {
  // A zero umask leaves any restriction to the file code itself. The source file is then opened to
  // everyone with 0644.
  support::WithUmask withUmask(000);
  write(docs() / "in" / "a.png", "A");
  ASSERT_EQ(::chmod((docs() / "in" / "a.png").c_str(), 0644), 0);
  ASSERT_TRUE(ORVOFileManager::initWithFilePath());
  ASSERT_TRUE(ORVOFileManager::saveImageWithConversationID("HDQ7_1", std::string("png")));
  ASSERT_TRUE(ORVOFileManager::saveGlobalBackGround(std::string("png")));
  const fs::path copy = ORVOFileManager::copyFile(docs() / "in" / "a.png", 1, "", "c_1");
  ASSERT_TRUE(fs::exists(copy));
  // The test's own source file is readable by others on purpose, so it is removed before the whole
  // documents folder is checked.
  fs::remove_all(docs() / "in");
  EXPECT_EQ(support::openToOthers(docs()), "");
}

TEST_F(MediaFilesTest, BulkDeletionsTouchOnlyTheChatsFolders) {
  write(docs() / "image" / "c_1" / "a.jpg");
  write(docs() / "audio" / "c_1" / "a.mp3");
  write(docs() / "image" / "d_2" / "b.jpg");
  write(docs() / "setting" / "image" / "globalback.png");
  write(docs() / "9-MySound.ilbc");
  write(docs() / "member.plist");  // not the chat's

  // Only the conversation's own folders go: its image and audio folders. Another conversation's
  // images stay.
  ORVOFileManager::deletAllFilesByConversationID("c_1");
  EXPECT_FALSE(fs::exists(docs() / "image" / "c_1"));
  EXPECT_FALSE(fs::exists(docs() / "audio" / "c_1"));
  EXPECT_TRUE(fs::exists(docs() / "image" / "d_2" / "b.jpg"));
  // A ".." id deletes nothing, so the image folder above the conversations survives.
  ORVOFileManager::deletAllFilesByConversationID("..");
  EXPECT_TRUE(fs::exists(docs() / "image"));

  // Clearing the documents folder removes the chat's folders and its voice file but keeps files it
  // does not own.
  ORVOFileManager::deletAllFilesAtDocument();
  EXPECT_FALSE(fs::exists(docs() / "image"));
  EXPECT_FALSE(fs::exists(docs() / "setting" / "image"));
  EXPECT_FALSE(fs::exists(docs() / "9-MySound.ilbc"));
  EXPECT_TRUE(fs::exists(docs() / "member.plist"));
}

TEST_F(MediaFilesTest, OneColourPicturesShareTheCacheByWholePoints) {
  // The origin is ignored and both sizes fall on the same whole points (100.x by 44.x), so these
  // calls return one cached image. A different colour gets its own image.
  const auto a = ViewUtil::colorImage(ui::Color::red(), ui::Rect(3, 4, 100.7, 44.2));
  const auto b = ViewUtil::colorImage(ui::Color::red(), ui::Rect(0, 0, 100.2, 44.9));
  const auto c = ViewUtil::colorImage(ui::Color::blue(), ui::Rect(0, 0, 100.2, 44.9));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  ASSERT_TRUE(a->hasPixels());
  // The first pixel is red, with 255 in its first byte and 0 in its third.
  EXPECT_EQ(a->rgba()[0], 255);
  EXPECT_EQ(a->rgba()[2], 0);
}

}  // namespace
