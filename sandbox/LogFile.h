#pragma once
// The sandbox's log on disk, within a bound: every line the log echoes, and
// whatever else the process writes on its standard error, goes to one file,
// which is never let grow past `limit` bytes. A line that would take it past
// is written to a fresh file once the full one has become PATH.1 (replacing
// the one kept before), so the two hold at most twice the limit, and the
// newest lines are always in PATH.
#include <cstdint>
#include <filesystem>
#include <string>

namespace sandbox {

class LogFile {
 public:
  static constexpr std::uintmax_t kDefaultLimit = 32 * 1024 * 1024;
  // A log line is cut at 16 KB: a file holds a few of the longest at least.
  static constexpr std::uintmax_t kLeastLimit = 64 * 1024;

  // Opens `path` for appending (made 0600 when absent) as the process's
  // standard error. Throws std::runtime_error naming the file when it cannot.
  LogFile(std::filesystem::path path, std::uintmax_t limit);
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Appends `line` and a newline, moving the file aside first when they
  // would take it past the limit. Never throws: should a fresh file not
  // open, the full one is emptied instead, and the bound holds.
  void write(const std::string& line);

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path previous() const { return path_.string() + ".1"; }

 private:
  bool open();
  void rotate();

  std::filesystem::path path_;
  std::uintmax_t limit_;
};

}  // namespace sandbox
