#pragma once
// Records of the instant-messaging service: messages, groups and the kinds
// and states they carry. A message is shared (ChatMessagePtr): the client
// changes its status and played flag in place, so every row that holds it sees
// the change, as on the phone.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/imwire/ChatUser.h"

namespace services {

// Content kinds (the numbers are the service's).
enum class ChatContentKind : int {
  Unknown = 0,
  Text = 1,
  Image = 2,
  Voice = 3,
  Custom = 4,
  Event = 5
};

// Message states: 0 and 1 sending, 2 and 4 failed, 7 failed (for a received
// image: its download failed), any other value done.
inline constexpr int kChatStatusSending = 1;
inline constexpr int kChatStatusFailed = 2;
inline constexpr int kChatStatusDownloadFailed = 7;
inline constexpr int kChatStatusDone = 3;
inline bool isSendingStatus(int status) {
  return status == 0 || status == 1;
}
inline bool isFailedStatus(int status) {
  return status == 2 || status == 4 || status == 7;
}

// Conversation kinds: 1 single, 2 group.
inline constexpr int kConversationSingle = 1;
inline constexpr int kConversationGroup = 2;

// The kind a conversation of `kind` is filed as: any kind but single counts
// as a group.
inline int conversationKindOf(int kind) {
  return kind == kConversationSingle ? kConversationSingle : kConversationGroup;
}

// A conversation's id: its target (the partner's user name, or the group
// id), "_" and its kind as filed ("HDQ1_1", "g7_2"). Stored rows, listeners,
// drafts and send queues are all keyed by it, so it is built here alone.
inline std::string conversationIdOf(int kind, const std::string& targetId) {
  return targetId + "_" + std::to_string(conversationKindOf(kind));
}

// Event types of event messages (the numbers are the service's): a member
// left the group, members were added (also when a group is made with them),
// members were removed by the owner (the removed members get it too), the
// group's name or description changed.
inline constexpr int kChatEventMemberLeft = 9;
inline constexpr int kChatEventMemberAdded = 10;
inline constexpr int kChatEventMemberRemoved = 11;
inline constexpr int kChatEventGroupUpdated = 12;

// The upload-progress handler of an image message: called by the client with
// a fraction (0 to 1) and the message id, on any thread.
using ImUploadProgress = std::function<void(float fraction, const std::string& messageId)>;

// The slot that holds a message's upload-progress handler. The handler is set
// on the main loop and called from the client's upload thread, so the slot is
// locked. A copy of a message (the history's, the receiver's) starts with an
// empty slot of its own: a handler belongs to the one shared message object
// that a row set it on.
class UploadProgressSlot {
 public:
  UploadProgressSlot() : state_(std::make_shared<State>()) {}
  UploadProgressSlot(const UploadProgressSlot&) : UploadProgressSlot() {}
  UploadProgressSlot& operator=(const UploadProgressSlot&) { return *this; }
  ~UploadProgressSlot() = default;

  // Replaces the handler (null: none).
  void set(ImUploadProgress handler);
  bool isSet() const;
  // Calls the handler, if any, outside the lock. Thread-safe.
  void report(float fraction, const std::string& messageId) const;
  // A reporter that stays valid after the message is gone (for a thread that
  // outlives the caller's reference to the message).
  std::function<void(float, const std::string&)> reporter() const;

 private:
  struct State {
    mutable std::mutex mutex;
    ImUploadProgress handler;
  };
  static void reportTo(const State& state, float fraction, const std::string& messageId);
  std::shared_ptr<State> state_;
};

struct ChatGroup {
  std::string groupId;
  std::string name;
  std::string description;
  std::string owner;  // IM user name
  std::vector<ChatUser> members;
  bool isMember = false;  // whether the logged-in member belongs to it

  bool operator==(const ChatGroup&) const = default;
};

struct ChatMessage {
  std::string messageId;
  ChatContentKind contentKind = ChatContentKind::Unknown;
  int status = kChatStatusSending;
  std::int64_t timestamp = 0;  // seconds since 1970
  bool received = false;       // received by the logged-in member, or own
  std::optional<ChatUser> sender;
  // The conversation: kind and target (the partner's user name of a single
  // conversation, the group id of a group one).
  int conversationKind = kConversationSingle;
  std::string targetId;
  std::optional<ChatGroup> targetGroup;  // for a group message
  int played = 0;                        // 1 played

  // Content.
  std::string text;                     // text
  std::string imageData;                // image: the large picture
  std::string thumbnailData;            // image: the thumbnail
  int imageWidth = 0, imageHeight = 0;  // image: pixel size of the large picture
  std::string voiceData;                // voice
  int voiceDuration = 0;                // voice: whole seconds
  int eventType = 0;                    // event
  std::string eventDescription;         // event: composed by the service
  std::string customData;               // custom
  UploadProgressSlot uploadProgress;    // image: set by the row that shows it

  // Text, image, voice and event messages as a sender makes them; the
  // conversation fills the target and the id when it sends.
  static std::shared_ptr<ChatMessage> textMessage(std::string text);
  static std::shared_ptr<ChatMessage> imageMessage(std::string imageData);
  static std::shared_ptr<ChatMessage> voiceMessage(std::string voiceData, int seconds);
};

// The thumbnail the service keeps beside a picture it carries: the picture
// fitted into kThumbnailSide pixels on its longer side (never enlarged), as a
// JPEG.
inline constexpr int kThumbnailSide = 200;
// Fills what a picture message carries beside its picture, where missing: the
// thumbnail and the picture's pixel size, from one bounded decoding.
enum class PictureFacts {
  Filled,       // or there already
  NotFilled,    // the data is no picture that decodes within the bounds
  NotFilledYet  // the decodings under way held the memory for too long
};
PictureFacts fillPictureFacts(ChatMessage& message);

using ChatMessagePtr = std::shared_ptr<ChatMessage>;

// The summary text of a message the conversation list shows.
std::string chatMessageSummary(const ChatMessage& message);

}  // namespace services
