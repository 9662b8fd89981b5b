#pragma once
// The local message history of one device in SQLite: the conversations and
// messages of each member who logged in on the device (a member sees only
// their own). Pages are read newest first through the index on
// (owner, conversation, sequence), so a page deep in a long conversation
// costs an index walk, never a scan of the table. Picture and voice bytes
// live in files beside the database, one per message and kind.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/ChatRecords.h"

namespace store {
class Database;
}

namespace services {

class ImHistory {
 public:
  struct Conversation {
    int kind = kConversationSingle;
    std::string targetId;
    std::string title;
    int unreadCount = 0;
  };

  // `file` empty: a history in memory only (no app home).
  explicit ImHistory(const std::filesystem::path& file);
  ~ImHistory();
  ImHistory(const ImHistory&) = delete;
  ImHistory& operator=(const ImHistory&) = delete;

  std::vector<Conversation> conversations(const std::string& owner);
  std::optional<Conversation> conversation(const std::string& owner, const std::string& id);
  // Adds the conversation when absent; a non-empty title replaces the stored one.
  void ensureConversation(const std::string& owner, int kind, const std::string& targetId,
                          const std::string& title = {});
  void setUnread(const std::string& owner, const std::string& id, int unread);
  void deleteConversation(const std::string& owner, const std::string& id);

  void insert(const std::string& owner, const std::string& conversationId,
              const ChatMessage& message);
  // Stores the message's status, played flag and media again.
  void update(const std::string& owner, const std::string& conversationId,
              const ChatMessage& message);
  // Newest first, skipping the `offset` newest.
  std::vector<ChatMessage> page(const std::string& owner, const std::string& conversationId,
                                int offset, int limit);
  std::optional<ChatMessage> latest(const std::string& owner, const std::string& conversationId);
  std::optional<ChatMessage> message(const std::string& owner, const std::string& conversationId,
                                     const std::string& messageId);
  bool remove(const std::string& owner, const std::string& conversationId,
              const std::string& messageId);
  void removeAll(const std::string& owner, const std::string& conversationId);
  std::int64_t count(const std::string& owner, const std::string& conversationId);

 private:
  std::string record(const ChatMessage& message) const;
  // A stored message: its id (the row's key) and its record.
  ChatMessage read(const std::string& messageId, const std::string& record) const;
  void saveMedia(const ChatMessage& message);
  void loadMedia(ChatMessage& message) const;
  void removeMedia(const std::string& messageId);
  std::filesystem::path mediaPath(const std::string& messageId, const char* kind) const;

  std::unique_ptr<store::Database> db_;
  std::filesystem::path mediaFolder_;
  bool inMemory_;
  std::map<std::string, ChatMessage> memoryMedia_;  // media of a history without files
};

}  // namespace services
