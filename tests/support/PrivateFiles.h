#pragma once
// What a test reads of the modes of what the client keeps: the app home is
// its member's alone, files 0600 in folders 0700, whatever the umask the
// process runs under.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace support {

// The permission bits (0777) of `path` itself, a link not followed; nothing
// when nothing is there.
inline std::optional<unsigned> modeOf(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return static_cast<unsigned>(status.st_mode & 0777);
}

// A mode as it is written, "600".
inline std::string modeText(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%03o", mode & 0777);
  return text;
}

// What in `folder` (the folder itself included) its owner's group or others
// may use, one line each, "PATH MODE"; empty when nothing. Links are not
// followed.
inline std::string openToOthers(const std::filesystem::path& folder) {
  std::string open;
  auto look = [&](const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) return;
    if ((status.st_mode & 077) != 0) open += path.string() + " " + modeText(status.st_mode) + "\n";
  };
  look(folder);
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    look(it->path());
  }
  return open;
}

// The process's umask is `mask` while the object lives.
class WithUmask {
 public:
  explicit WithUmask(mode_t mask) : before_(::umask(mask)) {}
  ~WithUmask() { ::umask(before_); }
  WithUmask(const WithUmask&) = delete;
  WithUmask& operator=(const WithUmask&) = delete;

 private:
  mode_t before_;
};

}  // namespace support
