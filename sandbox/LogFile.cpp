#include "LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/foundation/AppHome.h"

namespace sandbox {

namespace {
std::string openError(int error) {
  // O_NOFOLLOW answers a link at the path with ELOOP.
  return error == ELOOP ? "it is a link" : std::strerror(error);
}
}  // namespace

LogFile::LogFile(std::filesystem::path path, std::uintmax_t limit, int target)
    : path_(std::move(path)), limit_(limit), target_(target) {
  // The file may be there already (the run that starts the sandbox makes
  // it), but a link there is refused rather than written through.
  const int fd =
      ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  const int error = errno;
  if (fd < 0 || ::dup2(fd, target_) < 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot write the log " + path_.string() + ": " +
                             (fd < 0 ? openError(error) : std::strerror(errno)));
  }
  ::close(fd);
}

bool LogFile::rotate() {
  struct stat own {};
  struct stat there {};
  // Only the file being written is moved aside: whatever else is at PATH now
  // (it was moved or removed, and something put there) stays where it is.
  if (::fstat(target_, &own) == 0 && ::lstat(path_.c_str(), &there) == 0 &&
      own.st_dev == there.st_dev && own.st_ino == there.st_ino &&
      ::rename(path_.c_str(), previous().c_str()) != 0) {
    failure_ = "cannot move it to " + previous().string() + ": " + std::strerror(errno);
    return false;
  }
  // A file of the sandbox's own making, never one found at PATH.
  const int fd =
      ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    failure_ =
        "cannot make a fresh one: " +
        std::string(errno == EEXIST ? "something else is at its path" : std::strerror(errno));
    return false;
  }
  const bool made = ::dup2(fd, target_) >= 0;
  if (!made) failure_ = std::string("cannot write a fresh one: ") + std::strerror(errno);
  ::close(fd);
  return made;
}

void LogFile::write(const std::string& line) {
  const std::string text = line + '\n';
  struct stat status {};
  // The file's own size: what else went to the standard error counts too.
  if (::fstat(target_, &status) == 0 && status.st_size > 0 &&
      static_cast<std::uintmax_t>(status.st_size) + text.size() > limit_) {
    const bool wasFailing = !failure_.empty();
    if (!rotate()) {
      // Said once, in the full file, where the last lines are; the lines
      // from here on are counted so that the bound holds.
      if (!wasFailing) {
        sys::writeAll(target_, "log: the log " + path_.string() + " is full and " + failure_ +
                                   "; the lines from here on are left out (counted) until a fresh "
                                   "file can be made, which every line tries again\n");
      }
      ++linesLeftOut_;
      return;
    }
    if (linesLeftOut_ > 0) {
      sys::writeAll(target_, "log: " + std::to_string(linesLeftOut_) +
                                 " lines were left out while no fresh log file could be made (" +
                                 failure_ + ")\n");
    }
    failure_.clear();
    linesLeftOut_ = 0;
  }
  sys::writeAll(target_, text);
}

}  // namespace sandbox
