#pragma once
// The pictures uploaded through /center/uploadFile, kept in the uploads
// folder. The route asks for no session (the client sends none), so what a
// stranger may make the folder keep is bounded: the uploads together take
// at most `mostBytes` and `mostFiles` files, and an upload that no member's
// record names (his `headImg`) goes once it is `unnamedSeconds` old (a member
// names his new avatar moments after uploading it). Past the bound an upload
// is refused until older unnamed ones have gone.
//
// Only files named as the sandbox names an upload are counted or removed:
// pictures put in the folder by hand (a seed's avatars) stay as they are.
//
// A picture is served only from a file of the folder's own: never through a
// link, symbolic or hard (a link put in the folder could otherwise have the
// sandbox serve a file its user alone may read), nor from anything else that
// is no plain file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "Bounds.h"

namespace sandbox {

class Uploads {
 public:
  struct Limits {
    std::uint64_t mostBytes = bounds::kMostUploadBytes;
    std::uint64_t mostFiles = bounds::kMostUploads;
    std::int64_t unnamedSeconds = bounds::kUnnamedUploadSeconds;
  };
  // `named` reads the upload names members' records hold now; it is asked
  // under this object's lock only.
  Uploads(std::filesystem::path folder, Limits limits,
          std::function<std::set<std::string>()> named);

  enum class Outcome { Stored, Full, Failed };
  struct Stored {
    Outcome outcome = Outcome::Failed;
    std::string name;  // the stored upload's, when Stored
  };
  // Keeps `bytes` as a new upload under a name of the sandbox's own, once
  // the unnamed uploads past their age have gone and if it fits the bound.
  Stored store(const std::string& bytes);
  // Removes the unnamed uploads past their age.
  void sweep();

  // A name store() gives: 24 lowercase hexadecimal digits and ".png".
  static bool isUploadName(const std::string& name);

  // The bytes of the picture `name` (an upload's, or one put in by hand),
  // or nothing when the folder holds no plain file of that name, the name
  // would leave the folder, or the file is a link.
  std::optional<std::string> read(const std::string& name) const;

  struct Held {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
  };
  // What the uploads hold, once the unnamed ones past their age have gone.
  Held held();

 private:
  // Sweeps and measures what is left (under the lock).
  Held sweepAndMeasure();

  const std::filesystem::path folder_;
  const Limits limits_;
  const std::function<std::set<std::string>()> named_;
  std::mutex mutex_;  // one upload's sweep, check and write at a time
};

}  // namespace sandbox
