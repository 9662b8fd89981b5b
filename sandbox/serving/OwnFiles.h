#pragma once
// What the sandbox keeps on disk may lie where other users of the machine
// reach (a shared temporary folder): its store and the files SQLite keeps
// beside it, its log, the folders of uploads and media. Each is taken only
// when it is the user's own, no link, and nobody else may write it: another
// user who made it first, or who may write it, could read and change the
// codes and sessions the store keeps, or put links in a folder to files the
// sandbox would serve. One check says why something may not be used, in the
// same words wherever it is asked.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace sandbox::own {

enum class Kind { folder, file };

// Why what `status` tells of (`path`, read without following a link) may not
// be used as the user's own `kind`, or nothing when it may: it is of that
// kind (a link is not), his, and neither his group nor others may write it.
// `what` names it ("the store"); `risk` is what another user who could
// write it could do ("put in a store of their own").
std::optional<std::string> refusal(const struct stat& status, Kind kind, const std::string& what,
                                   const std::filesystem::path& path, const std::string& risk);

// The same of what is at `path` now; nothing when nothing is there.
std::optional<std::string> refusalAt(const std::filesystem::path& path, Kind kind,
                                     const std::string& what, const std::string& risk);

// A folder for the user alone: made so (mode 700) when absent, and when it is
// there already, refused unless it passes refusal().
std::optional<std::string> folderRefusal(const std::filesystem::path& folder,
                                         const std::string& what, const std::string& risk);

}  // namespace sandbox::own
