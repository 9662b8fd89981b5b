#include "platform/foundation/AppHomeLock.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/foundation/AppHome.h"

namespace sys {

namespace {

// What the holder wrote of itself, without its line end; empty when it has
// not written yet.
std::string holderOf(int fd) {
  std::string text;
  char buffer[1024];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() > 4096) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  return text;
}

std::string systemError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// An exclusive flock(2) without waiting; 0, or why it was not taken.
int lockNow(int fd) {
  int taken;
  do {
    taken = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  return taken == 0 ? 0 : errno;
}

bool isOwnFile(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

// What stands where the holder names itself, as the member is told.
std::string kindOf(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return "a link";
  if (S_ISFIFO(status.st_mode)) return "a FIFO";
  if (S_ISDIR(status.st_mode)) return "a folder";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  if (S_ISREG(status.st_mode))
    return "a file of another user (uid " + std::to_string(status.st_uid) + ")";
  return "a special file";
}

// The name file in the home `homeFd`, opened without following a link or
// waiting on a FIFO: -1 (errno set) when it cannot be opened, and closed
// again (errno EPERM) when it is not this user's own plain file.
int openName(int homeFd, int flags) {
  const int fd = ::openat(homeFd, AppHomeLock::kFileName,
                          flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !isOwnFile(status)) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// The holder as the name file in the home `homeFd` says; empty when it says
// nothing (yet) or is not a file the client wrote.
std::string nameIn(int homeFd) {
  const int fd = openName(homeFd, O_RDONLY);
  if (fd < 0) return {};
  std::string name = holderOf(fd);
  ::close(fd);
  return name;
}

// Moves what stands at the name file's place aside, to "client.lock.moved-N"
// (the first N free), never over anything; the name it was given, or empty.
std::string moveAside(int homeFd) {
  for (int n = 1; n < 1000; ++n) {
    const std::string target = std::string(AppHomeLock::kFileName) + ".moved-" + std::to_string(n);
    if (::renameat2(homeFd, AppHomeLock::kFileName, homeFd, target.c_str(), RENAME_NOREPLACE) == 0)
      return target;
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

AppHomeLock AppHomeLock::take(const std::filesystem::path& home, const std::string& startedAs) {
  AppHomeLock lock;
  lock.file_ = home / kFileName;
  if (!makePrivateFolder(home)) {
    lock.detail_ = "the app home " + home.string() + " is not a folder and cannot be made";
    return lock;
  }
  // The lock is the home folder's own: whatever is put into the home, a
  // second client meets the folder held.
  lock.homeFd_ = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock.homeFd_ < 0) {
    lock.detail_ = systemError("cannot open the app home " + home.string(), errno);
    return lock;
  }
  if (const int error = lockNow(lock.homeFd_); error != 0) {
    if (error == EWOULDBLOCK) {
      lock.outcome_ = Outcome::inUse;
      lock.detail_ = nameIn(lock.homeFd_);
      if (lock.detail_.empty()) lock.detail_ = "a client that is still starting";
    } else {
      lock.detail_ = systemError("cannot lock the app home " + home.string(), error);
    }
    lock.release();
    return lock;
  }

  // Held. The holder names itself in the name file; what stands there and
  // is not this user's own plain file (a link, a FIFO, a folder, another
  // user's file) is moved aside, never followed, written or removed.
  lock.nameFd_ = openName(lock.homeFd_, O_RDWR | O_CREAT);
  if (lock.nameFd_ < 0 && errno != ENOSPC && errno != EROFS && errno != EDQUOT) {
    struct stat status {};
    if (::fstatat(lock.homeFd_, kFileName, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        !isOwnFile(status)) {
      const std::string kind = kindOf(status);
      const std::string movedTo = moveAside(lock.homeFd_);
      lock.detail_ = lock.file_.string() + " was " + kind + ", not the client's; " +
                     (movedTo.empty() ? "it could not be moved aside"
                                      : "moved to " + (home / movedTo).string());
      if (!movedTo.empty()) lock.nameFd_ = openName(lock.homeFd_, O_RDWR | O_CREAT | O_EXCL);
    }
  }
  if (lock.nameFd_ < 0) {
    // The home is held all the same; a second start cannot name this one.
    const int error = errno;
    if (lock.detail_.empty())
      lock.detail_ = systemError("cannot write " + lock.file_.string(), error);
    lock.outcome_ = Outcome::held;
    return lock;
  }
  // A client of an earlier build locks the name file alone.
  if (lockNow(lock.nameFd_) == EWOULDBLOCK) {
    lock.outcome_ = Outcome::inUse;
    lock.detail_ = holderOf(lock.nameFd_);
    if (lock.detail_.empty()) lock.detail_ = "a client that is still starting";
    lock.release();
    return lock;
  }
  // The umask narrows the mode it was made with; one made looser before is
  // taken back too.
  ::fchmod(lock.nameFd_, 0600);
  std::string cwd;
  if (char* here = ::getcwd(nullptr, 0)) {
    cwd = here;
    std::free(here);
  }
  const std::string holder = "pid " + std::to_string(::getpid()) + ", started as `" + startedAs +
                             "`" + (cwd.empty() ? "" : " in " + cwd) + "\n";
  // Written over whatever an earlier holder left; a holder that could not
  // name itself holds the home all the same.
  if (::ftruncate(lock.nameFd_, 0) == 0) writeAll(lock.nameFd_, holder);
  lock.outcome_ = Outcome::held;
  return lock;
}

AppHomeLock::AppHomeLock(AppHomeLock&& other) noexcept
    : homeFd_(std::exchange(other.homeFd_, -1)),
      nameFd_(std::exchange(other.nameFd_, -1)),
      outcome_(other.outcome_),
      detail_(std::move(other.detail_)),
      file_(std::move(other.file_)) {}

AppHomeLock& AppHomeLock::operator=(AppHomeLock&& other) noexcept {
  if (this != &other) {
    release();
    homeFd_ = std::exchange(other.homeFd_, -1);
    nameFd_ = std::exchange(other.nameFd_, -1);
    outcome_ = other.outcome_;
    detail_ = std::move(other.detail_);
    file_ = std::move(other.file_);
  }
  return *this;
}

AppHomeLock::~AppHomeLock() {
  release();
}

void AppHomeLock::release() {
  // Closing lets the locks go; the name file stays for the next holder,
  // which writes itself over it.
  if (nameFd_ >= 0) ::close(std::exchange(nameFd_, -1));
  if (homeFd_ >= 0) ::close(std::exchange(homeFd_, -1));
}

}  // namespace sys
