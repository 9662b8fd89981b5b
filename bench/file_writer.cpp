// The writing half of the crash harness (scripts/crash-harness): saves the
// client's files as the client does, over and over, so that a kill at any
// moment can be checked for torn or left-over files.
//
//   bench_file_writer write HOME [SECONDS]   saves the user defaults, the
//                                            keychain and a document, each
//                                            carrying a check of its own,
//                                            until killed or SECONDS pass
//   bench_file_writer check HOME             opens HOME as a start does and
//                                            prints "checked N torn T left L"
//   bench_file_writer                        a short write and check (make bench)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/crypto/Md5.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/JsonFileStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"

namespace fs = std::filesystem;

namespace {

// A value whose check says whether it came whole.
sys::Value record(long long n) {
  const std::string padding(static_cast<std::size_t>(512 + n % 4096),
                            static_cast<char>('a' + n % 26));
  return {{"n", n}, {"padding", padding}, {"check", crypto::md5Hex(std::to_string(n) + padding)}};
}

bool whole(const sys::Value& value) {
  if (!value.is_object() || !value.contains("n") || !value.contains("padding")) return false;
  return value.value("check", "") == crypto::md5Hex(std::to_string(value["n"].get<long long>()) +
                                                    value["padding"].get<std::string>());
}

const char* const kFiles[] = {"Library/Preferences/defaults.json", "Library/keychain.json",
                              "Documents/note.json"};

int write(const fs::path& home, double seconds) {
  sys::Log::setEcho(false);
  sys::AppHome::set(home);
  const auto start = std::chrono::steady_clock::now();
  for (long long n = 0;; ++n) {
    if (seconds > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) {
      return 0;
    }
    const fs::path file = home / kFiles[n % 3];
    if (n % 3 == 0) {
      sys::JsonFileStore store(file, -1, false);
      store.set("record", record(n));
    } else {
      sys::writeFileAtomically(file, sys::Value{{"record", record(n)}}.dump());
    }
  }
}

int check(const fs::path& home) {
  sys::Log::setEcho(false);
  // A start: stale temporary files go, as the app's own start removes them.
  sys::AppHome::set(home);
  int checked = 0, torn = 0, left = 0;
  for (const char* name : kFiles) {
    const fs::path file = home / name;
    std::string bytes;
    if (!fs::exists(file)) continue;
    ++checked;
    const sys::Value value =
        sys::Value::parse(sys::readFile(file, bytes) ? bytes : std::string(), nullptr, false);
    if (value.is_discarded() || !whole(value.value("record", sys::Value()))) ++torn;
  }
  std::error_code ec;
  for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find(".tmp-") != std::string::npos || name.find(".unreadable-") != std::string::npos) {
      ++left;
    }
  }
  std::printf("checked %d torn %d left %d\n", checked, torn, left);
  return torn || left ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "write" && argc > 2) return write(argv[2], argc > 3 ? std::atof(argv[3]) : 0);
  if (verb == "check" && argc > 2) return check(argv[2]);
  const fs::path home =
      fs::temp_directory_path() / ("haldren-writer-" + std::to_string(::getpid()));
  write(home, 0.5);
  const int status = check(home);
  std::error_code ec;
  fs::remove_all(home, ec);
  return status;
}
