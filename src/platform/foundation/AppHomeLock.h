#pragma once
// One app home is one client: the exclusive lock a process holds on its app
// home for as long as it runs, so that two never write one history,
// keychain and kept login at once. The lock is taken on the home folder
// itself with flock(2), which the system lets go when the holder ends
// however it ends: nothing put into the home (a link, a FIFO, a folder,
// another user's file) can stand in for it. While held, the file kFileName
// in the home (0600, as the home's files are) says who holds it (its
// process id and how it was started), so that a second start can name the
// running one; the holder keeps that file locked too, so that a client of
// an earlier build, which locked only the file, is met as well.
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
  // ..."), or that it is still starting; failed: why; held: what stood
  // where the holder names itself and was moved aside, or why it could not
  // name itself (empty when nothing was in its way).
  const std::string& detail() const { return detail_; }
  // The file that names the holder.
  const std::filesystem::path& file() const { return file_; }

 private:
  void release();

  int homeFd_ = -1;
  int nameFd_ = -1;
  Outcome outcome_ = Outcome::failed;
  std::string detail_;
  std::filesystem::path file_;
};

}  // namespace sys
