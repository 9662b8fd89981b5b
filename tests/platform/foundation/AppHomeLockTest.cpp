// One app home is one client: the lock a client takes on its home at start,
// which a second start on the same home meets held, with the name of the
// client that holds it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AppHomeLock.h"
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

// A lock that cannot be taken for a reason of the home's own is said, never
// taken for another client's: a link planted where the lock goes is not
// followed, and a home that is a file cannot hold one.
TEST_F(AppHomeLockTest, ALinkOrAFileInTheLocksWayIsSaidNotFollowed) {
  const fs::path elsewhere = home_.parent_path() / "elsewhere.txt";
  std::ofstream(elsewhere) << "not the lock";
  fs::create_directories(home_);
  fs::create_symlink(elsewhere, home_ / "client.lock");
  const AppHomeLock linked = AppHomeLock::take(home_, "haldren");
  EXPECT_EQ(linked.outcome(), AppHomeLock::Outcome::failed);
  EXPECT_NE(linked.detail().find((home_ / "client.lock").string()), std::string::npos)
      << linked.detail();
  std::ifstream in(elsewhere);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "not the lock");

  const fs::path file = home_.parent_path() / "a-file";
  std::ofstream(file) << "x";
  const AppHomeLock onFile = AppHomeLock::take(file, "haldren");
  EXPECT_EQ(onFile.outcome(), AppHomeLock::Outcome::failed);
  EXPECT_NE(onFile.detail().find("not a folder"), std::string::npos) << onFile.detail();
}

}  // namespace
