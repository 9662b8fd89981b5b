#include "platform/foundation/AppHomeLock.h"

#include <fcntl.h>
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

std::string systemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

AppHomeLock AppHomeLock::take(const std::filesystem::path& home, const std::string& startedAs) {
  AppHomeLock lock;
  lock.file_ = home / kFileName;
  if (!makePrivateFolder(home)) {
    lock.detail_ = "the app home " + home.string() + " is not a folder and cannot be made";
    return lock;
  }
  // A link planted where the lock goes is not followed: the lock is the
  // home's own file or none.
  const int fd =
      ::open(lock.file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0) {
    lock.detail_ = systemError("cannot open " + lock.file_.string());
    return lock;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    ::close(fd);
    lock.detail_ = lock.file_.string() + " is not a file of yours; remove it";
    return lock;
  }
  // The umask narrows the mode it was made with; one made looser before is
  // taken back too.
  ::fchmod(fd, 0600);
  int taken;
  do {
    taken = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken != 0) {
    if (errno == EWOULDBLOCK) {
      lock.outcome_ = Outcome::inUse;
      lock.detail_ = holderOf(fd);
      if (lock.detail_.empty()) lock.detail_ = "a client that is still starting";
    } else {
      lock.detail_ = systemError("cannot lock " + lock.file_.string());
    }
    ::close(fd);
    return lock;
  }
  std::string cwd;
  if (char* here = ::getcwd(nullptr, 0)) {
    cwd = here;
    std::free(here);
  }
  const std::string holder = "pid " + std::to_string(::getpid()) + ", started as `" + startedAs +
                             "`" + (cwd.empty() ? "" : " in " + cwd) + "\n";
  // Written over whatever an earlier holder left; a holder that could not
  // name itself holds the home all the same.
  if (::ftruncate(fd, 0) == 0) writeAll(fd, holder);
  lock.fd_ = fd;
  lock.outcome_ = Outcome::held;
  return lock;
}

AppHomeLock::AppHomeLock(AppHomeLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      outcome_(other.outcome_),
      detail_(std::move(other.detail_)),
      file_(std::move(other.file_)) {}

AppHomeLock& AppHomeLock::operator=(AppHomeLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    outcome_ = other.outcome_;
    detail_ = std::move(other.detail_);
    file_ = std::move(other.file_);
  }
  return *this;
}

AppHomeLock::~AppHomeLock() {
  // Closing lets the lock go; the file stays for the next holder, which
  // writes itself over it.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace sys
