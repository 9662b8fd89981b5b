#pragma once
// The sandbox's log on disk, within a bound: every line the log echoes, and
// whatever else the process writes on its standard error, goes to one file,
// which is never let grow past `limit` bytes. A line that would take it past
// is written to a fresh file once the full one has become PATH.1 (replacing
// the one kept before), so the two hold at most twice the limit, and the
// newest lines are always in PATH. A file is full short of the limit by the
// room its notice of a failed move may take (fullAt()), so that notice too
// stays within the bound; an empty file is never moved aside (a line longer
// than a whole file is written to it as it is).
//
// The log's folder is taken only when it is the user's alone, as the
// store's is (OwnFiles.h): in one that another user may write, he could move
// the log aside and put his own file at PATH, and the sandbox would write to
// what nobody reads. Still, nothing at PATH is followed when it is a link,
// the fresh file after a move is one the sandbox makes itself (never one
// found there), and no file is ever emptied. When no fresh file can be made (something
// else is at PATH, the folder is gone or cannot be written), the full file
// says so once and the lines that follow are counted, not written, so the
// bound holds; every later line tries again, and the fresh file, once made,
// begins by saying how many lines were left out.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

namespace sandbox {

class LogFile {
 public:
  // Opens `path` for appending (made 0600 when absent) as the descriptor
  // `target` (the process's standard error unless a test gives another).
  // Throws std::runtime_error naming the file when it cannot, or when PATH
  // is a link, or a file another user owns or may write, or when its folder
  // is a link, or one another user owns or may write (OwnFiles.h).
  LogFile(std::filesystem::path path, std::uintmax_t limit, int target = STDERR_FILENO);
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Appends `line` and a newline, moving the file aside first when they
  // would take it past the limit. Never throws.
  void write(const std::string& line);

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path previous() const { return path_.string() + ".1"; }
  // The size at which the lines a file holds make it full: the limit less
  // the room kept for saying that no fresh file could be made.
  std::uintmax_t fullAt() const { return limit_ - std::min(limit_, noticeRoom_); }

 private:
  // The notice, in the full file, that no fresh one could be made.
  std::string fullNotice(const std::string& failure) const;

  // Moves the full file to PATH.1 when it is still the one at PATH, and
  // makes a fresh PATH; false (with `failure_` said) when none was made.
  bool rotate();

  std::filesystem::path path_;
  std::uintmax_t limit_;
  int target_;
  // The longest fullNotice() can be.
  std::uintmax_t noticeRoom_ = 0;
  // Since a fresh file could not be made: why, and the lines left out.
  std::string failure_;
  std::uintmax_t linesLeftOut_ = 0;
};

}  // namespace sandbox
