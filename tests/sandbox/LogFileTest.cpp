// The sandbox's log file where another user may put things in its folder,
// or the folder goes: nothing is written through a link, no file is emptied,
// and lines that cannot be written are counted and said, never lost without
// a word.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "LogFile.h"
#include "platform/foundation/AppHome.h"

namespace {

namespace fs = std::filesystem;

int logFileCount(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A folder of the test's own, and a descriptor the log takes for its
// standard error (the test program keeps its own).
class LogFileTest : public ::testing::Test {
 protected:
  static constexpr std::uintmax_t kLimit = 4096;

  void SetUp() override {
    std::random_device random;
    folder_ = fs::temp_directory_path() /
              ("haldren-logfile-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    logs_ = folder_ / "logs";
    fs::create_directories(logs_);
    target_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(target_, 0);
  }
  void TearDown() override {
    ::close(target_);
    std::error_code error;
    fs::permissions(logs_, fs::perms::owner_all, error);
    if (!sys::keepsTemporaryFiles()) fs::remove_all(folder_, error);
  }

  fs::path path() const { return logs_ / "sandbox.log"; }
  static std::string text(const fs::path& file) {
    std::string bytes;
    sys::readFile(file, bytes);
    return bytes;
  }
  // What the log's descriptor holds now, wherever its file is (or none is):
  // read through the process's link to the descriptor, which opens the file
  // even once it has no name.
  std::string written() const { return text(fs::path("/proc/self/fd") / std::to_string(target_)); }
  // Lines until the file holds the limit exactly, none of which moves it
  // aside: the next line does.
  void fill(sandbox::LogFile& log) const {
    for (;;) {
      struct stat status {};
      ASSERT_EQ(::fstat(target_, &status), 0);
      const auto room = kLimit - static_cast<std::uintmax_t>(status.st_size);
      if (room == 0) return;
      log.write(std::string(std::min<std::uintmax_t>(room, 100) - 1, 'f'));
    }
  }

  fs::path folder_;
  fs::path logs_;
  int target_ = -1;
};

TEST_F(LogFileTest, ALinkAtThePathIsRefusedAtTheStart) {
  const fs::path victim = folder_ / "victim";
  ASSERT_TRUE(sys::writeFileAtomically(victim, "his own\n"));
  fs::create_symlink(victim, path());
  try {
    sandbox::LogFile log(path(), kLimit, target_);
    ADD_FAILURE() << "the log opened through a link";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(path().string() + ": it is a link"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(text(victim), "his own\n");
}

// Between the move of the full file and the making of a fresh one, a link
// (or a file) put at the path is neither written through nor moved over the
// previous file; once it goes, the log comes back at the path, saying how
// many lines it left out meanwhile.
TEST_F(LogFileTest, AThingPutAtThePathAfterAMoveIsNotWrittenAndTheLogComesBackWhenItGoes) {
  struct Case {
    const char* what;
    bool link;
  };
  for (const Case& c :
       {Case{"a link to a file of another's", true}, Case{"a file of another's", false}}) {
    SCOPED_TRACE(c.what);
    sandbox::LogFile log(path(), kLimit, target_);
    log.write("first line");
    fill(log);
    // Where the move took the full file (any name but the path).
    const fs::path moved = logs_ / "sandbox.log.moved";
    fs::rename(path(), moved);
    const fs::path victim = folder_ / "victim";
    ASSERT_TRUE(sys::writeFileAtomically(victim, "his own\n"));
    if (c.link) {
      fs::create_symlink(victim, path());
    } else {
      fs::copy_file(victim, path());
    }
    for (int i = 0; i < 5; ++i) log.write("left out " + std::to_string(i));
    EXPECT_EQ(text(victim), "his own\n");
    EXPECT_EQ(fs::is_symlink(path()), c.link);
    if (!c.link) {
      EXPECT_EQ(text(path()), "his own\n");
    }
    EXPECT_FALSE(fs::exists(log.previous())) << "the thing at the path was moved";
    const std::string full = text(moved);
    EXPECT_EQ(full.rfind("first line\n", 0), 0u) << "the full file lost its lines";
    EXPECT_EQ(logFileCount(full, "something else is at its path"), 1) << full;
    EXPECT_EQ(full.find("left out 0"), std::string::npos) << full;

    fs::remove(path());
    log.write("back again");
    const std::string fresh = text(path());
    EXPECT_EQ(fresh,
              "log: 5 lines were left out while no fresh log file could be made (cannot make a "
              "fresh one: something else is at its path)\nback again\n");
    EXPECT_EQ(fs::status(path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(text(victim), "his own\n");
    fs::remove(path());
    fs::remove(moved);
  }
}

// A folder that is gone or cannot be written: the full file is kept whole
// (never emptied to make room), says once why it is full, and the lines
// that follow are counted and said once a fresh file can be made again.
TEST_F(LogFileTest, AFolderGoneOrUnwritableKeepsTheFullFileAndCountsTheLinesUntilItIsBack) {
  struct Case {
    const char* what;
    bool removed;
    const char* why;
  };
  for (const Case& c : {Case{"the folder removed", true, "No such file or directory"},
                        Case{"the folder unwritable", false, "Permission denied"}}) {
    SCOPED_TRACE(c.what);
    {
      sandbox::LogFile log(path(), kLimit, target_);
      log.write("first line");
      fill(log);
      if (c.removed) {
        fs::remove_all(logs_);
      } else {
        fs::permissions(logs_, fs::perms::owner_read | fs::perms::owner_exec);
        if (::access(logs_.c_str(), W_OK) == 0) {
          // Root writes any folder whatever its mode.
          fs::permissions(logs_, fs::perms::owner_all);
          std::cout << "[ SKIPPED  ] " << c.what << ": this user writes a folder of mode 500\n";
          fs::remove_all(logs_);
          fs::create_directories(logs_);
          continue;
        }
      }
      for (int i = 0; i < 7; ++i) log.write("left out " + std::to_string(i));
      const std::string full = written();
      EXPECT_EQ(full.rfind("first line\n", 0), 0u) << "the full file was emptied";
      EXPECT_EQ(logFileCount(full, "log: the log " + path().string() + " is full and cannot"), 1)
          << full;
      EXPECT_NE(full.find(c.why), std::string::npos) << full;
      EXPECT_EQ(full.find("left out 0"), std::string::npos) << full;

      if (c.removed) {
        fs::create_directories(logs_);
      } else {
        fs::permissions(logs_, fs::perms::owner_all);
      }
      log.write("back again");
      const std::string fresh = text(path());
      EXPECT_EQ(
          fresh.rfind("log: 7 lines were left out while no fresh log file could be made (", 0), 0u)
          << fresh;
      EXPECT_NE(fresh.find(c.why), std::string::npos) << fresh;
      EXPECT_NE(fresh.find(")\nback again\n"), std::string::npos) << fresh;
      if (!c.removed) {
        EXPECT_EQ(text(log.previous()).rfind("first line\n", 0), 0u);
      }
    }
    fs::remove_all(logs_);
    fs::create_directories(logs_);
  }
}

}  // namespace
