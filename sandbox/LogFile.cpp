#include "LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/foundation/AppHome.h"

namespace sandbox {

LogFile::LogFile(std::filesystem::path path, std::uintmax_t limit)
    : path_(std::move(path)), limit_(limit) {
  if (!open()) {
    throw std::runtime_error("cannot write the log " + path_.string() + ": " +
                             std::strerror(errno));
  }
}

bool LogFile::open() {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool made = ::dup2(fd, STDERR_FILENO) >= 0;
  ::close(fd);
  return made;
}

void LogFile::rotate() {
  std::error_code error;
  std::filesystem::rename(path_, previous(), error);
  if (error || !open()) {
    // Nowhere to move it: the newest lines start the same file again.
    if (::ftruncate(STDERR_FILENO, 0) != 0) return;
  }
}

void LogFile::write(const std::string& line) {
  const std::string text = line + '\n';
  struct stat status {};
  // The file's own size: what else went to the standard error counts too.
  if (::fstat(STDERR_FILENO, &status) == 0 && status.st_size > 0 &&
      static_cast<std::uintmax_t>(status.st_size) + text.size() > limit_) {
    rotate();
  }
  sys::writeAll(STDERR_FILENO, text);
}

}  // namespace sandbox
