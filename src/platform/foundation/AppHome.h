#pragma once
// The app's home folder with its Documents folder, and the process-wide
// stores that live under it (user defaults, keychain).
#include <filesystem>
#include <string>

namespace sys {

class AppHome {
 public:
  // The current home; set() must have been called (the app and every test
  // fixture do so first).
  static const std::filesystem::path& path();
  static std::filesystem::path documents();
  // Makes `home` (and home/Documents) the current home and reopens the
  // standard user defaults and keychain from it.
  static void set(const std::filesystem::path& home);
  // A fresh temporary home (tests); returns its path.
  static std::filesystem::path setTemporary();
};

// Whether temporary homes and test folders are kept when they end (the
// environment variable HALDREN_KEEP_TEMP is set and not "0"), so that what a
// run left behind can be inspected, e.g. scanned for secrets in the clear.
bool keepsTemporaryFiles();

// Path of `name` inside `folder`, or empty when `name` would leave the folder
// (absolute, "..", or a separator in it). For file names built from outside
// input such as ids and member names.
std::filesystem::path childPath(const std::filesystem::path& folder, const std::string& name);

// Writes `bytes` to `path` through a temporary file ("NAME.tmp-PID") and a
// rename, with the given permission bits; the file and then its folder are
// synced to disk, so after a crash or a power cut the path holds the old
// bytes or the new ones. Returns false on any failure.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& bytes,
                         std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
// Removes the temporary files of saves whose process ended before its rename
// (anywhere under `folder`); the number removed. AppHome::set() runs it on
// the home, so each start begins without them.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder);
// Writes all of `bytes` to the open descriptor `fd`, again after an
// interrupted or partial write; false when a write fails.
bool writeAll(int fd, const std::string& bytes);
// Whole file as bytes; absent when it cannot be read.
bool readFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace sys
