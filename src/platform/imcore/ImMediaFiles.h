#pragma once
// A server's media kept as files of a folder rather than in the database:
// a picture's or a voice's bytes written (and synced) before the message is
// routed, read back for the members it waits for, and handed to the caller
// to remove once no waiting row names them.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/imwire/ChatRecords.h"

namespace store {
class Database;
}

namespace services {

class ImMediaFiles {
 public:
  // A message's picture and voice as writeMediaFile() kept them (names in
  // the media folder; empty: none). `media` is set to the store's media row
  // once a waiting row names them.
  struct MediaFiles {
    std::string image, voice;
    std::optional<std::int64_t> media;
  };
  using SyncFile = int (*)(int fd);
  static constexpr std::chrono::seconds kUnreadableMediaPatience{120};

  explicit ImMediaFiles(store::Database& db) : db_(db) {}

  // Files of the folder that no row names go now.
  void setMediaFolder(const std::filesystem::path& folder);
  const std::filesystem::path& mediaFolder() const { return mediaFolder_; }
  static std::optional<std::string> writeMediaFile(const std::filesystem::path& folder,
                                                   const std::string& bytes);
  static void setMediaSyncForTesting(SyncFile sync);
  void setUnreadableMediaPatience(std::chrono::steady_clock::duration patience) {
    unreadableMediaPatience_ = patience;
  }
  std::vector<std::filesystem::path> takeDroppedMediaFiles();

  // Reads the picture and voice kept as files into `message` (the media
  // row `media`); false when one cannot be read now.
  bool readKeptMedia(std::int64_t media, const std::string& imageFile, const std::string& voiceFile,
                     ChatMessage& message) const;
  // Reads the files of a message being routed into `whole`: one that cannot
  // be read is left empty.
  void readRoutedMedia(const MediaFiles& files, ChatMessage& whole) const;
  // The files `names` of a media row that went: the caller removes them
  // (takeDroppedMediaFiles), when they are kept in a folder.
  void dropFiles(const std::vector<std::string>& names);
  // How many dropped files wait for the caller, and forgetting those noted
  // after the first `count` (a write that failed keeps their rows).
  std::size_t droppedCount() const { return droppedFiles_.size(); }
  void keepDroppedFiles(std::size_t count) { droppedFiles_.resize(count); }

 private:
  store::Database& db_;
  std::filesystem::path mediaFolder_;  // empty: media kept in the database
  std::vector<std::filesystem::path> droppedFiles_;
  std::chrono::steady_clock::duration unreadableMediaPatience_ = kUnreadableMediaPatience;
  // Media rows whose file failed to read, since when (readKeptMedia()).
  mutable std::map<std::int64_t, std::chrono::steady_clock::time_point> unreadableSince_;
};

}  // namespace services
