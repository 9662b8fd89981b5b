#include "serving/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/foundation/AppHome.h"
#include "serving/OwnFiles.h"

namespace sandbox {

namespace {
std::string openError(int error) {
  // O_NOFOLLOW answers a link at the path with ELOOP.
  return error == ELOOP ? "it is a link" : std::strerror(error);
}

// The system's words for a failure, cut at a length of their own so that the
// notice carrying them has a longest length.
constexpr std::size_t kLongestReason = 128;
// What another user who may write the log's folder could do, and what the
// user may do about it.
const std::string kFolderRisk = "move the log aside and put a file of their own in its place";
const std::string kFolderAdvice =
    "; make it a folder of yours alone (chmod 700), or name a log in a folder of yours alone with "
    "--log PATH";

std::string logFailureWords(int error) {
  std::string words = std::strerror(error);
  if (words.size() > kLongestReason) words.resize(kLongestReason);
  return words;
}
}  // namespace

LogFile::LogFile(std::filesystem::path path, std::uintmax_t limit, int target)
    : path_(std::move(path)), limit_(limit), target_(target) {
  const std::string longestReason(kLongestReason, ' ');
  for (const std::string& failure :
       {"cannot move it to " + previous().string() + ": " + longestReason,
        "cannot make a fresh one: " + longestReason,
        "cannot write a fresh one: " + longestReason}) {
    noticeRoom_ = std::max<std::uintmax_t>(noticeRoom_, fullNotice(failure).size());
  }
  // The folder is held to what the store's is: another user who may write
  // it could move the log aside and put a file of his own at its path, which
  // the sandbox would go on taking for its log, so that nothing it says
  // after that is seen. It is looked at once opened, and the file is opened
  // in the folder that was looked at.
  const std::filesystem::path folder =
      path_.has_parent_path() ? path_.parent_path() : std::filesystem::current_path();
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFd < 0) {
    const int error = errno;
    if (error == ENOTDIR || error == ELOOP) {
      if (auto refusal = own::refusalAt(folder, own::Kind::folder, "the log folder", kFolderRisk))
        throw std::runtime_error(*refusal + kFolderAdvice);
    }
    throw std::runtime_error("cannot write the log " + path_.string() + ": " +
                             std::strerror(error));
  }
  struct stat folderStatus {};
  std::optional<std::string> folderRefusal;
  if (::fstat(folderFd, &folderStatus) != 0) {
    folderRefusal = "cannot read the log folder " + folder.string() + ": " + std::strerror(errno);
  } else if (auto refusal = own::refusal(folderStatus, own::Kind::folder, "the log folder", folder,
                                         kFolderRisk)) {
    folderRefusal = *refusal + kFolderAdvice;
  }
  if (folderRefusal) {
    ::close(folderFd);
    throw std::runtime_error(*folderRefusal);
  }
  // The file may be there already (the run that starts the sandbox makes
  // it), but a link there is refused rather than written through.
  const int fd = ::openat(folderFd, path_.filename().c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  const int openErrno = errno;
  ::close(folderFd);
  if (fd < 0) {
    throw std::runtime_error("cannot write the log " + path_.string() + ": " +
                             openError(openErrno));
  }
  // One found there is taken only when it is the user's own and nobody
  // else may write it: it is looked at once opened, so what is checked is
  // what is written.
  struct stat status {};
  std::optional<std::string> refusal;
  if (::fstat(fd, &status) != 0) {
    refusal = "cannot read the log " + path_.string() + ": " + std::strerror(errno);
  } else {
    refusal =
        own::refusal(status, own::Kind::file, "the log", path_, "read it and change what it says");
  }
  if (!refusal && ::dup2(fd, target_) < 0) {
    refusal = "cannot write the log " + path_.string() + ": " + std::strerror(errno);
  }
  ::close(fd);
  if (refusal) throw std::runtime_error(*refusal);
}

bool LogFile::rotate() {
  struct stat own {};
  struct stat there {};
  // Only the file being written is moved aside: whatever else is at PATH now
  // (it was moved or removed, and something put there) stays where it is.
  if (::fstat(target_, &own) == 0 && ::lstat(path_.c_str(), &there) == 0 &&
      own.st_dev == there.st_dev && own.st_ino == there.st_ino &&
      ::rename(path_.c_str(), previous().c_str()) != 0) {
    failure_ = "cannot move it to " + previous().string() + ": " + logFailureWords(errno);
    return false;
  }
  // A file of the sandbox's own making, never one found at PATH.
  const int fd =
      ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    failure_ =
        "cannot make a fresh one: " +
        std::string(errno == EEXIST ? "something else is at its path" : logFailureWords(errno));
    return false;
  }
  const bool made = ::dup2(fd, target_) >= 0;
  if (!made) failure_ = "cannot write a fresh one: " + logFailureWords(errno);
  ::close(fd);
  return made;
}

std::string LogFile::fullNotice(const std::string& failure) const {
  return "log: the log " + path_.string() + " is full and " + failure +
         "; the lines from here on are left out (counted) until a fresh file can be made, which "
         "every line tries again\n";
}

void LogFile::write(const std::string& line) {
  const std::string text = line + '\n';
  struct stat status {};
  // The file's own size: what else went to the standard error counts too.
  // An empty file is written to whatever the line's length: moving it aside
  // would only put nothing in the place of the file kept before.
  if (::fstat(target_, &status) == 0 && status.st_size > 0 &&
      static_cast<std::uintmax_t>(status.st_size) + text.size() > fullAt()) {
    const bool wasFailing = !failure_.empty();
    if (!rotate()) {
      // Said once, in the full file, where the last lines are, in the room
      // kept for it; the lines from here on are counted so that the bound
      // holds.
      if (!wasFailing) sys::writeAll(target_, fullNotice(failure_));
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
