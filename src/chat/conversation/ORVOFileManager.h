#pragma once
// The chat's media files under the app's Documents folder: one folder per
// kind ("image", "audio", "video"), each with one folder per conversation
// id, and the chat backgrounds under "setting/image".
//
// A conversation id, a file type or a file name given by a caller becomes
// one path component and must be one: an empty text, "." and "..", or a
// separator in it is refused (the operation answers its failure value), so
// no path built here leaves the chat's folders. The bulk deletions remove
// only the chat's own folders, never anything else in Documents.
#include <filesystem>
#include <optional>
#include <string>

namespace haldren {

class ORVOFileManager {
 public:
  enum MessageType { kImage = 1, kVoice = 2 };
  enum FileKind { kImageFile = 1, kAudioFile = 2, kVideoFile = 3 };

  // The Documents folder the paths build on (the app home's).
  static std::filesystem::path documentsPath();
  // Creates the "image", "audio" and "video" folders; errors ignored. True.
  static bool initWithFilePath();
  // "Documents/image|voice/ID/UUID.EXT" for an image (1) or a voice (2);
  // EXT is the file type, or "jpg" / "mp3" without one. No file is made.
  // Empty for an unsafe id or type.
  static std::string generatePathWithConversationID(const std::string& conversationId,
                                                    int messageType,
                                                    const std::optional<std::string>& fileType);
  // Writes `data` to `path`, creating its folder. False for absent data.
  static bool saveToPath(const std::filesystem::path& path, const std::optional<std::string>& data);
  // "image/ID/UUID.jpg"; absent on failure or absent data.
  static std::optional<std::string> saveImageWithConversationID(
      const std::string& conversationId, const std::optional<std::string>& data);
  // "setting/image/ID/back.png"; absent on failure.
  static std::optional<std::string> saveChatBackgroundImageWithConversationID(
      const std::string& conversationId, const std::optional<std::string>& data);
  // "setting/image/globalback.png"; absent on failure.
  static std::optional<std::string> saveGlobalBackGround(const std::optional<std::string>& data);
  // Copies `source` into the conversation's folder of `kind`; a name taken
  // already gets a UUID before it. The new path, or the empty text on
  // failure (also for a kind other than 1 to 3).
  static std::string copyFile(const std::filesystem::path& source, int kind,
                              const std::string& unused, const std::string& conversationId);
  // Removes the file; false for an empty path or on failure (logged).
  static bool deleteFile(const std::string& path);
  // The conversation's folders of every kind; errors ignored.
  static void deletAllFilesByConversationID(const std::string& conversationId);
  // The three media folders; errors ignored.
  static void deletAllFiles();
  // Every folder the chat keeps in Documents (media, voices and
  // backgrounds); nothing else. Errors ignored.
  static void deletAllFilesAtDocument();

  // A new random UUID text ("8-4-4-4-12" upper-case hex).
  static std::string newUUID();
};

}  // namespace haldren
