/*
 * Builds the chat's media paths under the app's Documents folder and writes, copies and removes
 * the files there. Caller-given components go through sys::childPath, and an empty path from it is
 * treated as a refusal that becomes the operation's failure value before any file work. Saving
 * runs through the anonymous save helper into saveToPath, which writes only when both data and a
 * path are present. Copying, deleting and the bulk removals use std::filesystem with error codes.
 */
#include "chat/conversation/ORVOFileManager.h"

#include <cstdio>
#include <random>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"

namespace fs = std::filesystem;

namespace haldren {

namespace {

// Indexed by FileKind minus one in copyFile (1 image, 2 audio, 3 video); also the folders created
// at start and removed in bulk.
constexpr const char* kMediaFolders[] = {"image", "audio", "video"};

// `folder`/`name` (`name` one safe component, `folder` not empty) written
// with `data`; its path, or nothing.
std::optional<std::string> save(const fs::path& folder, const std::string& name,
                                const std::optional<std::string>& data) {
  // A refused folder leaves the path empty, which saveToPath rejects, so the helper answers
  // nothing without touching the disk.
  const fs::path path = folder.empty() ? fs::path() : sys::childPath(folder, name);
  if (!ORVOFileManager::saveToPath(path, data)) return std::nullopt;
  return path.string();
}

}  // namespace

fs::path ORVOFileManager::documentsPath() {
  return sys::AppHome::documents();
}

bool ORVOFileManager::initWithFilePath() {
  for (const char* folder : kMediaFolders) sys::makePrivateFolder(documentsPath() / folder);
  return true;
}

std::string ORVOFileManager::newUUID() {
  static std::random_device device;
  std::uniform_int_distribution<int> byte(0, 255);
  unsigned char b[16];
  for (auto& x : b) x = static_cast<unsigned char>(byte(device));
  // Keeps the low nibble and sets the high one to 4: 0xA7 becomes 0x47.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  // Keeps the low six bits and sets the top two to 10: 0xFF becomes 0xBF.
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 1
  // 36 characters of the 8-4-4-4-12 form plus the terminating NUL.
  char text[37];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

std::string ORVOFileManager::generatePathWithConversationID(
    const std::string& conversationId, int messageType,
    const std::optional<std::string>& fileType) {
  const bool image = messageType == kImage;
  // Any message type other than kImage is filed as a voice, in the "voice" folder with "mp3" by
  // default.
  const std::string extension = fileType ? *fileType : (image ? "jpg" : "mp3");
  const fs::path folder =
      sys::childPath(documentsPath() / (image ? "image" : "voice"), conversationId);
  if (folder.empty()) return {};
  const fs::path path = sys::childPath(folder, newUUID() + "." + extension);
  return path.empty() ? std::string() : path.string();
}

bool ORVOFileManager::saveToPath(const fs::path& path, const std::optional<std::string>& data) {
  if (!data || path.empty()) return false;
  return sys::writeFileAtomically(path, *data);
}

std::optional<std::string> ORVOFileManager::saveImageWithConversationID(
    const std::string& conversationId, const std::optional<std::string>& data) {
  return save(sys::childPath(documentsPath() / "image", conversationId), newUUID() + ".jpg", data);
}

std::optional<std::string> ORVOFileManager::saveChatBackgroundImageWithConversationID(
    const std::string& conversationId, const std::optional<std::string>& data) {
  return save(sys::childPath(documentsPath() / "setting" / "image", conversationId), "back.png",
              data);
}

std::optional<std::string> ORVOFileManager::saveGlobalBackGround(
    const std::optional<std::string>& data) {
  return save(documentsPath() / "setting" / "image", "globalback.png", data);
}

std::string ORVOFileManager::copyFile(const fs::path& source, int kind, const std::string&,
                                      const std::string& conversationId) {
  // Guards the index into kMediaFolders; a kind of 0 or 4 would read outside it.
  if (kind < kImageFile || kind > kVideoFile) {
    sys::Log::write("保存文件地址错误");
    return {};
  }
  const fs::path folder = sys::childPath(documentsPath() / kMediaFolders[kind - 1], conversationId);
  fs::path destination =
      folder.empty() ? fs::path() : sys::childPath(folder, source.filename().string());
  if (destination.empty()) return {};
  if (!sys::makePrivateFolder(folder)) return destination.string();
  std::error_code ec;
  // An existing name gets a fresh UUID and an underscore in front, so "a.jpg" becomes
  // "<UUID>_a.jpg"; an error from exists counts as not existing.
  if (fs::exists(destination, ec)) {
    destination = folder / (newUUID() + "_" + source.filename().string());
  }
  fs::copy_file(source, destination, ec);
  if (ec) {
    sys::Log::write("Error message is " + ec.message());
    return {};
  }
  // The copy takes its source's mode: the member's media are his alone.
  fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write, ec);
  return destination.string();
}

bool ORVOFileManager::deleteFile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  const bool removed = fs::remove(path, ec);
  // remove answers false without an error when nothing was at the path, so that case gets its own
  // message.
  if (ec || !removed) {
    sys::Log::write("Error message is " +
                    (ec ? ec.message()
                        : std::string("The file “") + fs::path(path).filename().string() +
                              "” couldn’t be removed because it doesn’t exist."));
    return false;
  }
  return true;
}

void ORVOFileManager::deletAllFilesByConversationID(const std::string& conversationId) {
  std::error_code ec;
  for (const char* kind : kMediaFolders) {
    const fs::path folder = sys::childPath(documentsPath() / kind, conversationId);
    // A refused id is skipped, and each folder's errors are swallowed into ec.
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
}

void ORVOFileManager::deletAllFiles() {
  std::error_code ec;
  for (const char* kind : kMediaFolders) fs::remove_all(documentsPath() / kind, ec);
}

void ORVOFileManager::deletAllFilesAtDocument() {
  deletAllFiles();
  std::error_code ec;
  // The "voice" folder, where generatePathWithConversationID places voice paths, is not among the
  // three media folders, so it is removed here by name.
  fs::remove_all(documentsPath() / "voice", ec);
  fs::remove_all(documentsPath() / "setting" / "image", ec);
  // Voice recordings waiting to be sent ("<time>-MySound.ilbc").
  for (const auto& entry : fs::directory_iterator(documentsPath(), ec)) {
    const std::string name = entry.path().filename().string();
    const std::string suffix = "-MySound.ilbc";
    // The length test keeps a file named exactly "-MySound.ilbc"; only the top level of Documents
    // is scanned, not its subfolders.
    if (name.size() > suffix.size() && name.ends_with(suffix)) fs::remove(entry.path(), ec);
  }
}

}  // namespace haldren
