#include "platform/imcore/ImMediaFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <set>
#include <utility>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/store/Database.h"

namespace services {

namespace {
// A name writeMediaFile() gives: 32 hexadecimal digits.
bool isMediaFileName(const std::string& name) {
  return name.size() == 32 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// How a kept media file read: whole; gone for good (no such file: removed,
// or a name no file of ours has); not now (the process is out of
// descriptors or memory for a moment); or failed otherwise (the disk, a
// folder in its place), which may or may not last.
enum class MediaRead { Whole, Gone, NotNow, Failed };

// `bytes`: the file whole, or empty when it did not read whole.
MediaRead readMediaFile(const std::filesystem::path& folder, const std::string& name,
                        std::string& bytes) {
  bytes.clear();
  if (!isMediaFileName(name)) return MediaRead::Gone;
  const int fd = ::open((folder / name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return MediaRead::Gone;
    return errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == EINTR
               ? MediaRead::NotNow
               : MediaRead::Failed;
  }
  MediaRead read = MediaRead::Whole;
  // Read into room made once: a picture of megabytes is not copied as the
  // string grows.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && status.st_size > 0)
    bytes.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      read = errno == ENOMEM ? MediaRead::NotNow : MediaRead::Failed;
      break;
    }
  }
  ::close(fd);
  if (read != MediaRead::Whole) bytes.clear();
  return read;
}

std::atomic<ImMediaFiles::SyncFile> mediaSync{&::fsync};

int syncFile(int fd) {
  return mediaSync.load()(fd);
}

// The folder's entries on the disk (a file made in it, named).
bool syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = syncFile(fd) == 0;
  ::close(fd);
  return synced;
}
}  // namespace

void ImMediaFiles::setMediaSyncForTesting(SyncFile sync) {
  mediaSync.store(sync ? sync : &::fsync);
}

void ImMediaFiles::setMediaFolder(const std::filesystem::path& folder) {
  mediaFolder_ = folder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::set<std::string> named;
  for (auto row = db_.query("SELECT imageFile, voiceFile FROM imMedia WHERE imageFile IS NOT "
                            "NULL OR voiceFile IS NOT NULL");
       row.step();) {
    if (!row.isNull(0)) named.insert(row.text(0));
    if (!row.isNull(1)) named.insert(row.text(1));
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (named.count(name) == 0) std::filesystem::remove(entry.path(), error);
  }
}

std::optional<std::string> ImMediaFiles::writeMediaFile(const std::filesystem::path& folder,
                                                        const std::string& bytes) {
  static thread_local std::mt19937_64 pick{std::random_device{}()};
  for (int attempt = 0; attempt < 4; ++attempt) {
    char name[33];
    std::snprintf(name, sizeof name, "%016llx%016llx", static_cast<unsigned long long>(pick()),
                  static_cast<unsigned long long>(pick()));
    const std::filesystem::path path = folder / name;
    // A new file, never one kept already.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    // On the disk before a row names it, and its name in the folder too:
    // the store may outlive a crash.
    const bool whole = sys::writeAll(fd, bytes) && syncFile(fd) == 0;
    ::close(fd);
    if (whole && syncFolder(folder)) return std::string(name);
    std::error_code error;
    std::filesystem::remove(path, error);
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> ImMediaFiles::takeDroppedMediaFiles() {
  return std::exchange(droppedFiles_, {});
}

bool ImMediaFiles::readKeptMedia(std::int64_t media, const std::string& imageFile,
                                 const std::string& voiceFile, ChatMessage& message) const {
  bool gone = false;
  for (const auto& [name, into] :
       {std::pair{&imageFile, &message.imageData}, std::pair{&voiceFile, &message.voiceData}}) {
    if (name->empty()) continue;
    switch (readMediaFile(mediaFolder_, *name, *into)) {
      case MediaRead::Whole:
        break;
      case MediaRead::Gone:
        gone = true;
        break;
      case MediaRead::NotNow:
        return false;
      case MediaRead::Failed: {
        // A failure that outlasts the patience is the file's own: the
        // message goes without it rather than holding every later one.
        const auto now = std::chrono::steady_clock::now();
        const auto since = unreadableSince_.emplace(media, now).first->second;
        if (now - since < unreadableMediaPatience_) return false;
        gone = true;
        break;
      }
    }
  }
  unreadableSince_.erase(media);
  if (gone) {
    // Delivered without its bytes, marked as a download that failed: the
    // member's client shows the picture's failure mark, or says the voice
    // could not be fetched when he plays it.
    sys::Log::write("IM: a waiting message's media file is gone; delivered without it");
    message.status = kChatStatusDownloadFailed;
  }
  return true;
}

void ImMediaFiles::readRoutedMedia(const MediaFiles& files, ChatMessage& whole) const {
  for (const auto& [name, into] :
       {std::pair{&files.image, &whole.imageData}, std::pair{&files.voice, &whole.voiceData}}) {
    // One that cannot be read is left empty.
    if (!name->empty()) readMediaFile(mediaFolder_, *name, *into);
  }
}

void ImMediaFiles::dropFiles(const std::vector<std::string>& names) {
  if (mediaFolder_.empty()) return;
  for (const auto& file : names) {
    if (isMediaFileName(file)) droppedFiles_.push_back(mediaFolder_ / file);
  }
}

}  // namespace services
