// One app home is one client: the lock a client takes on its home at start,
// which a second start on the same home meets held, with the name of the
// client that holds it, whatever was put into the home.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AppHomeLock.h"
#include "support/PlantedEntries.h"
#include "support/PrivateFiles.h"

namespace {

namespace fs = std::filesystem;
using sys::AppHomeLock;

class AppHomeLockTest : public ::testing::Test {
 protected:
  void SetUp() override { home_ = sys::AppHome::setTemporary() / "home"; }
  fs::path home_;
};

// The first start holds the home; a second one meets it held and reads who
// holds it; once the first lets go, the next start holds it.
TEST_F(AppHomeLockTest, ASecondStartMeetsTheHomeHeldAndNamesItsHolder) {
  const mode_t before = ::umask(0);
  std::optional<AppHomeLock> first = AppHomeLock::take(home_, "haldren --script road.txt");
  ::umask(before);
  ASSERT_EQ(first->outcome(), AppHomeLock::Outcome::held) << first->detail();
  EXPECT_EQ(first->file(), home_ / "client.lock");
  // The home's rules, whatever the umask: files 0600 in folders 0700.
  EXPECT_EQ(support::modeOf(home_), 0700u);
  EXPECT_EQ(support::modeOf(home_ / "client.lock"), 0600u);

  const AppHomeLock second = AppHomeLock::take(home_, "haldren");
  EXPECT_EQ(second.outcome(), AppHomeLock::Outcome::inUse);
  EXPECT_EQ(second.detail(), "pid " + std::to_string(::getpid()) +
                                 ", started as `haldren --script road.txt` in " +
                                 fs::current_path().string());

  first.reset();
  const AppHomeLock third = AppHomeLock::take(home_, "haldren --verbose");
  ASSERT_EQ(third.outcome(), AppHomeLock::Outcome::held) << third.detail();
  // The holder's name is written over the one before it.
  std::ifstream in(home_ / "client.lock");
  const std::string named((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(named, "pid " + std::to_string(::getpid()) + ", started as `haldren --verbose` in " +
                       fs::current_path().string() + "\n");
}

// Whatever stands where the holder names itself (another user's file, a
// link, a link to nothing, a FIFO, a folder) neither unlocks the home nor is
// followed or written: the first start holds the home, moves the thing aside
// and says so, and a second start meets the home held and names the first.
TEST_F(AppHomeLockTest, WhatIsPlantedInTheHomeNeitherUnlocksItNorIsFollowed) {
  int index = 0;
  for (const auto& entry : support::plantedEntries()) {
    SCOPED_TRACE(entry.what);
    const fs::path home = home_.parent_path() / ("planted-" + std::to_string(++index));
    const fs::path elsewhere = home_.parent_path() / ("elsewhere-" + std::to_string(index));
    fs::create_directories(home);
    if (!support::plant(entry, home / "client.lock", elsewhere, "not the lock")) continue;
    const auto plantedType = fs::symlink_status(home / "client.lock").type();

    std::optional<AppHomeLock> first = AppHomeLock::take(home, "haldren --first");
    ASSERT_EQ(first->outcome(), AppHomeLock::Outcome::held) << first->detail();
    const fs::path moved = home / "client.lock.moved-1";
    EXPECT_NE(first->detail().find("moved to " + moved.string()), std::string::npos)
        << first->detail();
    EXPECT_EQ(fs::symlink_status(moved).type(), plantedType) << "moved aside as it was";
    if (entry.kind == support::Planted::link) {
      std::ifstream in(elsewhere);
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "not the lock");
    } else if (entry.kind == support::Planted::danglingLink) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere))) << "nothing made through the link";
    }
    EXPECT_EQ(support::modeOf(home / "client.lock"), 0600u);

    const AppHomeLock second = AppHomeLock::take(home, "haldren --second");
    EXPECT_EQ(second.outcome(), AppHomeLock::Outcome::inUse) << second.detail();
    EXPECT_EQ(second.detail(), "pid " + std::to_string(::getpid()) +
                                   ", started as `haldren --first` in " +
                                   fs::current_path().string());
    first.reset();
    const AppHomeLock third = AppHomeLock::take(home, "haldren --third");
    EXPECT_EQ(third.outcome(), AppHomeLock::Outcome::held) << third.detail();
    EXPECT_EQ(third.detail(), "") << "its own file from before is no plant";
    fs::remove_all(home);
  }
}

// A client of an earlier build locks only the file that names it: a start
// meets the home held by it all the same.
TEST_F(AppHomeLockTest, AClientThatLocksOnlyTheNameFileIsMetToo) {
  fs::create_directories(home_);
  const int earlier = ::open((home_ / "client.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(earlier, 0);
  ASSERT_EQ(::flock(earlier, LOCK_EX | LOCK_NB), 0);
  ASSERT_TRUE(sys::writeAll(earlier, "pid 1, started as `haldren`\n"));
  const AppHomeLock lock = AppHomeLock::take(home_, "haldren");
  EXPECT_EQ(lock.outcome(), AppHomeLock::Outcome::inUse) << lock.detail();
  EXPECT_EQ(lock.detail(), "pid 1, started as `haldren`");
  ::close(earlier);
  EXPECT_EQ(AppHomeLock::take(home_, "haldren").outcome(), AppHomeLock::Outcome::held);
}

// A home that cannot be locked is said, never taken for locked.
TEST_F(AppHomeLockTest, AHomeThatIsAFileCannotBeLocked) {
  const fs::path file = home_.parent_path() / "a-file";
  std::ofstream(file) << "x";
  const AppHomeLock onFile = AppHomeLock::take(file, "haldren");
  EXPECT_EQ(onFile.outcome(), AppHomeLock::Outcome::failed);
  EXPECT_NE(onFile.detail().find("not a folder"), std::string::npos) << onFile.detail();
}

}  // namespace
