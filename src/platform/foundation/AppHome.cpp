#include "platform/foundation/AppHome.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace sys {
namespace fs = std::filesystem;

namespace {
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
  std::error_code ec;
  fs::create_directories(home / "Documents", ec);
  fs::create_directories(home / "Library", ec);
  currentHome() = home;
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

bool writeFileAtomically(const fs::path& path, const std::string& bytes, fs::perms perms) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  fs::path tmp = path;
  tmp += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    fs::permissions(tmp, perms, fs::perm_options::replace, ec);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

bool readFile(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  bytes = ss.str();
  return true;
}

}  // namespace sys
