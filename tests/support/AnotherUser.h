#pragma once
// Files of another user, as a test plants them to see they are refused:
// only a user who may give a file away (root) can make one.
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace support {

// The user the tests give files to (nobody).
inline constexpr uid_t kAnotherUser = 65534;

// Whether this process may give files away. When it may not, the running
// test is marked skipped, naming `what` it left out, and goes on with its
// other cases: the run says what it did not try, and a failure among the
// rest still fails the test.
inline bool mayGiveAway(const std::string& what) {
  if (::geteuid() == 0) return true;
  [&] { GTEST_SKIP() << what << ": giving a file to another user takes root"; }();
  return false;
}

// Gives `path` itself (a link is not followed) to the other user and his
// group; whether it was given. Only where mayGiveAway().
inline bool giveAway(const std::filesystem::path& path) {
  return ::lchown(path.c_str(), kAnotherUser, kAnotherUser) == 0;
}

// How the sandbox and the scripts name the owner of a file of his.
inline std::string belongsToAnotherUser() {
  return "belongs to another user (uid " + std::to_string(kAnotherUser) + ")";
}

}  // namespace support
