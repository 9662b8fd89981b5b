// The chat half of the local IM client: users, conversations, messages and
// groups, over the in-process service and the device's own history.
#include <algorithm>
#include <utility>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Log.h"
#include "platform/services/Audio.h"
#include "platform/services/LocalImClient.h"

namespace services {

namespace {

// The error given by every call that needs a logged-in member.
ImError notLoggedIn() {
  return ImError{kImErrorNotLoggedIn, "not logged in"};
}

// Conversation ids are the target id plus a kind suffix, and any kind other than single counts as
// a group: target "alice" as single gives "alice_1", target "g7" as group gives "g7_2".
std::string keyOf(int kind, const std::string& targetId) {
  return targetId + "_" + std::to_string(kind == kConversationSingle ? 1 : 2);
}

std::string keyOf(const ChatMessage& message) {
  return keyOf(message.conversationKind, message.targetId);
}

// Wall-clock time from CalendarClock, truncated to an integer for message timestamps.
std::int64_t calendarNow() {
  return static_cast<std::int64_t>(sys::CalendarClock::now());
}

// Arguments are copied into the task, so values built on the stack are still there when the
// completion runs on a later main-loop turn; a null completion posts nothing.
template <class Completion, class... Args>
void post(const Completion& completion, Args... args) {
  if (!completion) return;
  sys::RunLoop::main().post([completion, args...] { completion(args...); });
}

}  // namespace

// The history is opened on first use. An explicit file wins; otherwise it lives under the app
// home, and when neither is set ImHistory gets an empty path.
ImHistory& LocalImClient::history() {
  if (!history_) {
    std::filesystem::path file = historyFile_;
    if (file.empty() && !sys::AppHome::path().empty()) {
      file = sys::AppHome::path() / "IM" / "history.db";
    }
    history_ = std::make_unique<ImHistory>(file);
  }
  return *history_;
}

// Keeps one shared object per message id while any caller still holds it, so a status change made
// through one pointer (a send finishing, a voice played) is seen by every view of that message. A
// new object is made from the stored copy only when no live one exists.
ChatMessagePtr LocalImClient::live(const ChatMessage& stored) const {
  auto it = live_.find(stored.messageId);
  if (it != live_.end()) {
    if (auto message = it->second.lock()) return message;
  }
  auto message = std::make_shared<ChatMessage>(stored);
  live_[stored.messageId] = message;
  // Entries of released messages go now and then, so the map stays small.
  if (live_.size() > 4096) {
    std::erase_if(live_, [](const auto& entry) { return entry.second.expired(); });
  }
  return message;
}

// Builds the public conversation from a history row plus the server's cached user or group. A
// single chat with an unknown user gets a placeholder user named by the id, and a stored title
// wins over that user's display name; for groups the known group's name wins over the stored
// title. The result is never empty in this code.
std::optional<ChatConversation> LocalImClient::makeConversation(
    const ImHistory::Conversation& row) const {
  ChatConversation conversation;
  conversation.kind = row.kind;
  conversation.targetId = row.targetId;
  conversation.unreadCount = row.unreadCount;
  if (row.kind == kConversationSingle) {
    conversation.targetUser = server_->knownUser(row.targetId);
    if (!conversation.targetUser)
      conversation.targetUser = ChatUser{row.targetId, {}, 0, {}, {}, {}, {}};
    conversation.title = row.title.empty() ? conversation.targetUser->displayName() : row.title;
  } else {
    conversation.targetGroup = server_->knownGroup(row.targetId);
    conversation.title = conversation.targetGroup ? conversation.targetGroup->displayName()
                                                  : (row.title.empty() ? row.targetId : row.title);
  }
  // history() creates the store on first use and so is non-const; the const queries cast constness
  // away to reach it.
  auto* self = const_cast<LocalImClient*>(this);
  if (auto latest = self->history().latest(loggedInAs_, keyOf(row.kind, row.targetId))) {
    conversation.latestMessage = live(*latest);
  }
  return conversation;
}

// Logged-out clients see no conversations; each row goes through makeConversation, so titles and
// latest messages reflect the current caches.
std::vector<ChatConversation> LocalImClient::conversations() const {
  std::vector<ChatConversation> out;
  if (loggedInAs_.empty()) return out;
  auto* self = const_cast<LocalImClient*>(this);
  for (const auto& row : self->history().conversations(loggedInAs_)) {
    if (auto conversation = makeConversation(row)) out.push_back(std::move(*conversation));
  }
  return out;
}

std::optional<ChatConversation> LocalImClient::conversation(
    const std::string& conversationId) const {
  if (loggedInAs_.empty()) return std::nullopt;
  auto* self = const_cast<LocalImClient*>(this);
  auto row = self->history().conversation(loggedInAs_, conversationId);
  if (!row) return std::nullopt;
  return makeConversation(*row);
}

void LocalImClient::fetchUser(const std::string& userName, ImUserCompletion completion) {
  calls_.push_back({ImCall::FetchUser, userName, {}, std::nullopt});
  // The server is asked even when the user is cached; a scripted failure answers without asking
  // it.
  perform(ImCall::FetchUser, [this, userName, completion](const std::optional<ImError>& failure) {
    if (failure) return post(completion, std::optional<ChatUser>(), failure);
    server_->fetchUser(userName, [completion](const std::optional<ChatUser>& user,
                                              const std::optional<ImError>& error) {
      post(completion, user, error);
    });
  });
}

void LocalImClient::fetchUserAvatar(const std::string& userName, ImDataCompletion completion) {
  // Scripted as FetchMedia like the other downloads but not recorded in calls_; an unknown user
  // answers empty data along with the server's error.
  perform(ImCall::FetchMedia, [this, userName, completion](const std::optional<ImError>& failure) {
    if (failure) return post(completion, std::string(), userName, failure);
    server_->fetchUser(userName, [completion, userName](const std::optional<ChatUser>& user,
                                                        const std::optional<ImError>& error) {
      post(completion, user ? user->avatarData : std::string(), userName, error);
    });
  });
}

// Per-conversation listeners are kept apart from the global ones; a second entry for the same
// address in one conversation is ignored, even if the earlier owner expired.
void LocalImClient::addDelegate(const std::shared_ptr<ImListener>& listener,
                                const std::string& conversationId) {
  if (!listener) return;
  auto& list = conversationListeners_[conversationId];
  for (const auto& entry : list) {
    if (entry.key == listener.get()) return;
  }
  list.push_back({listener.get(), listener, true});
}

void LocalImClient::addDelegate(ImListener* listener, const std::string& conversationId) {
  if (!listener) return;
  auto& list = conversationListeners_[conversationId];
  for (const auto& entry : list) {
    if (entry.key == listener) return;
  }
  list.push_back({listener, {}, false});
}

void LocalImClient::removeDelegate(const ImListener* listener, const std::string& conversationId) {
  auto it = conversationListeners_.find(conversationId);
  if (it == conversationListeners_.end()) return;
  std::erase_if(it->second, [listener](const Listener& entry) { return entry.key == listener; });
  // Empty lists are erased so the map only holds conversations that have listeners.
  if (it->second.empty()) conversationListeners_.erase(it);
}

// Moves the entry with its ownership kind; if the listener is already in the target conversation
// the moved entry is dropped, so it ends up there once.
void LocalImClient::moveDelegate(const ImListener* listener, const std::string& fromConversationId,
                                 const std::string& toConversationId) {
  auto it = conversationListeners_.find(fromConversationId);
  if (it == conversationListeners_.end()) return;
  auto found = std::find_if(it->second.begin(), it->second.end(),
                            [listener](const Listener& entry) { return entry.key == listener; });
  if (found == it->second.end()) return;
  Listener moved = *found;
  it->second.erase(found);
  if (it->second.empty()) conversationListeners_.erase(it);
  auto& target = conversationListeners_[toConversationId];
  if (std::none_of(target.begin(), target.end(),
                   [listener](const Listener& entry) { return entry.key == listener; })) {
    target.push_back(moved);
  }
}

std::size_t LocalImClient::conversationDelegateCount(const std::string& conversationId) const {
  auto it = conversationListeners_.find(conversationId);
  if (it == conversationListeners_.end()) return 0;
  return static_cast<std::size_t>(
      std::count_if(it->second.begin(), it->second.end(),
                    [](const Listener& entry) { return !entry.weak || !entry.life.expired(); }));
}

// Expired weak entries are skipped, not removed; raw entries are returned as registered.
std::vector<ImListener*> LocalImClient::listenersOf(const std::string& conversationId) const {
  std::vector<ImListener*> out;
  auto it = conversationListeners_.find(conversationId);
  if (it == conversationListeners_.end()) return out;
  for (const auto& entry : it->second) {
    if (!entry.weak || !entry.life.expired()) out.push_back(entry.key);
  }
  return out;
}

std::vector<ImListener*> LocalImClient::globalListeners() const {
  std::vector<ImListener*> out;
  for (const auto& entry : listeners_) {
    if (!entry.weak || !entry.life.expired()) out.push_back(entry.key);
  }
  return out;
}

// The notice is posted, so each change in one turn produces its own later call. hasDelegate is
// asked again per listener because an earlier listener's callback may have removed a later one.
void LocalImClient::notifyConversationChanged() {
  std::weak_ptr<bool> alive = alive_;
  sys::RunLoop::main().post([this, alive] {
    auto living = alive.lock();
    if (!living || !*living) return;
    for (ImListener* listener : globalListeners()) {
      if (hasDelegate(listener)) listener->onConversationChanged();
    }
  });
}

void LocalImClient::getConversation(int kind, const std::string& targetId,
                                    ImConversationCompletion completion) {
  calls_.push_back({ImCall::GetConversation, targetId, {}, std::nullopt});
  perform(ImCall::GetConversation, [this, kind, targetId,
                                    completion](const std::optional<ImError>& failure) {
    std::optional<ImError> error = failure;
    if (!error && loggedInAs_.empty()) error = notLoggedIn();
    if (error) return post(completion, std::optional<ChatConversation>(), error);
    // Any kind other than single is treated as a group, matching keyOf.
    const int normalized = kind == kConversationSingle ? kConversationSingle : kConversationGroup;
    // The owner is captured so an answer arriving after a logout or another login is refused as
    // not logged in instead of opening a conversation for the wrong member.
    const std::string owner = loggedInAs_;
    std::weak_ptr<bool> alive = alive_;
    // The target must exist at the service: the answer opens the conversation.
    auto open = [this, alive, owner, normalized, targetId,
                 completion](const std::optional<ImError>& answer) {
      auto living = alive.lock();
      if (!living || !*living) return;
      std::optional<ImError> error = answer;
      if (!error && owner != loggedInAs_) error = notLoggedIn();
      std::optional<ChatConversation> result;
      if (!error) {
        history().ensureConversation(owner, normalized, targetId);
        result = conversation(keyOf(normalized, targetId));
        notifyConversationChanged();
      }
      post(completion, result, error);
    };
    // The target is fetched only to learn whether the server knows it; the fetched record itself
    // is not used here.
    if (normalized == kConversationSingle) {
      server_->fetchUser(targetId, [open](const std::optional<ChatUser>&,
                                          const std::optional<ImError>& error) { open(error); });
    } else {
      server_->fetchGroup(targetId, [open](const std::optional<ChatGroup>&,
                                           const std::optional<ImError>& error) { open(error); });
    }
  });
}

// Answers synchronously and without scripts: false when logged out or when the history has no such
// conversation.
bool LocalImClient::deleteConversation(const std::string& conversationId) {
  if (loggedInAs_.empty() || !history().conversation(loggedInAs_, conversationId)) return false;
  history().deleteConversation(loggedInAs_, conversationId);
  notifyConversationChanged();
  return true;
}

void LocalImClient::clearUnreadCount(const std::string& conversationId) {
  if (loggedInAs_.empty()) return;
  // No check that the conversation exists; listeners are told of a change either way.
  history().setUnread(loggedInAs_, conversationId, 0);
  notifyConversationChanged();
}

void LocalImClient::refreshTarget(const std::string& conversationId,
                                  ImConversationCompletion completion) {
  perform(ImCall::RefreshTarget, [this, conversationId,
                                  completion](const std::optional<ImError>& failure) {
    std::optional<ImError> error = failure;
    if (!error && loggedInAs_.empty()) error = notLoggedIn();
    // The row is read when the work runs, so a held refresh checks the history at release time.
    auto row = error ? std::nullopt : history().conversation(loggedInAs_, conversationId);
    if (!error && !row) error = ImError{kImErrorNoSuchConversation, "no such conversation"};
    if (error) return post(completion, std::optional<ChatConversation>(), error);
    std::weak_ptr<bool> alive = alive_;
    // The target's record is asked for again; the conversation answers with it.
    auto answer = [this, alive, conversationId, completion] {
      auto living = alive.lock();
      if (!living || !*living) return;
      auto result = conversation(conversationId);
      post(completion, result,
           result ? std::nullopt
                  : std::optional<ImError>(
                        ImError{kImErrorNoSuchConversation, "no such conversation"}));
    };
    if (row->kind == kConversationSingle) {
      server_->fetchUser(row->targetId, [answer](const std::optional<ChatUser>&,
                                                 const std::optional<ImError>&) { answer(); });
    } else {
      server_->fetchGroup(row->targetId, [answer](const std::optional<ChatGroup>&,
                                                  const std::optional<ImError>&) { answer(); });
    }
  });
}

// Group conversations answer empty data without error, since only a target user carries an avatar.
void LocalImClient::fetchConversationAvatar(const std::string& conversationId,
                                            ImDataCompletion completion) {
  perform(ImCall::FetchMedia,
          [this, conversationId, completion](const std::optional<ImError>& failure) {
            std::optional<ImError> error = failure;
            std::string data;
            if (!error) {
              auto found = conversation(conversationId);
              if (!found) {
                error = ImError{kImErrorNoSuchConversation, "no such conversation"};
              } else if (found->targetUser) {
                data = found->targetUser->avatarData;
              }
            }
            post(completion, data, conversationId, error);
          });
}

void LocalImClient::fetchMessages(const std::string& conversationId, int offset, int limit,
                                  ImMessagesCompletion completion) {
  perform(ImCall::FetchMessages, [this, conversationId, offset, limit,
                                  completion](const std::optional<ImError>& failure) {
    std::optional<ImError> error = failure;
    if (!error && loggedInAs_.empty()) error = notLoggedIn();
    std::vector<ChatMessagePtr> messages;
    if (!error) {
      // Offset and limit go straight to the history page; each stored message is mapped to its
      // live object.
      for (const auto& stored : history().page(loggedInAs_, conversationId, offset, limit)) {
        messages.push_back(live(stored));
      }
    }
    post(completion, messages, error);
  });
}

ChatMessagePtr LocalImClient::messageById(const std::string& conversationId,
                                          const std::string& messageId) const {
  // Synchronous lookup giving the live object, or null when logged out or not stored.
  if (loggedInAs_.empty()) return nullptr;
  auto* self = const_cast<LocalImClient*>(this);
  auto stored = self->history().message(loggedInAs_, conversationId, messageId);
  return stored ? live(*stored) : nullptr;
}

void LocalImClient::sendMessage(const std::string& conversationId, const ChatMessagePtr& message) {
  if (!message) return;
  auto row =
      loggedInAs_.empty() ? std::nullopt : history().conversation(loggedInAs_, conversationId);
  // The message is stamped and marked sending before any script is consulted, so the caller's
  // object shows it at once even when the send is held or fails.
  message->messageId = server_->newMessageId();
  message->timestamp = calendarNow();
  message->received = false;
  message->status = kChatStatusSending;
  message->sender = myInfo();
  // A picture with no thumbnail gets one made from its image data.
  if (message->contentKind == ChatContentKind::Image && message->thumbnailData.empty()) {
    message->thumbnailData = imageThumbnail(message->imageData);
  }
  // Without a known conversation the message keeps the kind and target the caller set and is
  // neither stored nor announced; the send then fails as no such conversation.
  if (row) {
    message->conversationKind = row->kind;
    message->targetId = row->targetId;
  }
  // Put in live_ so later history reads give back this same object.
  live_[message->messageId] = message;
  const std::string owner = loggedInAs_;
  if (row) {
    history().insert(owner, conversationId, *message);
    notifyConversationChanged();
  }
  calls_.push_back({ImCall::SendMessage, message->targetId, {}, std::nullopt});
  perform(ImCall::SendMessage, [this, conversationId, message, owner,
                                known = row.has_value()](const std::optional<ImError>& failure) {
    std::optional<ImError> error = failure;
    // A send whose member logged out or was replaced before the work ran fails as not logged in.
    if (!error && (owner.empty() || owner != loggedInAs_)) error = notLoggedIn();
    if (!error && !known) error = ImError{kImErrorNoSuchConversation, "no such conversation"};
    std::weak_ptr<bool> alive = alive_;
    auto finish = [this, alive, conversationId, message, owner,
                   known](const std::optional<ImError>& error) {
      auto living = alive.lock();
      if (!living || !*living) return;
      // Status is set on the shared object and in history as soon as the server answers; listeners
      // hear of it on a later turn.
      message->status = error ? kChatStatusFailed : kChatStatusDone;
      if (known && !owner.empty()) history().update(owner, conversationId, *message);
      sys::RunLoop::main().post([this, alive, conversationId, message, error] {
        auto living = alive.lock();
        if (!living || !*living) return;
        // A picture that went out reports full progress before its response; a failed one gets
        // only the response.
        if (!error && message->contentKind == ChatContentKind::Image) {
          for (ImListener* listener : listenersOf(conversationId)) {
            listener->onSendProgress(message, 1.0);
          }
        }
        for (ImListener* listener : listenersOf(conversationId)) {
          listener->onSendMessageResponse(message, error);
        }
      });
    };
    if (error) return finish(error);
    server_->send(*message, finish);
  });
}

bool LocalImClient::deleteMessage(const std::string& conversationId, const std::string& messageId) {
  if (loggedInAs_.empty()) return false;
  // Answers synchronously; listeners are told only when something was removed.
  bool removed = history().remove(loggedInAs_, conversationId, messageId);
  if (removed) notifyConversationChanged();
  return removed;
}

void LocalImClient::deleteAllMessages(const std::string& conversationId) {
  if (loggedInAs_.empty()) return;
  history().removeAll(loggedInAs_, conversationId);
  notifyConversationChanged();
}

void LocalImClient::markPlayed(const std::string& conversationId, const std::string& messageId) {
  auto message = messageById(conversationId, messageId);
  if (!message) return;
  // Set on the live object, so open views see it, then written to history.
  message->played = 1;
  history().update(loggedInAs_, conversationId, *message);
}

// The thumbnail falls back to the full image. For a received message a failure also marks it
// download failed and tells the conversation's listeners; a sent message gets only the error.
void LocalImClient::fetchThumbnail(const ChatMessagePtr& message, ImDataCompletion completion) {
  perform(ImCall::FetchMedia, [this, message, completion](const std::optional<ImError>& failure) {
    std::optional<ImError> error = failure;
    std::string data;
    if (!message) error = ImError{kImErrorNoSuchMessage, "no message"};
    if (!error) {
      data = message->thumbnailData.empty() ? message->imageData : message->thumbnailData;
      if (data.empty()) error = ImError{kImErrorMediaUnavailable, "no picture"};
    }
    if (error && message && message->received) {
      message->status = kChatStatusDownloadFailed;
      std::weak_ptr<bool> alive = alive_;
      sys::RunLoop::main().post([this, alive, message] {
        auto living = alive.lock();
        if (!living || !*living) return;
        for (ImListener* listener : listenersOf(keyOf(*message))) {
          listener->onMediaDownloadFailed(message);
        }
      });
    }
    post(completion, data, message ? message->messageId : std::string(), error);
  });
}

void LocalImClient::fetchLargeImage(const ChatMessagePtr& message, ImProgress progress,
                                    ImDataCompletion completion) {
  perform(ImCall::FetchMedia,
          [message, progress, completion](const std::optional<ImError>& failure) {
            std::optional<ImError> error = failure;
            std::string data;
            if (!message) error = ImError{kImErrorNoSuchMessage, "no message"};
            if (!error) {
              data = message->imageData;
              if (data.empty()) error = ImError{kImErrorMediaUnavailable, "no picture"};
            }
            // Progress is reported in two fixed steps, 0.5 then 1.0, in one posted task that is
            // posted before the completion.
            if (!error && progress) {
              sys::RunLoop::main().post([progress] {
                progress(0.5);
                progress(1.0);
              });
            }
            post(completion, data, message ? message->messageId : std::string(), error);
          });
}

void LocalImClient::fetchVoice(const ChatMessagePtr& message, ImDataCompletion completion) {
  perform(ImCall::FetchMedia, [message, completion](const std::optional<ImError>& failure) {
    std::optional<ImError> error = failure;
    std::string data;
    if (!message) error = ImError{kImErrorNoSuchMessage, "no message"};
    if (!error) {
      // Voice data comes from the message itself; an empty one answers media unavailable.
      data = message->voiceData;
      if (data.empty()) error = ImError{kImErrorMediaUnavailable, "no voice"};
    }
    post(completion, data, message ? message->messageId : std::string(), error);
  });
}

void LocalImClient::deliver(const ChatMessage& incoming) {
  // The service calls inside the sender's call: receive on a later turn.
  std::weak_ptr<bool> alive = alive_;
  // The owner is taken at hand-over time; a logout or switch of member before the posted turn
  // drops the message.
  const std::string owner = loggedInAs_;
  sys::RunLoop::main().post([this, alive, incoming, owner] {
    auto living = alive.lock();
    if (!living || !*living || owner.empty() || owner != loggedInAs_) return;
    const std::string key = keyOf(incoming);
    // A message the service hands over again (its acknowledgement was lost)
    // is in the history already: it is received once.
    if (history().message(owner, key, incoming.messageId)) return;
    history().ensureConversation(
        owner,
        incoming.conversationKind == kConversationSingle ? kConversationSingle : kConversationGroup,
        incoming.targetId);
    history().insert(owner, key, incoming);
    auto row = history().conversation(owner, key);
    // Each new message raises the stored unread count by one, for example from 2 to 3.
    history().setUnread(owner, key, (row ? row->unreadCount : 0) + 1);
    ChatMessagePtr message = live(incoming);
    // Conversation listeners get the message before global listeners hear of the change.
    for (ImListener* listener : listenersOf(key)) listener->onReceiveMessage(message, std::nullopt);
    for (ImListener* listener : globalListeners()) {
      if (hasDelegate(listener)) listener->onConversationChanged();
    }
  });
}

void LocalImClient::groupChanged(const ChatGroup& group) {
  std::weak_ptr<bool> alive = alive_;
  sys::RunLoop::main().post([this, alive, group] {
    auto living = alive.lock();
    if (!living || !*living) return;
    // Group changes go first to that group's conversation listeners, then to each global listener
    // still registered.
    for (ImListener* listener : listenersOf(keyOf(kConversationGroup, group.groupId))) {
      listener->onGroupChanged(group);
    }
    for (ImListener* listener : globalListeners()) {
      if (hasDelegate(listener)) listener->onGroupChanged(group);
    }
  });
}

// Has another member send to the current one through the service, so the message takes the same
// route as a real delivery. Refused when logged out, with no service, with an empty sender or with
// the member as sender; the sender's account is made if needed.
bool LocalImClient::receiveAs(const std::string& from, std::shared_ptr<ChatMessage> message) {
  if (!service_ || loggedInAs_.empty() || from.empty() || from == loggedInAs_) return false;
  service_->ensureAccount(from);
  message->messageId = service_->newMessageId();
  message->timestamp = calendarNow();
  // The message is addressed to the current member as a single chat.
  message->conversationKind = kConversationSingle;
  message->targetId = loggedInAs_;
  return !service_->route(from, *message);
}

bool LocalImClient::receiveText(const std::string& from, const std::string& text) {
  return receiveAs(from, ChatMessage::textMessage(text));
}

bool LocalImClient::receiveImage(const std::string& from, const std::string& imageData) {
  return receiveAs(from, ChatMessage::imageMessage(imageData));
}

bool LocalImClient::receiveVoice(const std::string& from, int seconds) {
  // Voice messages carry a silent recording of the given length.
  return receiveAs(from, ChatMessage::voiceMessage(silentWav(seconds), seconds));
}

void LocalImClient::createGroup(const std::string& name, const std::string& description,
                                const std::vector<std::string>& members,
                                ImGroupCompletion completion) {
  calls_.push_back({ImCall::CreateGroup, name, {}, std::nullopt});
  perform(ImCall::CreateGroup,
          [this, name, description, members, completion](const std::optional<ImError>& failure) {
            std::optional<ImError> error = failure;
            if (!error && loggedInAs_.empty()) error = notLoggedIn();
            if (error) return post(completion, std::optional<ChatGroup>(), error);
            std::weak_ptr<bool> alive = alive_;
            const std::string owner = loggedInAs_;
            server_->createGroup(
                name, description, members,
                [this, alive, owner, name, completion](const std::optional<ChatGroup>& group,
                                                       const std::optional<ImError>& error) {
                  auto living = alive.lock();
                  // The conversation is made only if the same member is still logged in when the
                  // server answers, and it takes the group's name as its title.
                  if (living && *living && group && !error && owner == loggedInAs_) {
                    history().ensureConversation(owner, kConversationGroup, group->groupId, name);
                    notifyConversationChanged();
                  }
                  post(completion, group, error);
                });
          });
}

// Shared path for group calls: scripts and login are checked, then change starts the server call
// with a done callback that posts the completion.
void LocalImClient::groupCall(ImCall call, std::function<void(ImServer::GroupDone)> change,
                              ImGroupCompletion completion) {
  perform(call, [this, change = std::move(change),
                 completion = std::move(completion)](const std::optional<ImError>& failure) {
    std::optional<ImError> error = failure;
    if (!error && loggedInAs_.empty()) error = notLoggedIn();
    if (error) return post(completion, std::optional<ChatGroup>(), error);
    change([completion](const std::optional<ChatGroup>& group,
                        const std::optional<ImError>& error) { post(completion, group, error); });
  });
}

void LocalImClient::updateGroup(const std::string& groupId, const std::string& name,
                                const std::string& description, ImGroupCompletion completion) {
  groupCall(
      ImCall::UpdateGroup,
      [this, groupId, name, description](ImServer::GroupDone done) {
        server_->updateGroup(groupId, name, description, std::move(done));
      },
      std::move(completion));
}

void LocalImClient::addGroupMembers(const std::string& groupId,
                                    const std::vector<std::string>& members,
                                    ImGroupCompletion completion) {
  groupCall(
      ImCall::AddMembers,
      [this, groupId, members](ImServer::GroupDone done) {
        server_->addMembers(groupId, members, std::move(done));
      },
      std::move(completion));
}

void LocalImClient::removeGroupMembers(const std::string& groupId,
                                       const std::vector<std::string>& members,
                                       ImGroupCompletion completion) {
  groupCall(
      ImCall::RemoveMembers,
      [this, groupId, members](ImServer::GroupDone done) {
        server_->removeMembers(groupId, members, std::move(done));
      },
      std::move(completion));
}

void LocalImClient::fetchGroup(const std::string& groupId, ImGroupCompletion completion) {
  groupCall(
      ImCall::FetchGroup,
      [this, groupId](ImServer::GroupDone done) { server_->fetchGroup(groupId, std::move(done)); },
      std::move(completion));
}

void LocalImClient::leaveGroup(const std::string& groupId, ImCompletion completion) {
  // Leaving does not touch the local history, so the conversation stays until deleted.
  perform(ImCall::LeaveGroup, [this, groupId, completion](const std::optional<ImError>& failure) {
    std::optional<ImError> error = failure;
    if (!error && loggedInAs_.empty()) error = notLoggedIn();
    if (error) return post(completion, error);
    server_->leaveGroup(
        groupId, [completion](const std::optional<ImError>& error) { post(completion, error); });
  });
}

}  // namespace services
