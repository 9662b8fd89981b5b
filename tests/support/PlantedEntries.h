#pragma once
// What may stand where a file of the client's goes, put there by another
// user or by a program gone wrong: the kinds a test plants to see that none
// is followed, written or taken for the client's own.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/AnotherUser.h"

namespace support {

enum class Planted { anotherUsersFile, link, danglingLink, fifo, folder };

struct PlantedEntry {
  const char* what;
  Planted kind;
};

inline const std::vector<PlantedEntry>& plantedEntries() {
  static const std::vector<PlantedEntry> entries = {
      {"another user's file", Planted::anotherUsersFile},
      {"a link to a file elsewhere", Planted::link},
      {"a link to nothing", Planted::danglingLink},
      {"a FIFO", Planted::fifo},
      {"a folder with a file in it", Planted::folder},
  };
  return entries;
}

// Plants `entry` at `path`; a link points at `elsewhere`, which a link to a
// file finds holding `elsewhereText` and a link to nothing finds missing.
// False when this user cannot plant it (another user's file takes root:
// the running test is then marked skipped for it, see mayGiveAway).
inline bool plant(const PlantedEntry& entry, const std::filesystem::path& path,
                  const std::filesystem::path& elsewhere, const std::string& elsewhereText) {
  namespace fs = std::filesystem;
  switch (entry.kind) {
    case Planted::anotherUsersFile:
      if (!mayGiveAway(entry.what)) return false;
      std::ofstream(path) << "not the client's";
      return giveAway(path);
    case Planted::link:
      std::ofstream(elsewhere) << elsewhereText;
      fs::create_symlink(elsewhere, path);
      return true;
    case Planted::danglingLink:
      fs::remove(elsewhere);
      fs::create_symlink(elsewhere, path);
      return true;
    case Planted::fifo:
      return ::mkfifo(path.c_str(), 0600) == 0;
    case Planted::folder:
      fs::create_directories(path);
      std::ofstream(path / "inside") << "not the client's";
      return true;
  }
  return false;
}

}  // namespace support
