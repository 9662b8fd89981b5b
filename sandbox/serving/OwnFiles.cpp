/*
 * Judges whether something on disk may be taken as the user's own file or folder. refusal() judges
 * a status already read. refusalAt() reads the status with lstat, so a link is judged as itself.
 * folderRefusal() makes the folder, or judges what is already there when mkdir finds something.
 */
#include "serving/OwnFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sandbox::own {

std::optional<std::string> refusal(const struct stat& status, Kind kind, const std::string& what,
                                   const std::filesystem::path& path, const std::string& risk) {
  const std::string named = what + " " + path.string();
  if (kind == Kind::folder && !S_ISDIR(status.st_mode)) {
    return named + " is not a folder (a link or a file)";
  }
  if (kind == Kind::file && !S_ISREG(status.st_mode)) {
    return named + " is not a plain file (a link, a folder or a device)";
  }
  if (status.st_uid != ::geteuid()) {
    return named + " belongs to another user (uid " + std::to_string(status.st_uid) +
           "), who could " + risk;
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    // The mode's low twelve bits in octal, at least three digits: a folder of mode 0775 reads
    // "775", and one of 01777 reads "1777".
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(status.st_mode & 07777));
    return named + " may be written by other users (mode " + mode + "), who could " + risk;
  }
  return std::nullopt;
}

std::optional<std::string> refusalAt(const std::filesystem::path& path, Kind kind,
                                     const std::string& what, const std::string& risk) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return "cannot read " + path.string() + ": " + std::strerror(errno);
  }
  return refusal(status, kind, what, path, risk);
}

std::optional<std::string> folderRefusal(const std::filesystem::path& folder,
                                         const std::string& what, const std::string& risk) {
  // A folder made here is the user's, and the umask only takes bits away, so it has no group or
  // other write bit and passes unread. A link at the name gives EEXIST and is judged below.
  if (::mkdir(folder.c_str(), 0700) == 0) return std::nullopt;
  if (errno != EEXIST) return "cannot make " + folder.string() + ": " + std::strerror(errno);
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    return "cannot read " + folder.string() + ": " + std::strerror(errno);
  }
  return refusal(status, Kind::folder, what, folder, risk);
}

}  // namespace sandbox::own
