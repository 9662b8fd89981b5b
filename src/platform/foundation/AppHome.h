#pragma once
// The app's home folder with its Documents folder, and the process-wide
// stores that live under it (user defaults, keychain).
//
// The home is the member's alone: every folder made in it is 0700 and every
// file 0600, whatever the umask (the helpers below make them so), and what
// an earlier run left looser there (his group or others could read or
// write it) is tightened when the home is set.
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
  // standard user defaults and keychain from it; the home and everything of
  // this user's in it are kept to him (see above).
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

// Takes from `folder` and from every folder and file of this user's in it
// what his group and others may do with them (links are not followed):
// what was copied in with its source's mode becomes his alone.
void keepToOwner(const std::filesystem::path& folder);

// Makes `folder` with the folders above it that are missing, each 0700
// whatever the umask. A folder there already is left as it is, unless it is
// the app home or lies in it: one of this user's there that his group or
// others may use is tightened. False when `folder` is no folder at the end.
bool makePrivateFolder(const std::filesystem::path& folder);

// Writes `bytes` to `path` through a temporary file ("NAME.tmp-PID") and a
// rename, with the given permission bits; the file and then its folder are
// synced to disk, so after a crash or a power cut the path holds the old
// bytes or the new ones. The folder is made as makePrivateFolder() makes it.
// Returns false on any failure.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& bytes,
                         std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
// Removes the temporary files of saves whose process ended before its rename
// (anywhere under `folder`); the number removed. AppHome::set() does the
// same on the home, in the walk that keeps it to its member, so each start
// begins without them.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder);
// Writes all of `bytes` to the open descriptor `fd`, again after an
// interrupted or partial write; false when a write fails.
bool writeAll(int fd, const std::string& bytes);
// Whole file as bytes; absent when it cannot be read.
bool readFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace sys
