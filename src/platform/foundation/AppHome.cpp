#include "platform/foundation/AppHome.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace sys {
namespace fs = std::filesystem;

namespace {
// The process id in a temporary file's name ("NAME.tmp-PID"), or 0.
pid_t writerOf(const std::string& name) {
  const auto at = name.rfind(".tmp-");
  if (at == std::string::npos || at + 5 == name.size()) return 0;
  pid_t pid = 0;
  for (std::size_t i = at + 5; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 4194304) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

fs::path& currentHome() {
  static fs::path home;
  return home;
}

// Temporary homes made for tests are removed when the process ends.
// Never destroyed: the exit handler below reads it after static destructors may have run.
std::vector<fs::path>& temporaryHomes() {
  static auto* homes = new std::vector<fs::path>();
  return *homes;
}

void removeTemporaryHomes() {
  if (keepsTemporaryFiles()) return;
  std::error_code ec;
  for (const auto& p : temporaryHomes()) fs::remove_all(p, ec);
}

// Whether `path` is `folder` or lies in it, by their names.
bool isWithin(const fs::path& path, const fs::path& folder) {
  if (folder.empty()) return false;
  const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

// Takes from a folder or file of this user's what his group and others may
// do with it; links and what belongs to others are left alone.
void keepEntryToOwner(const fs::path& path, const struct stat& status) {
  if (status.st_uid != ::geteuid() || (status.st_mode & 077) == 0) return;
  if (S_ISDIR(status.st_mode) || S_ISREG(status.st_mode)) {
    ::chmod(path.c_str(), status.st_mode & 07700);
  }
}

// Calls `visit` with each entry under `folder` (links not followed) and
// what lstat says of it.
template <class Visit>
void forEachEntry(const fs::path& folder, Visit visit) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat status {};
    if (::lstat(it->path().c_str(), &status) == 0) visit(it->path(), status);
  }
}

// One walk of `folder` that removes the temporary files of saves whose
// process has ended and, with `toOwner`, keeps every folder and file of
// this user's to him. The number of files removed.
std::size_t tidy(const fs::path& folder, bool toOwner) {
  std::size_t removed = 0;
  forEachEntry(folder, [&](const fs::path& path, const struct stat& status) {
    if (toOwner) keepEntryToOwner(path, status);
    if (!S_ISREG(status.st_mode)) return;
    const pid_t writer = writerOf(path.filename().string());
    // A writer that still runs may yet rename its file; one that is gone never will.
    if (writer <= 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) return;
    std::error_code removing;
    if (fs::remove(path, removing)) ++removed;
  });
  if (removed)
    Log::write("removed " + std::to_string(removed) + " unfinished saves in " + folder.string());
  return removed;
}
}  // namespace

// Defined in UserDefaults.cpp and Keychain.cpp: reopen the standard stores.
void reopenStandardDefaults(const fs::path& home);
void reopenStandardKeychain(const fs::path& home);

const fs::path& AppHome::path() {
  return currentHome();
}

fs::path AppHome::documents() {
  return currentHome() / "Documents";
}

void AppHome::set(const fs::path& home) {
  currentHome() = home;
  makePrivateFolder(home / "Documents");
  makePrivateFolder(home / "Library");
  tidy(home, true);
  reopenStandardDefaults(home);
  reopenStandardKeychain(home);
}

fs::path AppHome::setTemporary() {
  std::string pattern = (fs::temp_directory_path() / "haldren-home-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  fs::path home = made ? fs::path(made) : fs::temp_directory_path() / "haldren-home";
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(removeTemporaryHomes); });
  temporaryHomes().push_back(home);
  set(home);
  return home;
}

bool keepsTemporaryFiles() {
  const char* keep = std::getenv("HALDREN_KEEP_TEMP");
  return keep && *keep && std::string(keep) != "0";
}

fs::path childPath(const fs::path& folder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
    return {};
  }
  return folder / name;
}

namespace {
// Makes the folder's entries (a rename into it) durable.
void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

std::size_t removeStaleTemporaryFiles(const fs::path& folder) {
  return tidy(folder, false);
}

void keepToOwner(const fs::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) == 0) keepEntryToOwner(folder, status);
  forEachEntry(folder, keepEntryToOwner);
}

bool makePrivateFolder(const fs::path& folder) {
  const fs::path& home = currentHome();
  fs::path at;
  for (const fs::path& part : folder) {
    at /= part;
    struct stat status {};
    if (::lstat(at.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode) && isWithin(at, home)) keepEntryToOwner(at, status);
      continue;
    }
    // The umask narrows mkdir's mode: the folder is given its own after.
    if (::mkdir(at.c_str(), 0700) == 0) {
      ::chmod(at.c_str(), 0700);
    } else if (errno != EEXIST) {
      return false;
    }
  }
  std::error_code ec;
  return fs::is_directory(folder, ec);
}

bool writeFileAtomically(const fs::path& path, const std::string& bytes, fs::perms perms) {
  std::error_code ec;
  if (path.has_parent_path()) makePrivateFolder(path.parent_path());
  fs::path tmp = path;
  tmp += ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The bytes reach the disk before the name points at them: a crash or a
  // power cut leaves the old file or the new one, never an empty one.
  const bool written =
      ::fchmod(fd, static_cast<mode_t>(perms)) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  syncFolder(path.parent_path());
  return true;
}

bool readFile(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Read in one piece at the size the file has now (a photo of megabytes
  // is not copied through a stream), then whatever it grew by meanwhile; a
  // file of /proc tells no size and is read as it comes.
  std::error_code error;
  const auto size = fs::file_size(path, error);
  bytes.clear();
  if (!error && size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  }
  if (in) {
    std::ostringstream rest;
    rest << in.rdbuf();
    bytes += rest.str();
  }
  return true;
}

bool writeAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace sys
