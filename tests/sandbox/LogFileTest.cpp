// The sandbox's log file where another user may put things in its folder,
// or the folder goes: nothing is written through a link, no file is emptied,
// and lines that cannot be written are counted and said, never lost without
// a word.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>

#include "platform/foundation/AppHome.h"
#include "serving/LogFile.h"
#include "support/AnotherUser.h"
#include "support/PrivateFiles.h"

namespace {

namespace fs = std::filesystem;

int logFileCount(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Root writes a folder whatever its mode, through the rights to pass over
// files' modes: they leave this thread's effective set while the object
// lives (they stay permitted, so it takes them back), and a folder of mode
// 500 is then as unwritable to root as to anyone. False from taken() when
// the system refuses.
class LogFileWithoutOverride {
 public:
  LogFileWithoutOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      lowered[right / 32].effective &= ~(1u << (right % 32));
    taken_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~LogFileWithoutOverride() {
    if (taken_) ::syscall(SYS_capset, &header_, saved_);
  }
  LogFileWithoutOverride(const LogFileWithoutOverride&) = delete;
  LogFileWithoutOverride& operator=(const LogFileWithoutOverride&) = delete;
  bool taken() const { return taken_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool taken_ = false;
};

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
    makeOwnFolder(logs_);
    target_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(target_, 0);
  }
  void TearDown() override {
    ::close(target_);
    std::error_code error;
    fs::permissions(logs_, fs::perms::owner_all, error);
    if (!sys::keepsTemporaryFiles()) fs::remove_all(folder_, error);
  }

  // A folder the log takes: the user's alone, whatever the umask.
  static void makeOwnFolder(const fs::path& folder) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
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
  // Lines until the file is full exactly, none of which moves it aside: the
  // next line does.
  void fill(sandbox::LogFile& log) const {
    ASSERT_GT(log.fullAt(), 0u);
    ASSERT_LT(log.fullAt(), kLimit) << "no room kept for the notice that the log is full";
    for (;;) {
      struct stat status {};
      ASSERT_EQ(::fstat(target_, &status), 0);
      ASSERT_LE(static_cast<std::uintmax_t>(status.st_size), log.fullAt());
      const auto room = log.fullAt() - static_cast<std::uintmax_t>(status.st_size);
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

// A file at the path that another user made, or that others may write, is
// his as much as the sandbox's: he could read the log and write lines of his
// own into it. It is refused at the start, naming why, and left as it was;
// the log's descriptor is not taken.
TEST_F(LogFileTest, AFileAtThePathNotTheUsersAloneIsRefusedAtTheStart) {
  struct Case {
    const char* what;
    bool anothers;
    mode_t mode;
    std::string said;
  };
  for (const Case& c :
       {Case{"another user's", true, 0600, support::belongsToAnotherUser()},
        Case{"open to all", false, 0666, "may be written by other users (mode 666)"},
        Case{"open to his group", false, 0620, "may be written by other users (mode 620)"}}) {
    SCOPED_TRACE(c.what);
    if (c.anothers && !support::mayGiveAway(c.what)) continue;
    ASSERT_TRUE(sys::writeFileAtomically(path(), "his own\n"));
    ASSERT_EQ(::chmod(path().c_str(), c.mode), 0);
    if (c.anothers) {
      ASSERT_TRUE(support::giveAway(path()));
    }
    try {
      sandbox::LogFile log(path(), kLimit, target_);
      log.write("a line of the sandbox's");
      ADD_FAILURE() << "the log took a file that is not the user's alone";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("the log " + path().string() + " " + c.said),
                std::string::npos)
          << error.what();
    }
    EXPECT_EQ(text(path()), "his own\n");
    EXPECT_EQ(fs::read_symlink(fs::path("/proc/self/fd") / std::to_string(target_)), "/dev/null")
        << "the log's descriptor was taken";
    fs::remove(path());
  }
  // His own, which others may read (the log holds no secret), is taken.
  ASSERT_TRUE(sys::writeFileAtomically(path(), "his own\n"));
  ASSERT_EQ(::chmod(path().c_str(), 0644), 0);
  sandbox::LogFile log(path(), kLimit, target_);
  log.write("next");
  EXPECT_EQ(text(path()), "his own\nnext\n");
}

// A folder another user may write (or his own) is refused at the start, as
// the store's folder is: he could move the log aside and put a file of his
// own at its path, and the sandbox would go on writing where nobody reads.
// Nothing is made in it and the log's descriptor is not taken. The user's
// own folder, which others may read, is taken.
TEST_F(LogFileTest, AFolderNotTheUsersAloneIsRefusedAtTheStart) {
  struct Case {
    const char* what;
    mode_t mode;
    bool anothers;
    std::string said;  // empty: taken
  };
  const Case cases[] = {
      {"open to all, not sticky", 0777, false, "may be written by other users (mode 777)"},
      {"shared as a temporary folder is, sticky", 01777, false,
       "may be written by other users (mode 1777)"},
      {"his group may write it", 0770, false, "may be written by other users (mode 770)"},
      {"another user's", 0755, true, support::belongsToAnotherUser()},
      {"a link to a folder of his", 0700, false, "is not a folder (a link or a file)"},
      {"his own, which others may read", 0755, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.anothers && !support::mayGiveAway(c.what)) continue;
    const fs::path shared = folder_ / "shared";
    makeOwnFolder(shared);
    ASSERT_EQ(::chmod(shared.c_str(), c.mode), 0);
    if (c.anothers) {
      ASSERT_TRUE(support::giveAway(shared));
    }
    const bool link = std::string(c.what).find("link") != std::string::npos;
    const fs::path folder = link ? folder_ / "linked" : shared;
    if (link) fs::create_directory_symlink(shared, folder);
    const fs::path file = folder / "sandbox.log";
    if (c.said.empty()) {
      sandbox::LogFile log(file, kLimit, target_);
      log.write("taken");
      EXPECT_EQ(text(file), "taken\n");
    } else {
      try {
        sandbox::LogFile log(file, kLimit, target_);
        ADD_FAILURE() << "the log took a folder that is not the user's alone";
      } catch (const std::runtime_error& error) {
        const std::string said = error.what();
        EXPECT_NE(said.find("the log folder " + folder.string() + " " + c.said), std::string::npos)
            << said;
        EXPECT_NE(said.find("--log PATH"), std::string::npos) << said;
      }
      EXPECT_TRUE(fs::is_empty(shared)) << "the log made its file there";
      EXPECT_EQ(fs::read_symlink(fs::path("/proc/self/fd") / std::to_string(target_)), "/dev/null")
          << "the log's descriptor was taken";
    }
    fs::remove_all(folder_ / "linked");
    fs::remove_all(shared);
  }
}

// Between the move of the full file and the making of a fresh one, a link
// (or a file) put at the path is neither written through nor moved over the
// previous file; once it goes, the log comes back at the path, saying how
// many lines it left out meanwhile. The full file holds its notice within
// the limit. One log lives through both: each time back, it counts only the
// lines left out since it was last away.
TEST_F(LogFileTest, AThingPutAtThePathAfterAMoveIsNotWrittenAndTheLogComesBackWhenItGoes) {
  struct Case {
    const char* what;
    bool link;
    int leftOut;
  };
  sandbox::LogFile log(path(), kLimit, target_);
  log.write("first line");
  for (const Case& c :
       {Case{"a link to a file of another's", true, 5}, Case{"a file of another's", false, 3}}) {
    SCOPED_TRACE(c.what);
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
    for (int i = 0; i < c.leftOut; ++i) log.write("left out " + std::to_string(i));
    EXPECT_EQ(text(victim), "his own\n");
    EXPECT_EQ(fs::is_symlink(path()), c.link);
    if (!c.link) {
      EXPECT_EQ(text(path()), "his own\n");
    }
    EXPECT_FALSE(fs::exists(log.previous())) << "the thing at the path was moved";
    const std::string full = text(moved);
    EXPECT_EQ(full.rfind(c.link ? "first line\n" : "log: ", 0), 0u)
        << "the full file lost its lines";
    EXPECT_EQ(
        logFileCount(full, "is full and cannot make a fresh one: something else is at its path"), 1)
        << full;
    EXPECT_EQ(full.find("left out 0"), std::string::npos) << full;
    EXPECT_LE(full.size(), kLimit) << "the notice went past the limit";

    fs::remove(path());
    log.write("back again");
    const std::string fresh = text(path());
    EXPECT_EQ(fresh, "log: " + std::to_string(c.leftOut) +
                         " lines were left out while no fresh log file could be made (cannot "
                         "make a fresh one: something else is at its path)\nback again\n");
    EXPECT_EQ(support::modeOf(path()), 0600u);
    EXPECT_EQ(text(victim), "his own\n");
    fs::remove(moved);
  }
}

// A file is never moved aside while it is empty, whatever the length of the
// line: the move would put an empty file in the place of the one kept.
TEST_F(LogFileTest, AnEmptyFileTakesALineLongerThanTheLimitAndTheKeptFileStays) {
  ASSERT_TRUE(sys::writeFileAtomically(path().string() + ".1", "kept lines\n"));
  sandbox::LogFile log(path(), kLimit, target_);
  const std::string longLine(kLimit + 10, 'x');
  log.write(longLine);
  EXPECT_EQ(text(log.previous()), "kept lines\n");
  EXPECT_EQ(text(path()), longLine + "\n");
  // The next line finds it full and moves it aside.
  log.write("next");
  EXPECT_EQ(text(log.previous()), longLine + "\n");
  EXPECT_EQ(text(path()), "next\n");
}

// A folder that is gone or cannot be written: the full file is kept whole
// (never emptied to make room), says once why it is full, within the limit,
// and the lines that follow are counted and said once a fresh file can be
// made again. A folder of mode 500 cannot be written by root either once he
// has let go of his right to pass over it.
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
      std::optional<LogFileWithoutOverride> withoutOverride;
      if (c.removed) {
        fs::remove_all(logs_);
      } else {
        fs::permissions(logs_, fs::perms::owner_read | fs::perms::owner_exec);
        withoutOverride.emplace();
        const int probe = ::open((logs_ / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (probe >= 0) ::close(probe);
        ASSERT_LT(probe, 0) << "this user still writes a folder of mode 500 (rights let go: "
                            << withoutOverride->taken() << ")";
      }
      for (int i = 0; i < 7; ++i) log.write("left out " + std::to_string(i));
      const std::string full = written();
      EXPECT_EQ(full.rfind("first line\n", 0), 0u) << "the full file was emptied";
      EXPECT_EQ(logFileCount(full, "log: the log " + path().string() + " is full and cannot"), 1)
          << full;
      EXPECT_NE(full.find(c.why), std::string::npos) << full;
      EXPECT_EQ(full.find("left out 0"), std::string::npos) << full;
      EXPECT_LE(full.size(), kLimit) << "the notice went past the limit";

      if (c.removed) {
        fs::create_directories(logs_);
      } else {
        fs::permissions(logs_, fs::perms::owner_all);
      }
      log.write("back again");
      withoutOverride.reset();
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
    makeOwnFolder(logs_);
  }
}

// The notice that the log is full and cannot move aside names the file it
// could not move it to, so a long path makes a long notice: the room kept
// for it is measured with that name, and a full file stays within the limit
// however long the path (several folder names of 200 letters here).
TEST_F(LogFileTest, TheNoticeThatTheLogIsFullStaysWithinTheLimitHoweverLongThePath) {
  fs::path deep = folder_ / "deep";
  for (int i = 0; i < 8; ++i) deep /= std::string(200, static_cast<char>('a' + i));
  makeOwnFolder(deep);
  const fs::path file = deep / "sandbox.log";
  ASSERT_GT(file.string().size(), 1600u);
  {
    sandbox::LogFile log(file, kLimit, target_);
    log.write("first line");
    fill(log);
    fs::permissions(deep, fs::perms::owner_read | fs::perms::owner_exec);
    LogFileWithoutOverride withoutOverride;
    const int probe = ::open((deep / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (probe >= 0) ::close(probe);
    ASSERT_LT(probe, 0) << "this user still writes a folder of mode 500 (rights let go: "
                        << withoutOverride.taken() << ")";
    for (int i = 0; i < 3; ++i) log.write("left out " + std::to_string(i));
    const std::string full = written();
    EXPECT_EQ(logFileCount(full, "is full and cannot move it to " + log.previous().string()), 1)
        << full.substr(0, 200);
    EXPECT_LE(full.size(), kLimit) << "the notice went past the limit";
  }
  fs::permissions(deep, fs::perms::owner_all);
}

}  // namespace
