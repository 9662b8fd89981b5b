// The chat half of the local IM client: users, conversations, messages and
// groups, over the in-process service and the device's own history.
#include <algorithm>
#include <utility>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Log.h"
#include "platform/services/Audio.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/store/Database.h"

namespace services {

namespace {

ImError noSuchConversation(const std::string& conversationId) {
  return ImError{missingConversationCode(conversationId), "no such conversation"};
}

std::string keyOf(const ChatMessage& message) {
  return conversationIdOf(message.conversationKind, message.targetId);
}

// Whether two messages under one id are one message delivered twice.
bool sameMessage(const ChatMessage& a, const ChatMessage& b) {
  auto senderOf = [](const ChatMessage& m) { return m.sender ? m.sender->userName : ""; };
  return a.contentKind == b.contentKind && a.timestamp == b.timestamp && a.received == b.received &&
         senderOf(a) == senderOf(b) && a.conversationKind == b.conversationKind &&
         a.targetId == b.targetId && a.text == b.text && a.voiceDuration == b.voiceDuration &&
         a.eventType == b.eventType && a.eventDescription == b.eventDescription &&
         a.customData == b.customData;
}

// The title of a group's conversation: its name, or for a group without one
// "群聊" and its number of members.
std::string groupTitle(const ChatGroup& group) {
  if (!group.name.empty()) return group.name;
  return "群聊(" + std::to_string(group.members.size()) + ")";
}

std::int64_t calendarNow() {
  return static_cast<std::int64_t>(sys::CalendarClock::now());
}

// Reports `progress` at each of kTransferSteps even steps up to 1, one loop
// turn apart, then runs `then` on the turn after the last.
void postProgressSteps(const ImProgress& progress, const std::string& messageId,
                       std::function<void()> then, int step = 1) {
  sys::RunLoop::main().post([progress, messageId, then = std::move(then), step]() mutable {
    if (step > LocalImClient::kTransferSteps) {
      then();
      return;
    }
    progress(static_cast<double>(step) / LocalImClient::kTransferSteps, messageId);
    postProgressSteps(progress, messageId, std::move(then), step + 1);
  });
}

}  // namespace

std::optional<ImError> LocalImClient::openHistory() {
  if (history_) return std::nullopt;
  std::filesystem::path file = historyFile_;
  if (file.empty() && !sys::AppHome::path().empty()) {
    file = sys::AppHome::path() / "IM" / "history.db";
  }
  try {
    history_ = std::make_unique<ImHistory>(file);
    historyError_.reset();
    return std::nullopt;
  } catch (const store::DatabaseError& error) {
    const ImError unreadable{kImErrorDatabaseQuery, "the chat history " + file.string() +
                                                        " cannot be opened: " + error.what()};
    if (historyError_ != unreadable) sys::Log::write(unreadable.description);
    historyError_ = unreadable;
    return historyError_;
  }
}

std::optional<ImError> LocalImClient::onHistory(int code, const std::string& what,
                                                const std::function<void(ImHistory&)>& work) {
  try {
    work(history());
    return std::nullopt;
  } catch (const store::DatabaseError& error) {
    ImError refused{code, "the chat history refused " + what + ": " + error.what()};
    sys::Log::write("IM history: " + refused.description);
    return refused;
  }
}

ImHistory& LocalImClient::history() {
  if (openHistory()) {
    if (!noHistory_) noHistory_ = std::make_unique<ImHistory>(std::filesystem::path());
    return *noHistory_;
  }
  return *history_;
}

std::string LocalImClient::liveKey(const std::string& owner, const std::string& messageId) {
  // A user name holds no control character, so the two never run together.
  return owner + '\x1f' + messageId;
}

ChatMessagePtr LocalImClient::live(const std::string& owner, const ChatMessage& stored) const {
  const std::string key = liveKey(owner, stored.messageId);
  auto it = live_.find(key);
  if (it != live_.end()) {
    if (auto message = it->second.lock()) return message;
  }
  auto message = std::make_shared<ChatMessage>(stored);
  live_[key] = message;
  // Entries of released messages go now and then, so the map stays small.
  if (live_.size() > 4096) {
    std::erase_if(live_, [](const auto& entry) { return entry.second.expired(); });
  }
  return message;
}

std::optional<ChatConversation> LocalImClient::makeConversation(
    const ImHistory::Conversation& row) const {
  ChatConversation conversation;
  conversation.kind = row.kind;
  conversation.targetId = row.targetId;
  conversation.unreadCount = row.unreadCount;
  auto* self = const_cast<LocalImClient*>(this);
  // The target as the service gave it in this run, else as it last gave it
  // (kept in the history), so a start shows names before the service answers.
  const std::string& owner = loggedInAs_;
  if (row.kind == kConversationSingle) {
    conversation.targetUser = server_->knownUser(row.targetId);
    if (!conversation.targetUser) {
      self->onHistory(kImErrorDatabaseQuery, "a partner's record", [&](ImHistory& history) {
        conversation.targetUser = history.storedUser(owner, row.targetId);
      });
    }
    if (!conversation.targetUser)
      conversation.targetUser = ChatUser{row.targetId, {}, 0, {}, {}, {}, {}, {}};
    conversation.title = row.title.empty() ? conversation.targetUser->displayName() : row.title;
  } else {
    conversation.targetGroup = server_->knownGroup(row.targetId);
    if (!conversation.targetGroup) {
      self->onHistory(kImErrorDatabaseQuery, "a group's record", [&](ImHistory& history) {
        conversation.targetGroup = history.storedGroup(owner, row.targetId);
      });
    }
    // A group not known yet keeps the title it last had (nothing, rather
    // than its id: a member never reads an id).
    conversation.title =
        conversation.targetGroup ? groupTitle(*conversation.targetGroup) : row.title;
  }
  std::optional<ChatMessage> latest;
  self->onHistory(kImErrorDatabaseQuery, "a conversation's latest message",
                  [&](ImHistory& history) {
                    latest = history.latest(owner, conversationIdOf(row.kind, row.targetId));
                  });
  if (latest) conversation.latestMessage = live(owner, *latest);
  return conversation;
}

std::vector<ChatConversation> LocalImClient::conversations() const {
  std::vector<ChatConversation> out;
  if (loggedInAs_.empty()) return out;
  auto* self = const_cast<LocalImClient*>(this);
  std::vector<ImHistory::Conversation> rows;
  self->onHistory(kImErrorDatabaseQuery, "the conversations",
                  [&](ImHistory& history) { rows = history.conversations(loggedInAs_); });
  for (const auto& row : rows) {
    if (auto conversation = makeConversation(row)) out.push_back(std::move(*conversation));
  }
  return out;
}

std::optional<ChatConversation> LocalImClient::conversation(
    const std::string& conversationId) const {
  auto row = const_cast<LocalImClient*>(this)->conversationRow(loggedInAs_, conversationId);
  if (!row) return std::nullopt;
  return makeConversation(*row);
}

void LocalImClient::fetchUser(const std::string& userName, ImUserCompletion completion) {
  server_->heard({ImCall::FetchUser, userName, {}, std::nullopt});
  perform(ImCall::FetchUser, [this, userName, completion](const std::optional<ImError>& failure) {
    if (failure) return post(completion, std::optional<ChatUser>(), failure);
    server_->fetchUser(
        userName, [this, life = alive_.token(), owner = loggedInAs_, completion](
                      const std::optional<ChatUser>& user, const std::optional<ImError>& error) {
          if (!life.expired() && user) keep(owner, *user);
          post(completion, user, error);
        });
  });
}

void LocalImClient::fetchUserAvatar(const std::string& userName, ImDataCompletion completion) {
  perform(ImCall::FetchMedia, [this, userName, completion](const std::optional<ImError>& failure) {
    if (failure) return post(completion, std::string(), userName, failure);
    fetchAvatarOf(userName, [completion, userName](const std::string& bytes,
                                                   const std::optional<ImError>& error) {
      post(completion, bytes, userName, error);
    });
  });
}

std::optional<ChatUser> LocalImClient::knownUser(const std::string& userName) const {
  if (auto known = server_->knownUser(userName)) return known;
  if (loggedInAs_.empty()) return std::nullopt;
  std::optional<ChatUser> stored;
  const_cast<LocalImClient*>(this)->onHistory(
      kImErrorDatabaseQuery, "a user's record",
      [&](ImHistory& history) { stored = history.storedUser(loggedInAs_, userName); });
  return stored;
}

void LocalImClient::fetchAvatarOf(const std::string& userName, ImServer::BytesDone done) {
  ++avatarsFetched_;
  // His record from the service, which carries his avatar's bytes.
  auto byRecord = sys::whileAlive(alive_, sys::checkOnly, [this, userName, done] {
    server_->fetchUser(
        userName, [done](const std::optional<ChatUser>& user, const std::optional<ImError>& error) {
          done(user ? user->avatarData : std::string(), error);
        });
  });
  const auto known = knownUser(userName);
  if (!known || known->avatarDigest.empty()) return byRecord();
  server_->fetchAvatar(
      userName, known->avatarDigest,
      [byRecord, done](const std::string& bytes, const std::optional<ImError>& error) {
        // Changed since he was last heard of: his record names
        // the avatar he has now.
        if (error && error->code == kImErrorDownloadFailed) return byRecord();
        done(bytes, error);
      });
}

void LocalImClient::addDelegate(const std::shared_ptr<ImListener>& listener,
                                const std::string& conversationId) {
  listeners_.add(loggedInAs_, conversationId, listener);
}

void LocalImClient::addDelegate(ImListener* listener, const std::string& conversationId) {
  listeners_.add(loggedInAs_, conversationId, listener);
}

void LocalImClient::removeDelegate(const ImListener* listener, const std::string& conversationId) {
  // Whoever is logged in now: the registration of that conversation ends.
  listeners_.remove(listener, conversationId);
}

void LocalImClient::moveDelegate(const ImListener* listener, const std::string& fromConversationId,
                                 const std::string& toConversationId) {
  listeners_.move(listener, fromConversationId, toConversationId);
}

std::size_t LocalImClient::conversationDelegateCount(const std::string& conversationId) const {
  return listeners_.of(loggedInAs_, conversationId).size();
}

void LocalImClient::notifyConversationChanged() {
  sys::RunLoop::main().post(sys::whileAlive(alive_, sys::checkOnly, [this] {
    listeners_.eachGlobal([](ImListener& listener) { listener.onConversationChanged(); });
  }));
}

void LocalImClient::getConversation(int kind, const std::string& targetId,
                                    ImConversationCompletion completion) {
  server_->heard({ImCall::GetConversation, targetId, {}, std::nullopt});
  performWithLogin(
      ImCall::GetConversation, [this, kind, targetId, completion](std::optional<ImError> error) {
        if (error) return post(completion, std::optional<ChatConversation>(), error);
        const int normalized = conversationKindOf(kind);
        const std::string owner = loggedInAs_;
        // The target must exist at the service: the answer opens the conversation.
        auto open = sys::whileAlive(
            alive_, sys::checkOnly,
            [this, owner, normalized, targetId, completion](const std::optional<ImError>& answer) {
              std::optional<ImError> error = answer;
              if (!error && owner != loggedInAs_) error = notLoggedIn();
              if (!error) {
                error = onHistory(kImErrorDatabaseInsert, "a new conversation",
                                  [&](ImHistory& history) {
                                    history.ensureConversation(owner, normalized, targetId);
                                  });
              }
              std::optional<ChatConversation> result;
              if (!error) {
                result = conversation(conversationIdOf(normalized, targetId));
                notifyConversationChanged();
              }
              post(completion, result, error);
            });
        fetchTarget(owner, normalized, targetId,
                    [open](bool, const std::optional<ImError>& error) { open(error); });
      });
}

bool LocalImClient::deleteConversation(const std::string& conversationId) {
  if (!conversationRow(loggedInAs_, conversationId)) return false;
  if (onHistory(kImErrorDatabaseDelete, "deleting a conversation", [&](ImHistory& history) {
        history.deleteConversation(loggedInAs_, conversationId);
      })) {
    return false;
  }
  notifyConversationChanged();
  return true;
}

void LocalImClient::clearUnreadCount(const std::string& conversationId) {
  if (loggedInAs_.empty()) return;
  // Refused, the count stays as the history has it (and is logged).
  if (onHistory(kImErrorDatabaseUpdate, "an unread count",
                [&](ImHistory& history) { history.setUnread(loggedInAs_, conversationId, 0); })) {
    return;
  }
  notifyConversationChanged();
}

void LocalImClient::refreshTarget(const std::string& conversationId,
                                  ImConversationCompletion completion) {
  performWithLogin(ImCall::RefreshTarget, [this, conversationId,
                                           completion](std::optional<ImError> error) {
    std::optional<ImHistory::Conversation> row;
    if (!error) row = conversationRow(loggedInAs_, conversationId, &error);
    // A conversation asked for by its id before the client has filed it (a
    // screen opened on a partner first met) is filed now, as getting it
    // would, once the service knows its target.
    const bool unfiled = !error && !row;
    if (unfiled) row = conversationNamed(conversationId);
    if (!error && !row) error = noSuchConversation(conversationId);
    if (error) return post(completion, std::optional<ChatConversation>(), error);
    const std::string owner = loggedInAs_;
    // The target's record is asked for again; the conversation answers with it.
    auto answer = sys::whileAlive(
        alive_, sys::checkOnly,
        [this, owner, conversationId, completion, unfiled, kind = row->kind,
         targetId = row->targetId](bool known) {
          if (unfiled && known && owner == loggedInAs_) {
            if (auto refused = onHistory(kImErrorDatabaseInsert, "a new conversation",
                                         [&](ImHistory& history) {
                                           history.ensureConversation(owner, kind, targetId);
                                         })) {
              return post(completion, std::optional<ChatConversation>(), refused);
            }
            notifyConversationChanged();
          }
          auto result = conversation(conversationId);
          post(completion, result,
               result ? std::nullopt : std::optional<ImError>(noSuchConversation(conversationId)));
        });
    fetchTarget(owner, row->kind, row->targetId,
                [answer](bool found, const std::optional<ImError>&) { answer(found); });
  });
}

void LocalImClient::fetchConversationAvatar(const std::string& conversationId,
                                            ImDataCompletion completion) {
  perform(ImCall::FetchMedia, [this, conversationId,
                               completion](const std::optional<ImError>& failure) {
    std::optional<ImError> error = failure;
    std::string data;
    if (!error) {
      auto found = conversation(conversationId);
      if (!found) {
        error = noSuchConversation(conversationId);
      } else if (found->targetUser && !found->targetUser->avatarDigest.empty()) {
        // A partner's avatar is named by his record: its bytes come
        // from the service.
        return fetchAvatarOf(found->targetUser->userName,
                             [completion, conversationId](const std::string& bytes,
                                                          const std::optional<ImError>& failed) {
                               post(completion, bytes, conversationId, failed);
                             });
      } else if (found->targetUser) {
        data = found->targetUser->avatarData;
      }
    }
    post(completion, data, conversationId, error);
  });
}

void LocalImClient::fetchMessages(const std::string& conversationId, int offset, int limit,
                                  ImMessagesCompletion completion) {
  performWithLogin(ImCall::FetchMessages, [this, conversationId, offset, limit,
                                           completion](std::optional<ImError> error) {
    std::vector<ChatMessagePtr> messages;
    std::vector<ChatMessage> stored;
    if (!error) {
      error = onHistory(kImErrorDatabaseQuery, "a page of messages", [&](ImHistory& history) {
        stored = history.page(loggedInAs_, conversationId, offset, limit);
      });
    }
    for (const auto& message : stored) messages.push_back(live(loggedInAs_, message));
    post(completion, messages, error);
  });
}

ChatMessagePtr LocalImClient::messageById(const std::string& conversationId,
                                          const std::string& messageId) const {
  if (loggedInAs_.empty()) return nullptr;
  auto* self = const_cast<LocalImClient*>(this);
  std::optional<ChatMessage> stored;
  self->onHistory(kImErrorDatabaseQuery, "a message", [&](ImHistory& history) {
    stored = history.message(loggedInAs_, conversationId, messageId);
  });
  return stored ? live(loggedInAs_, *stored) : nullptr;
}

std::optional<ImHistory::Conversation> LocalImClient::conversationRow(
    const std::string& owner, const std::string& conversationId, std::optional<ImError>* refused) {
  if (owner.empty()) return std::nullopt;
  std::optional<ImHistory::Conversation> row;
  auto error = onHistory(kImErrorDatabaseQuery, "a conversation", [&](ImHistory& history) {
    row = history.conversation(owner, conversationId);
  });
  if (refused) *refused = error;
  return row;
}

std::optional<ImError> LocalImClient::prepare(const std::string& owner,
                                              const std::string& conversationId,
                                              const std::optional<ImHistory::Conversation>& row,
                                              const ChatMessagePtr& message, bool& resend) {
  bool filed = false;
  if (row && !message->messageId.empty() && !message->received) {
    if (auto refused =
            onHistory(kImErrorDatabaseQuery, "a message sent again", [&](ImHistory& history) {
              filed = history.message(owner, conversationId, message->messageId).has_value();
            })) {
      return refused;
    }
  }
  if (!filed) {
    message->messageId = server_->newMessageId();
    message->timestamp = calendarNow();
  }
  const int statusBefore = message->status;
  message->received = false;
  message->status = kChatStatusSending;
  message->sender = myInfo();
  if (message->contentKind == ChatContentKind::Image) fillPictureFacts(*message);
  if (row) {
    message->conversationKind = row->kind;
    message->targetId = row->targetId;
    std::optional<ImError> refused;
    if (filed) {
      refused = onHistory(kImErrorDatabaseUpdate, "a message sent again", [&](ImHistory& history) {
        history.update(owner, conversationId, *message);
      });
      // The history keeps it as it was (failed): so does the message.
      if (refused) message->status = statusBefore;
    } else {
      std::optional<ChatMessage> stored;
      refused = onHistory(kImErrorDatabaseInsert, "a new message", [&](ImHistory&) {
        stored = file(owner, conversationId, *message, false);
      });
      if (stored) message->messageId = stored->messageId;
    }
    if (refused) return refused;
  }
  live_[liveKey(owner, message->messageId)] = message;
  resend = filed;
  return std::nullopt;
}

void LocalImClient::createMessage(const std::string& conversationId,
                                  const ChatMessagePtr& message) {
  if (!message) return;
  message->status = kChatStatusSending;
  const std::string owner = loggedInAs_;
  const auto row = conversationRow(owner, conversationId);
  if (!row) return;
  // One created before (a failed picture queued again) keeps its id and row.
  bool resend = false;
  // Not filed now, it is filed when it is sent (its turn in the queue), or
  // fails then.
  if (prepare(owner, conversationId, row, message, resend)) return;
  unsent_.insert({owner, conversationId, message->messageId});
  notifyConversationChanged();
}

void LocalImClient::failUnsent(const std::string& owner) {
  if (owner.empty()) return;
  for (auto it = unsent_.begin(); it != unsent_.end();) {
    const std::string& member = std::get<0>(*it);
    const std::string conversationId = std::get<1>(*it);
    const std::string& messageId = std::get<2>(*it);
    if (member != owner) {
      ++it;
      continue;
    }
    std::optional<ChatMessage> stored;
    onHistory(kImErrorDatabaseQuery, "a message never sent", [&](ImHistory& history) {
      stored = history.message(owner, conversationId, messageId);
    });
    if (stored && stored->status == kChatStatusSending) {
      finishSend(conversationId, live(owner, *stored), owner, notLoggedIn());
    }
    it = unsent_.erase(it);
  }
}

void LocalImClient::sendMessage(const std::string& conversationId, const ChatMessagePtr& message) {
  if (!message) return;
  // A kept login waiting for the service is tried now (the message goes in
  // the login there is at this moment).
  kept_.tryNow();
  const std::string owner = loggedInAs_;
  unsent_.erase({owner, conversationId, message->messageId});
  std::optional<ImError> refused;
  const auto row = conversationRow(owner, conversationId, &refused);
  // A failed message of this conversation sent again stays the one message
  // it is: its id, time and row, its status back to "sending".
  bool resend = false;
  if (!refused) refused = prepare(owner, conversationId, row, message, resend);
  if (refused) {
    // The history could not take it: it does not go out (the member still
    // has it, to send once the history takes it), and fails at once.
    message->status = kChatStatusFailed;
    return reportSend(conversationId, message, owner, refused);
  }
  if (row) notifyConversationChanged();
  server_->heard({ImCall::SendMessage, message->targetId, {}, std::nullopt});
  perform(ImCall::SendMessage, [this, conversationId, message, owner, known = row.has_value(),
                                resend](const std::optional<ImError>& failure) {
    std::optional<ImError> error = failure;
    if (!error && (owner.empty() || owner != loggedInAs_)) error = notLoggedIn();
    if (!error && !known) error = noSuchConversation(conversationId);
    if (error) return finishSend(conversationId, message, owner, error);
    if (message->contentKind == ChatContentKind::Image)
      return upload(conversationId, message, owner, resend);
    sendToServer(conversationId, message, owner, resend);
  });
}

void LocalImClient::upload(const std::string& conversationId, const ChatMessagePtr& message,
                           const std::string& owner, bool idFromBefore) {
  // The picture goes up on a thread of its own, which reports its progress to
  // the message's handler there, as a network upload does; the rest of the
  // send continues on the main loop.
  auto report = message->uploadProgress.reporter();
  uploads_.start(
      kTransferSteps, alive_.token(),
      [report, id = message->messageId](float fraction) { report(fraction, id); },
      [this, conversationId, message, owner](float fraction) {
        for (ImListener* listener : listeners_.of(owner, conversationId)) {
          listener->onSendProgress(message, fraction);
        }
      },
      [this, conversationId, message, owner, idFromBefore] {
        if (owner != loggedInAs_) return finishSend(conversationId, message, owner, notLoggedIn());
        sendToServer(conversationId, message, owner, idFromBefore);
      });
}

void LocalImClient::sendToServer(const std::string& conversationId, const ChatMessagePtr& message,
                                 const std::string& owner, bool idFromBefore, bool again) {
  const std::uint64_t session = session_;
  server_->send(
      *message,
      sys::whileAlive(alive_, sys::checkOnly,
                      [this, conversationId, message, owner, idFromBefore, again,
                       session](const std::optional<ImError>& error) {
                        if (idFromBefore && error && error->code == kImErrorInvalidParameter &&
                            owner == loggedInAs_ && renewId(owner, conversationId, message))
                          return sendToServer(conversationId, message, owner, false, again);
                        if (!again && error && error->code == kImErrorNotLoggedIn &&
                            !owner.empty() && owner == loggedInAs_) {
                          // The service no longer knows the session it went out in: once
                          // the login made again for that has been answered, it goes in
                          // the new session (its id, made in the old one, may be refused
                          // there: then under a fresh one). No new session: it failed.
                          return kept_.afterTry(sys::whileAlive(
                              alive_, sys::checkOnly,
                              [this, conversationId, message, owner, session, error] {
                                if (owner == loggedInAs_ && session != session_)
                                  return sendToServer(conversationId, message, owner, true, true);
                                finishSend(conversationId, message, owner, error);
                              }));
                        }
                        finishSend(conversationId, message, owner, error);
                      }));
}

bool LocalImClient::renewId(const std::string& owner, const std::string& conversationId,
                            const ChatMessagePtr& message) {
  const std::string before = message->messageId;
  ChatMessage renewed = *message;
  bool renamed = false;
  onHistory(kImErrorDatabaseUpdate, "a message's new id", [&](ImHistory& history) {
    renewed.messageId = freshId(owner);
    renamed = history.renameMessage(owner, conversationId, before, renewed);
  });
  if (!renamed) return false;
  message->messageId = renewed.messageId;
  live_.erase(liveKey(owner, before));
  live_[liveKey(owner, message->messageId)] = message;
  sys::Log::write("IM message " + before + " refused under its id; sent again as " +
                  message->messageId);
  return true;
}

void LocalImClient::finishSend(const std::string& conversationId, const ChatMessagePtr& message,
                               const std::string& owner, const std::optional<ImError>& error) {
  message->status = error ? kChatStatusFailed : kChatStatusDone;
  // Only a message of the history is updated: one sent without a
  // conversation has no row. A send that went through stays so for the
  // member when the history cannot record it; he hears why.
  std::optional<ImError> outcome = error;
  if (!owner.empty()) {
    auto refused =
        onHistory(kImErrorDatabaseUpdate, "a sent message's outcome",
                  [&](ImHistory& history) { history.update(owner, conversationId, *message); });
    if (!outcome) outcome = refused;
  }
  reportSend(conversationId, message, owner, outcome);
}

void LocalImClient::reportSend(const std::string& conversationId, const ChatMessagePtr& message,
                               const std::string& owner, const std::optional<ImError>& error) {
  sys::RunLoop::main().post(
      sys::whileAlive(alive_, sys::checkOnly, [this, conversationId, message, owner, error] {
        for (ImListener* listener : listeners_.of(owner, conversationId)) {
          listener->onSendMessageResponse(message, error);
        }
      }));
}

bool LocalImClient::deleteMessage(const std::string& conversationId, const std::string& messageId) {
  if (loggedInAs_.empty()) return false;
  bool removed = false;
  onHistory(kImErrorDatabaseDelete, "deleting a message", [&](ImHistory& history) {
    removed = history.remove(loggedInAs_, conversationId, messageId);
  });
  if (removed) notifyConversationChanged();
  return removed;
}

void LocalImClient::deleteAllMessages(const std::string& conversationId) {
  if (loggedInAs_.empty()) return;
  if (onHistory(kImErrorDatabaseDelete, "deleting a conversation's messages",
                [&](ImHistory& history) { history.removeAll(loggedInAs_, conversationId); })) {
    return;
  }
  notifyConversationChanged();
}

void LocalImClient::markPlayed(const std::string& conversationId, const std::string& messageId) {
  auto message = messageById(conversationId, messageId);
  if (!message) return;
  message->played = 1;
  // Refused, it is played for this run (the shared message says so) and
  // logged.
  onHistory(kImErrorDatabaseUpdate, "a played mark",
            [&](ImHistory& history) { history.update(loggedInAs_, conversationId, *message); });
}

std::optional<ImError> LocalImClient::mediaOf(const ChatMessagePtr& message, ChatMedia media,
                                              const std::optional<ImError>& failure,
                                              std::string& bytes) {
  if (failure) return failure;
  if (!message) return ImError{kImErrorInvalidParameter, "no message"};
  switch (media) {
    case ChatMedia::Thumbnail:
      bytes = message->thumbnailData.empty() ? message->imageData : message->thumbnailData;
      break;
    case ChatMedia::Picture:
      bytes = message->imageData;
      break;
    case ChatMedia::Voice:
      bytes = message->voiceData;
      break;
  }
  if (!bytes.empty()) return std::nullopt;
  return ImError{kImErrorDownloadFailed, media == ChatMedia::Voice ? "no voice" : "no picture"};
}

void LocalImClient::fetchThumbnail(const ChatMessagePtr& message, ImDataCompletion completion) {
  perform(ImCall::FetchMedia, [this, message, completion](const std::optional<ImError>& failure) {
    std::string data;
    const auto error = mediaOf(message, ChatMedia::Thumbnail, failure, data);
    if (error && message && message->received) {
      message->status = kChatStatusDownloadFailed;
      sys::RunLoop::main().post(
          sys::whileAlive(alive_, sys::checkOnly, [this, message, owner = loggedInAs_] {
            for (ImListener* listener : listeners_.of(owner, keyOf(*message))) {
              listener->onMediaDownloadFailed(message);
            }
          }));
    }
    post(completion, data, message ? message->messageId : std::string(), error);
  });
}

void LocalImClient::fetchLargeImage(const ChatMessagePtr& message, ImProgress progress,
                                    ImDataCompletion completion) {
  perform(ImCall::FetchMedia,
          [message, progress, completion](const std::optional<ImError>& failure) {
            std::string data;
            const auto error = mediaOf(message, ChatMedia::Picture, failure, data);
            const std::string id = message ? message->messageId : std::string();
            if (error || !progress) {
              post(completion, data, id, error);
              return;
            }
            // The picture arrives in steps, as over a network: each step on a
            // loop turn of its own, the completion after the last.
            postProgressSteps(progress, id, [completion, data, id] {
              if (completion) completion(data, id, std::nullopt);
            });
          });
}

void LocalImClient::fetchVoice(const ChatMessagePtr& message, ImDataCompletion completion) {
  perform(ImCall::FetchMedia, [message, completion](const std::optional<ImError>& failure) {
    std::string data;
    const auto error = mediaOf(message, ChatMedia::Voice, failure, data);
    post(completion, data, message ? message->messageId : std::string(), error);
  });
}

std::optional<ChatMessage> LocalImClient::file(const std::string& owner,
                                               const std::string& conversationId,
                                               ChatMessage message, bool mayBeRepeated) {
  if (history().insert(owner, conversationId, message)) return message;
  const std::string taken = message.messageId;
  if (mayBeRepeated) {
    auto stored = history().messageAnywhere(owner, taken);
    if (stored && sameMessage(*stored, message)) return std::nullopt;
    // Another message under a known id: both are kept, the new one under a
    // local id of its own.
    int n = 1;
    message.messageId = unheldId(owner, [&] { return taken + "~" + std::to_string(++n); });
  } else {
    // A message of the member's own goes out under its id, so it takes the
    // service's next fresh one, never a local form the service would refuse.
    message.messageId = freshId(owner);
  }
  // Unheld, so it goes in: the history is written on this loop alone.
  history().insert(owner, conversationId, message);
  sys::Log::write("IM history: message id " + taken + " already names a message; " +
                  (mayBeRepeated ? "the new one is " : "sent as ") + message.messageId);
  return message;
}

std::string LocalImClient::unheldId(const std::string& owner,
                                    const std::function<std::string()>& next) {
  std::string id;
  do {
    id = next();
  } while (history().holds(owner, id));
  return id;
}

std::string LocalImClient::freshId(const std::string& owner) {
  // A service whose store was made afresh gives out ids again that the
  // history holds from before.
  return unheldId(owner, [this] { return server_->newMessageId(); });
}

bool LocalImClient::deliver(const ChatMessage& incoming) {
  // The message is the member's from the moment the service hands it over:
  // it goes into his history now, whatever happens to the login before the
  // next turn; only the events wait for a later turn, and reach the listeners
  // of that member alone. Nobody logged in here keeps nothing: it waits.
  const std::string owner = loggedInAs_;
  if (owner.empty()) return false;
  const std::string key = keyOf(incoming);
  std::optional<ChatMessage> filed;
  // The conversation, its target, the message and the unread count are
  // written as one transaction: one commit per message, and never a message
  // without its conversation. Refused, none of it is kept and the message
  // stays at the service.
  if (auto refused =
          onHistory(kImErrorDatabaseInsert, "a received message", [&](ImHistory& history) {
            history.together([&] {
              history.ensureConversation(owner, conversationKindOf(incoming.conversationKind),
                                         incoming.targetId);
              if (incoming.targetGroup) history.storeGroup(owner, *incoming.targetGroup);
              if (incoming.conversationKind == kConversationSingle && incoming.sender &&
                  incoming.sender->userName == incoming.targetId)
                history.storeUser(owner, *incoming.sender);
              filed = file(owner, key, incoming, true);
              if (filed) history.addUnread(owner, key);
            });
          })) {
    deliveryRefused(owner, incoming, *refused);
    return false;
  }
  refusedHeard_.erase(liveKey(owner, incoming.messageId));
  // The same message handed over again (the service retries what it could
  // not confirm) is in the history already.
  if (!filed) return true;
  sys::RunLoop::main().post(
      sys::whileAlive(alive_, sys::checkOnly, [this, filed = std::move(*filed), owner, key] {
        if (owner != loggedInAs_) return;
        ChatMessagePtr message = live(owner, filed);
        for (ImListener* listener : listeners_.of(owner, key)) {
          listener->onReceiveMessage(message, std::nullopt);
        }
        listeners_.eachGlobal([](ImListener& listener) { listener.onConversationChanged(); });
      }));
  return true;
}

void LocalImClient::deliveryRefused(const std::string& owner, const ChatMessage& message,
                                    const ImError& refused) {
  // Asked for again a moment later, from this message on: the member gets
  // it once the history takes it.
  if (!redelivery_.active()) {
    redelivery_ = sys::RunLoop::main().after(kRedeliveryRetry,
                                             sys::whileAlive(alive_, sys::checkOnly, [this] {
                                               if (!loggedInAs_.empty()) server_->deliverWaiting();
                                             }));
  }
  if (!refusedHeard_.insert(liveKey(owner, message.messageId)).second) return;
  sys::RunLoop::main().post(
      sys::whileAlive(alive_, sys::checkOnly, [this, owner, key = keyOf(message), refused] {
        if (owner != loggedInAs_) return;
        for (ImListener* listener : listeners_.of(owner, key)) {
          listener->onReceiveMessage(nullptr, refused);
        }
      }));
}

void LocalImClient::groupChanged(const ChatGroup& group) {
  const std::string owner = loggedInAs_;
  keep(owner, group);
  sys::RunLoop::main().post(sys::whileAlive(alive_, sys::checkOnly, [this, group, owner] {
    if (owner != loggedInAs_) return;
    for (ImListener* listener :
         listeners_.of(owner, conversationIdOf(kConversationGroup, group.groupId))) {
      listener->onGroupChanged(group);
    }
    listeners_.eachGlobal([&](ImListener& listener) { listener.onGroupChanged(group); });
  }));
}

bool LocalImClient::receiveAs(const std::string& from, std::shared_ptr<ChatMessage> message) {
  if (!service_ || loggedInAs_.empty() || from.empty() || from == loggedInAs_) return false;
  service_->ensureAccount(from);
  message->messageId = service_->newMessageId();
  message->timestamp = calendarNow();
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
  return receiveAs(from, ChatMessage::voiceMessage(silentWav(seconds), seconds));
}

void LocalImClient::createGroup(const std::string& name, const std::string& description,
                                const std::vector<std::string>& members,
                                ImGroupCompletion completion) {
  server_->heard({ImCall::CreateGroup, name, {}, std::nullopt});
  performWithLogin(ImCall::CreateGroup, [this, name, description, members,
                                         completion](std::optional<ImError> error) {
    if (error) return post(completion, std::optional<ChatGroup>(), error);
    const std::string owner = loggedInAs_;
    server_->createGroup(
        name, description, members,
        [this, life = alive_.token(), owner, name, completion](
            const std::optional<ChatGroup>& group, const std::optional<ImError>& error) {
          if (!life.expired() && group && !error && owner == loggedInAs_) {
            // The group is made at the service whatever the history takes:
            // its conversation is filed when it is opened, if not now.
            onHistory(kImErrorDatabaseInsert, "a new group's conversation",
                      [&](ImHistory& history) {
                        history.ensureConversation(owner, kConversationGroup, group->groupId, name);
                      });
            keep(owner, *group);
            notifyConversationChanged();
          }
          post(completion, group, error);
        });
  });
}

void LocalImClient::groupCall(ImCall call, std::function<void(ImServer::GroupDone)> change,
                              ImGroupCompletion completion) {
  performWithLogin(call, [this, change = std::move(change),
                          completion = std::move(completion)](std::optional<ImError> error) {
    if (error) return post(completion, std::optional<ChatGroup>(), error);
    change([this, life = alive_.token(), owner = loggedInAs_, completion](
               const std::optional<ChatGroup>& group, const std::optional<ImError>& error) {
      if (!life.expired() && group) keep(owner, *group);
      post(completion, group, error);
    });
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
  performWithLogin(ImCall::LeaveGroup, [this, groupId, completion](std::optional<ImError> error) {
    if (error) return post(completion, error);
    server_->leaveGroup(
        groupId, [completion](const std::optional<ImError>& error) { post(completion, error); });
  });
}

void LocalImClient::fetchTarget(const std::string& owner, int kind, const std::string& targetId,
                                TargetFetched then) {
  if (kind == kConversationSingle) {
    server_->fetchUser(
        targetId, [this, life = alive_.token(), owner, then = std::move(then)](
                      const std::optional<ChatUser>& user, const std::optional<ImError>& error) {
          if (!life.expired() && user) keep(owner, *user);
          then(user.has_value(), error);
        });
  } else {
    server_->fetchGroup(
        targetId, [this, life = alive_.token(), owner, then = std::move(then)](
                      const std::optional<ChatGroup>& group, const std::optional<ImError>& error) {
          if (!life.expired() && group) keep(owner, *group);
          then(group.has_value(), error);
        });
  }
}

// A target's record is what the service last said of it: one the history
// refuses is asked for again at the next login.
void LocalImClient::keep(const std::string& owner, const ChatUser& user) {
  if (owner.empty()) return;
  onHistory(kImErrorDatabaseUpdate, "a user's record",
            [&](ImHistory& history) { history.storeUser(owner, user); });
}

void LocalImClient::keep(const std::string& owner, const ChatGroup& group) {
  if (owner.empty()) return;
  onHistory(kImErrorDatabaseUpdate, "a group's record",
            [&](ImHistory& history) { history.storeGroup(owner, group); });
}

std::optional<ImHistory::Conversation> LocalImClient::conversationNamed(
    const std::string& conversationId) {
  // "%@_%ld": the target, "_" and 1 for a single conversation or 2 for a group.
  const std::size_t cut = conversationId.rfind('_');
  if (cut == std::string::npos || cut == 0) return std::nullopt;
  const std::string kind = conversationId.substr(cut + 1);
  if (kind != "1" && kind != "2") return std::nullopt;
  ImHistory::Conversation row;
  row.kind = kind == "1" ? kConversationSingle : kConversationGroup;
  row.targetId = conversationId.substr(0, cut);
  return row;
}

void LocalImClient::refreshTargets() {
  // Once logged in, the targets of the member's conversations are asked for
  // again: a group renamed or a nickname set while this device was away
  // shows as the service knows it now.
  const std::string owner = loggedInAs_;
  if (owner.empty()) return;
  std::vector<ImHistory::Conversation> rows;
  onHistory(kImErrorDatabaseQuery, "the conversations",
            [&](ImHistory& history) { rows = history.conversations(owner); });
  if (rows.empty()) return;
  auto waiting = std::make_shared<std::size_t>(rows.size());
  auto done = sys::whileAlive(alive_, sys::checkOnly, [this, owner, waiting] {
    if (--*waiting != 0 || owner != loggedInAs_) return;
    notifyConversationChanged();
  });
  for (const auto& row : rows) {
    fetchTarget(owner, row.kind, row.targetId,
                [done](bool, const std::optional<ImError>&) { done(); });
  }
}

}  // namespace services
