#pragma once
// The instant-messaging client of one device: set-up, listeners, the own
// account (log in, register, log out, own profile), users, conversations with
// their messages, and groups.
//
// Conversations are records (ChatConversation) read from the client when
// needed; operations on a conversation name it by its key (kind and target).
// Each device keeps its own message history; a page of a conversation is
// fetched newest first from an offset with a limit.
//
// Every completion runs on the main loop (posted with sys::RunLoop::main()),
// never inside the call that started it. An error carries an integer code
// (see ImError.h); no error means the operation took effect.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ChatUser.h"
#include "platform/imwire/ImError.h"
#include "platform/imwire/ImProfileChange.h"

namespace services {

// Receiver of the client's events, on the main loop. A listener overrides the
// ones it handles.
class ImListener {
 public:
  virtual ~ImListener() = default;
  // A message arrived (the error is set when receiving it failed).
  virtual void onReceiveMessage(const ChatMessagePtr& /*message*/,
                                const std::optional<ImError>& /*error*/) {}
  // The media of a received message could not be fetched.
  virtual void onMediaDownloadFailed(const ChatMessagePtr& /*message*/) {}
  // A sent message is through, or failed (error set; its status says failed).
  virtual void onSendMessageResponse(const ChatMessagePtr& /*message*/,
                                     const std::optional<ImError>& /*error*/) {}
  // Progress of a sent image, 0 to 1 (on the main loop; the message's own
  // upload-progress handler hears it first, from the upload thread).
  virtual void onSendProgress(const ChatMessagePtr& /*message*/, double /*progress*/) {}
  virtual void onGroupChanged(const ChatGroup& /*group*/) {}
  // A conversation was added, removed or changed its unread count or latest
  // message (delivered to the listeners of all conversations).
  virtual void onConversationChanged() {}
};

// A conversation as the client holds it.
struct ChatConversation {
  int kind = kConversationSingle;  // 1 single, 2 group
  std::string targetId;            // the partner's user name, or the group id
  std::optional<ChatUser> targetUser;
  std::optional<ChatGroup> targetGroup;
  std::string title;  // may be percent-encoded, as the service keeps it
  int unreadCount = 0;
  ChatMessagePtr latestMessage;  // null without messages

  bool isGroup() const { return kind != kConversationSingle; }
  // The target and the kind (conversationIdOf); keys per-conversation state.
  std::string conversationId() const { return conversationIdOf(kind, targetId); }
  // Whether `message` is one of this conversation's: the same kind of
  // conversation (any kind but 1 is a group) and the same target.
  bool isMessageBelong(const ChatMessage& message) const;
  bool isMessageBelong(const ChatMessagePtr& message) const {
    return message && isMessageBelong(*message);
  }
};

using ImCompletion = std::function<void(const std::optional<ImError>& error)>;
using ImConversationCompletion = std::function<void(const std::optional<ChatConversation>&,
                                                    const std::optional<ImError>& error)>;
using ImMessagesCompletion = std::function<void(const std::vector<ChatMessagePtr>& newestFirst,
                                                const std::optional<ImError>& error)>;
using ImGroupCompletion =
    std::function<void(const std::optional<ChatGroup>& group, const std::optional<ImError>& error)>;
// Picture or voice bytes fetched asynchronously, with the id of what they
// belong to (a message id, a user name or a conversation id).
using ImDataCompletion = std::function<void(const std::string& data, const std::string& ownerId,
                                            const std::optional<ImError>& error)>;
// Progress of a transfer, 0 to 1, with the id of the message it belongs to.
using ImProgress = std::function<void(double progress, const std::string& messageId)>;
// `user` is the own user record as the service holds it after the call; it is
// absent when the call failed.
using ImUserCompletion =
    std::function<void(const std::optional<ChatUser>& user, const std::optional<ImError>& error)>;
// Why the device's member is logged in again: the service refused the login
// the device kept from before, at a start, or the session of this run.
enum class ImReloginCause { KeptLoginRefused, SessionRefused };
// Logs the device's member in again after the service refused `refusedUser`'s
// login; `done` gets why that failed too, if it did.
using ImRelogin =
    std::function<void(const std::string& refusedUser, ImReloginCause cause, ImCompletion done)>;

class ImClient {
 public:
  virtual ~ImClient() = default;

  // Set-up with the app's launch options, its key at the service, the
  // distribution channel, the production flag and the push category (empty:
  // none).
  virtual void setup(const sys::Value& launchOptions, const std::string& appKey,
                     const std::string& channel, bool production, const std::string& category) = 0;

  // Listeners for the events of all conversations. A shared listener is held
  // weakly and ends with its owner; a plain one must remove itself before it
  // is destroyed. Adding the same listener twice keeps one registration.
  virtual void addDelegate(const std::shared_ptr<ImListener>& listener) = 0;
  virtual void addDelegate(ImListener* listener) = 0;
  virtual void removeDelegate(const ImListener* listener) = 0;

  // Logs in as `userName`, in place of any earlier login once it succeeds:
  // after an error the earlier login stands. Error kImErrorUnknownUser (801003) when the name is
  // not registered, kImErrorWrongPassword for a wrong password.
  virtual void login(const std::string& userName, const std::string& password,
                     ImUserCompletion completion) = 0;
  // The member's platform session (its token; empty after a platform
  // logout), carried by the logins and registrations that follow: the
  // service opens a platform member's account only with his own session.
  virtual void setPlatformSession(const std::string& token) = 0;
  // Creates the account; it does not log in. kImErrorUserExists when taken.
  virtual void registerUser(const std::string& userName, const std::string& password,
                            ImUserCompletion completion) = 0;
  virtual void logout(ImCompletion completion) = 0;
  // Changes one field of the own record; kImErrorNotLoggedIn without a login.
  virtual void updateMyInfo(const ImProfileChange& change, ImUserCompletion completion) = 0;

  // The own record as last known, absent while logged out (read at once).
  virtual std::optional<ChatUser> myInfo() const = 0;
  virtual bool isLoggedIn() const = 0;
  // Why nobody is logged in although the device holds a login to take up:
  // one kept from before that waits for its service, one another service
  // issued, one the service refused that waits to be made again or was
  // refused again, or a history the device cannot open. None while logged
  // in, and while plainly logged out.
  virtual std::optional<ImError> loginHeldBack() const { return std::nullopt; }
  // Whether a login kept from before waits for its service to answer, or,
  // refused, is being made again.
  virtual bool keptLoginWaits() const { return false; }
  // How a login the service refused is made again: one kept from before,
  // once the device holds its member's platform session (setPlatformSession),
  // and calls that need the login wait for its answer. Refused too,
  // loginHeldBack() says so until a login, a logout or the end of the
  // platform session, and the next start tries again. The session of this
  // run, once for each time the service refuses it while the device holds
  // the platform session; a message the service refused for that goes in
  // the session made again. Without one a refused login just ends.
  virtual void setRelogin(ImRelogin /*relogin*/) {}
  // Tries the login kept from before that waits for its service now, rather
  // than at its next retry. `completion` follows, on a later turn, with why
  // the try failed; nothing once the login is taken up, or when no login
  // waited.
  virtual void takeUpKeptLogin(ImCompletion completion);

  // Users. The record of `userName` from the service.
  virtual void fetchUser(const std::string& userName, ImUserCompletion completion) = 0;
  // The user's avatar picture (empty data without one).
  virtual void fetchUserAvatar(const std::string& userName, ImDataCompletion completion) = 0;
  // The record of `userName` as last known here, read at once (none when
  // never met): as the service last gave it, a group's member or a
  // message's sender among them, else as the history keeps it. It names
  // his avatar (avatarDigest); its bytes are fetched (fetchUserAvatar).
  virtual std::optional<ChatUser> knownUser(const std::string& userName) const = 0;

  // Listeners of one conversation's events (received, download failed, send
  // finished, group changed). Held like the listeners of all conversations.
  virtual void addDelegate(const std::shared_ptr<ImListener>& listener,
                           const std::string& conversationId) = 0;
  virtual void addDelegate(ImListener* listener, const std::string& conversationId) = 0;
  virtual void removeDelegate(const ImListener* listener, const std::string& conversationId) = 0;
  // Moves a listener's registration from one conversation to another.
  virtual void moveDelegate(const ImListener* listener, const std::string& fromConversationId,
                            const std::string& toConversationId) = 0;

  // Conversations of the logged-in member (read at once; empty while logged
  // out), in no particular order.
  virtual std::vector<ChatConversation> conversations() const = 0;
  virtual std::optional<ChatConversation> conversation(const std::string& conversationId) const = 0;
  // Gets or creates the single conversation with `userName`, or the group
  // conversation of `groupId`.
  virtual void getConversation(int kind, const std::string& targetId,
                               ImConversationCompletion completion) = 0;
  // Removes the conversation and its local history.
  virtual bool deleteConversation(const std::string& conversationId) = 0;
  virtual void clearUnreadCount(const std::string& conversationId) = 0;
  // Asks the service for the target's current record; answers the refreshed
  // conversation.
  virtual void refreshTarget(const std::string& conversationId,
                             ImConversationCompletion completion) = 0;
  virtual void fetchConversationAvatar(const std::string& conversationId,
                                       ImDataCompletion completion) = 0;

  // Messages, newest first: `limit` messages after skipping the `offset`
  // newest.
  virtual void fetchMessages(const std::string& conversationId, int offset, int limit,
                             ImMessagesCompletion completion) = 0;
  virtual ChatMessagePtr messageById(const std::string& conversationId,
                                     const std::string& messageId) const = 0;
  // Sends `message` in the conversation: it gets its id, time, sender and
  // target, the status "sending", and goes into the history at once; the
  // send-finished event follows.
  virtual void sendMessage(const std::string& conversationId, const ChatMessagePtr& message) = 0;
  // Files `message` in the conversation of the member logged in, to be sent
  // later (a picture waiting its turn): it gets what sendMessage gives it,
  // status "sending" included, and sendMessage later sends it under its id.
  // Without a login it only gets the status. A message created and not sent
  // when its member logs out, or another member logs in, fails: its status
  // says failed, in the history too, and the send-finished event says why.
  virtual void createMessage(const std::string& conversationId, const ChatMessagePtr& message) = 0;
  virtual bool deleteMessage(const std::string& conversationId, const std::string& messageId) = 0;
  virtual void deleteAllMessages(const std::string& conversationId) = 0;
  // Marks a received voice played (kept in the history).
  virtual void markPlayed(const std::string& conversationId, const std::string& messageId) = 0;
  // The media of a message: the thumbnail, the large picture or the voice.
  // The large picture reports its progress in steps, each on a turn of the
  // main loop of its own, before its completion. A failed fetch answers
  // kImErrorDownloadFailed.
  virtual void fetchThumbnail(const ChatMessagePtr& message, ImDataCompletion completion) = 0;
  virtual void fetchLargeImage(const ChatMessagePtr& message, ImProgress progress,
                               ImDataCompletion completion) = 0;
  virtual void fetchVoice(const ChatMessagePtr& message, ImDataCompletion completion) = 0;

  // Groups. Creating fails with kImErrorGroupLimit past the service's limit of
  // groups per owner; creating or adding members with kImErrorGroupFull past
  // the most members a group may hold.
  virtual void createGroup(const std::string& name, const std::string& description,
                           const std::vector<std::string>& members,
                           ImGroupCompletion completion) = 0;
  virtual void updateGroup(const std::string& groupId, const std::string& name,
                           const std::string& description, ImGroupCompletion completion) = 0;
  virtual void addGroupMembers(const std::string& groupId, const std::vector<std::string>& members,
                               ImGroupCompletion completion) = 0;
  virtual void removeGroupMembers(const std::string& groupId,
                                  const std::vector<std::string>& members,
                                  ImGroupCompletion completion) = 0;
  virtual void leaveGroup(const std::string& groupId, ImCompletion completion) = 0;
  virtual void fetchGroup(const std::string& groupId, ImGroupCompletion completion) = 0;
};

}  // namespace services
