#pragma once
// One app home is one client: the exclusive lock a process holds on its app
// home for as long as it runs, so that two never write one history,
// keychain and kept login at once. The lock is a file in the home
// (kFileName, 0600 as the home's files are) held with flock(2), which the
// system lets go when the holder ends however it ends. While held, the file
// says who holds it (its process id and how it was started), so that a
// second start can name the running one.
#include <filesystem>
#include <string>

namespace sys {

class AppHomeLock {
 public:
  static constexpr const char* kFileName = "client.lock";

  enum class Outcome {
    held,   // this process holds the home
    inUse,  // another process holds it: detail() names it
    failed  // the lock could not be taken (detail() says why)
  };

  // Takes the lock on `home` (made 0700 when missing) for this process,
  // started as `startedAs` (its command line), without waiting.
  static AppHomeLock take(const std::filesystem::path& home, const std::string& startedAs);

  AppHomeLock() = default;
  AppHomeLock(AppHomeLock&& other) noexcept;
  AppHomeLock& operator=(AppHomeLock&& other) noexcept;
  AppHomeLock(const AppHomeLock&) = delete;
  AppHomeLock& operator=(const AppHomeLock&) = delete;
  // Lets the home go.
  ~AppHomeLock();

  Outcome outcome() const { return outcome_; }
  // inUse: the holder as it wrote itself ("pid 1234, started as ... in
  // ..."), or that it is still starting; failed: why.
  const std::string& detail() const { return detail_; }
  // The lock file.
  const std::filesystem::path& file() const { return file_; }

 private:
  int fd_ = -1;
  Outcome outcome_ = Outcome::failed;
  std::string detail_;
  std::filesystem::path file_;
};

}  // namespace sys
