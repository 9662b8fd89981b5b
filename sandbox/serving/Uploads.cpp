/*
 * Keeps uploaded pictures in one folder, within a bound on files and bytes. store(), sweep() and
 * held() each first sweep under the one mutex: uploads past their age that `named` does not list
 * are removed, and what stays is measured. So the check against the limits and the write of a new
 * file happen together. read() takes no lock and reads any plain file of one name in the folder.
 */
#include "serving/Uploads.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/crypto/Hex.h"
#include "platform/foundation/AppHome.h"

namespace sandbox {

namespace {

// An upload's name: this many random bytes in lowercase hexadecimal, and
// the suffix.
constexpr std::size_t kUploadNameBytes = 12;
constexpr std::string_view kUploadSuffix = ".png";

std::string freshUploadName() {
  unsigned char bytes[kUploadNameBytes];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  // Twelve random bytes give 24 hexadecimal digits, so a name is 28 characters. A failed
  // RAND_bytes throws out of store().
  return crypto::lowerHex(bytes, sizeof bytes) + std::string(kUploadSuffix);
}

}  // namespace

Uploads::Uploads(std::filesystem::path folder, Limits limits,
                 std::function<std::set<std::string>()> named)
    : folder_(std::move(folder)), limits_(limits), named_(std::move(named)) {}

bool Uploads::isUploadName(const std::string& name) {
  constexpr std::size_t digits = 2 * kUploadNameBytes;
  // Uppercase digits, another suffix or another length are no upload's name, so a picture put in
  // by hand is never swept or counted.
  return name.size() == digits + kUploadSuffix.size() &&
         name.compare(digits, kUploadSuffix.size(), kUploadSuffix) == 0 &&
         std::all_of(name.begin(), name.begin() + digits,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Uploads::Held Uploads::sweepAndMeasure() {
  Held held;
  std::error_code error;
  std::filesystem::directory_iterator it(folder_, error);
  if (error) return held;
  const std::set<std::string> named = named_ ? named_() : std::set<std::string>();
  // With unnamedSeconds 3600, an unnamed upload last written more than an hour ago goes.
  const auto oldest =
      std::filesystem::file_time_type::clock::now() - std::chrono::seconds(limits_.unnamedSeconds);
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (!isUploadName(name) || !it->is_regular_file(error)) continue;
    const auto written = it->last_write_time(error);
    if (!error && written < oldest && named.count(name) == 0) {
      std::filesystem::remove(it->path(), error);
      // A removal that fails falls through, and the file is counted as kept.
      if (!error) continue;
    }
    const auto size = it->file_size(error);
    // A size that cannot be read still counts the file, but none of its bytes.
    held.bytes += error ? 0 : size;
    ++held.files;
  }
  return held;
}

std::optional<std::string> Uploads::read(const std::string& name) const {
  const std::filesystem::path path = sys::childPath(folder_, name);
  if (path.empty()) return std::nullopt;
  // O_NOFOLLOW refuses a symbolic link; a second name of a file (a hard
  // link) shows in its count of names. Nothing else but a plain file is
  // read, and none waits to be opened (a pipe).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1) {
    std::string read;
    read.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      // Only a clean end of file gives bytes: a read error leaves nothing, never part of a
      // picture.
      if (n == 0) {
        bytes = std::move(read);
        break;
      }
      read.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return bytes;
}

void Uploads::sweep() {
  std::lock_guard lock(mutex_);
  sweepAndMeasure();
}

Uploads::Held Uploads::held() {
  std::lock_guard lock(mutex_);
  return sweepAndMeasure();
}

Uploads::Stored Uploads::store(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  const Held held = sweepAndMeasure();
  // With mostFiles 100 and 100 held, even an empty upload is Full. With mostBytes 10 MB and 9 MB
  // held, a 2 MB upload is Full.
  if (held.files + 1 > limits_.mostFiles || held.bytes + bytes.size() > limits_.mostBytes)
    return {Outcome::Full, {}};
  std::string name = freshUploadName();
  if (!sys::writeFileAtomically(folder_ / name, bytes)) return {Outcome::Failed, {}};
  return {Outcome::Stored, std::move(name)};
}

}  // namespace sandbox
