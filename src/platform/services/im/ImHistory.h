#pragma once
// The local message history of one device in SQLite: the conversations and
// messages of each member who logged in on the device (a member sees only
// their own). A message id names at most one message of a member: a stored
// message is never replaced by another under its id. Pages are read newest first through the index
// on (owner, conversation, sequence), so a page deep in a long conversation costs an index walk,
// never a scan of the table. Picture and voice bytes live in files beside the database, one per
// member, message and kind.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ChatUser.h"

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

  // `file` empty: a history in memory only (no app home). Throws
  // store::DatabaseError when the file cannot be opened, or holds a history
  // of a schema this client does not know (a newer client's): that one is
  // refused before it is opened for writing, and left byte for byte with
  // its write-ahead log and the log's index. Every read and write below
  // throws store::DatabaseError when the store refuses it (a full disk),
  // having kept nothing of it.
  explicit ImHistory(const std::filesystem::path& file);
  ~ImHistory();
  ImHistory(const ImHistory&) = delete;
  ImHistory& operator=(const ImHistory&) = delete;

  // Runs `work` as one transaction: its writes reach the file together (or,
  // when it throws, none of them), at the cost of one commit.
  void together(const std::function<void()>& work);

  std::vector<Conversation> conversations(const std::string& owner);
  std::optional<Conversation> conversation(const std::string& owner, const std::string& id);
  // Adds the conversation when absent; a non-empty title replaces the stored one.
  void ensureConversation(const std::string& owner, int kind, const std::string& targetId,
                          const std::string& title = {});
  void setUnread(const std::string& owner, const std::string& id, int unread);
  // One more unread message in the conversation.
  void addUnread(const std::string& owner, const std::string& id);
  void deleteConversation(const std::string& owner, const std::string& id);

  // The target of a conversation as the service last described it (a
  // partner's record, a group's with its members), so that what a start
  // shows does not wait for the service. Kept per member; the avatar's
  // bytes are not kept.
  void storeUser(const std::string& owner, const ChatUser& user);
  void storeGroup(const std::string& owner, const ChatGroup& group);
  std::optional<ChatUser> storedUser(const std::string& owner, const std::string& userName);
  std::optional<ChatGroup> storedGroup(const std::string& owner, const std::string& groupId);

  // Stores a new message with its media; false (and nothing stored) when
  // the member's history already holds a message under its id. A message
  // whose media cannot be written is not stored either (it throws).
  bool insert(const std::string& owner, const std::string& conversationId,
              const ChatMessage& message);
  // Whether the member's history holds a message under `messageId`.
  bool holds(const std::string& owner, const std::string& messageId);
  // The member's message under `messageId`, in whatever conversation.
  std::optional<ChatMessage> messageAnywhere(const std::string& owner,
                                             const std::string& messageId);
  // Stores the message's status, played flag and media again; false (and
  // nothing stored) when the conversation holds no message under its id.
  bool update(const std::string& owner, const std::string& conversationId,
              const ChatMessage& message);
  // Files the conversation's message under `from` as `message` with its
  // new id, in its row (its place in the conversation stays) with its
  // media; false (and nothing changed) when there is no such message or the
  // new id is taken.
  bool renameMessage(const std::string& owner, const std::string& conversationId,
                     const std::string& from, const ChatMessage& message);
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
  void storeTarget(const std::string& owner, const std::string& id,
                   const std::optional<std::string>& text);
  std::optional<sys::Value> storedTarget(const std::string& owner, const std::string& id);
  // Writes a target's record (made by `makeRecord` only when it is written)
  // unless `written` holds it unchanged; a failed write forgets it there.
  template <class Target, class MakeRecord>
  void storeTargetOnce(std::map<std::string, Target>& written, const std::string& owner,
                       const std::string& id, const Target& target, MakeRecord makeRecord);
  // A stored message of `owner`: its id (the row's key) and its record.
  ChatMessage read(const std::string& owner, const std::string& messageId,
                   const std::string& record) const;
  // False (and logged) when a file could not be written.
  bool saveMedia(const std::string& owner, const ChatMessage& message);
  void loadMedia(const std::string& owner, ChatMessage& message) const;
  void removeMedia(const std::string& owner, const std::string& messageId);
  std::filesystem::path mediaPath(const std::string& owner, const std::string& messageId,
                                  const char* kind) const;
  // Where media lay before they were kept per member (read only).
  std::filesystem::path sharedMediaPath(const std::string& messageId, const char* kind) const;
  static std::string memoryKey(const std::string& owner, const std::string& messageId);

  class Checkpointer;
  std::unique_ptr<store::Database> db_;
  std::unique_ptr<Checkpointer> checkpointer_;
  std::filesystem::path mediaFolder_;
  bool inMemory_;
  // Media of a history without files, by owner and message id.
  std::map<std::string, ChatMessage> memoryMedia_;
  // The targets as last written, by owner and conversation id: a message
  // that carries its target unchanged (every message of a group does)
  // writes nothing for it. Forgotten with the row, and all of them when a
  // transaction fails.
  std::map<std::string, ChatUser> writtenUsers_;
  std::map<std::string, ChatGroup> writtenGroups_;
};

}  // namespace services
