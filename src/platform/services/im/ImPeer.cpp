/*
 * Acts as one member on a connection of its own and logs in only when the first action needs it.
 * Actions asked for while not logged in wait in waiting_. The first of them starts logIn, and
 * loggedIn then runs them all or fails them all with the login's error. perform wraps each action
 * so that a session the service no longer knows gets one fresh login and one more try, told apart
 * through the count in logins_.
 */
#include "platform/services/im/ImPeer.h"

#include <tuple>
#include <utility>

#include "platform/foundation/CalendarClock.h"
#include "platform/services/Audio.h"

namespace services {

namespace {

// A failed login as the answer of an action.
ImServer::Done failure(ImServer::Done done) {
  // Done already has the shape a failed login needs, so it is passed on as it is.
  return done;
}
// A group call's answer gets no group, only the login's error.
ImServer::Done failure(ImServer::GroupDone done) {
  return
      [done = std::move(done)](const std::optional<ImError>& error) { done(std::nullopt, error); };
}

}  // namespace

ImPeer::ImPeer(std::shared_ptr<ImServer> connection, std::string userName, std::string password)
    : connection_(std::move(connection)),
      userName_(std::move(userName)),
      password_(std::move(password)) {}

void ImPeer::act(std::function<void(ImServer&)> action, ImServer::Done failed) {
  // Already logged in: the action runs at once, inside this call.
  if (loggedIn_) return action(*connection_);
  waiting_.push_back({std::move(action), std::move(failed)});
  // One login at a time: a second on the connection would take the first's
  // place, and its answer would say so.
  if (waiting_.size() == 1) logIn();
}

void ImPeer::logIn() {
  connection_->login(
      userName_, password_,
      [this](const std::optional<ChatUser>&, const std::optional<ImError>& error) {
        // With no error, or any error but an unknown user, the login ends here. An unknown user is
        // registered first and then logged in once more.
        if (!error || error->code != kImErrorUnknownUser) return loggedIn(error);
        // A member who never used the chat: his account is made as his own
        // device would make it.
        connection_->registerAccount(
            userName_, password_,
            [this](const std::optional<ChatUser>&, const std::optional<ImError>& made) {
              // A failed registration becomes the answer of every waiting action.
              if (made) return loggedIn(made);
              connection_->login(userName_, password_,
                                 [this](const std::optional<ChatUser>&,
                                        const std::optional<ImError>& again) { loggedIn(again); });
            });
      });
}

void ImPeer::loggedIn(const std::optional<ImError>& error) {
  if (!error) {
    loggedIn_ = true;
    ++logins_;
  }
  // waiting_ is emptied before any action runs. An action or a failure that calls act again is
  // therefore queued afresh, and after an error it starts a new login, rather than landing in the
  // list being walked.
  for (auto& waiting : std::exchange(waiting_, {})) {
    if (error) {
      waiting.failed(error);
    } else {
      waiting.action(*connection_);
    }
  }
}

template <class Done>
void ImPeer::perform(std::function<void(ImServer&, Done)> action, Done done) {
  // The session the action finds, when an earlier action logged it in.
  const int foundSession = loggedIn_ ? logins_ : 0;
  act(
      [this, action, done, foundSession](ImServer& server) {
        action(server, [this, action, done, foundSession](const auto&... outcome) {
          // The error is the last argument of either answer: the only one of Done, the second of
          // GroupDone.
          const auto& error = std::get<sizeof...(outcome) - 1>(std::tie(outcome...));
          if (foundSession == 0 || !error || error->code != kImErrorNotLoggedIn)
            return done(outcome...);
          // The service no longer knows the session: once more in a fresh
          // one (unless another action has logged in afresh meanwhile).
          if (logins_ == foundSession) loggedIn_ = false;
          // The second try answers `done` directly, so a refusal of the fresh session is not
          // retried again.
          act([action, done](ImServer& again) { action(again, done); }, failure(done));
        });
      },
      failure(done));
}

void ImPeer::send(std::shared_ptr<ChatMessage> message, int kind, const std::string& target,
                  ImServer::Done done) {
  perform<ImServer::Done>(
      [message, kind, target](ImServer& server, ImServer::Done sent) {
        // The id and time are set inside the action, so a retry after a fresh login gives the
        // message a new id and time. The caller shares the message through the pointer and reads
        // the final ones in `done`.
        message->messageId = server.newMessageId();
        message->timestamp = static_cast<std::int64_t>(sys::CalendarClock::now());
        message->conversationKind = kind;
        message->targetId = target;
        server.send(*message, std::move(sent));
      },
      std::move(done));
}

void ImPeer::sendText(const std::string& to, const std::string& text, ImServer::Done done) {
  send(ChatMessage::textMessage(text), kConversationSingle, to, std::move(done));
}

void ImPeer::sendImage(const std::string& to, const std::string& bytes, ImServer::Done done) {
  send(ChatMessage::imageMessage(bytes), kConversationSingle, to, std::move(done));
}

void ImPeer::sendVoice(const std::string& to, int seconds, ImServer::Done done) {
  send(ChatMessage::voiceMessage(silentWav(seconds), seconds), kConversationSingle, to,
       std::move(done));
}

void ImPeer::sendGroupText(const std::string& groupId, const std::string& text,
                           ImServer::Done done) {
  sendToGroup(groupId, ChatMessage::textMessage(text), std::move(done));
}

void ImPeer::sendToGroup(const std::string& groupId, std::shared_ptr<ChatMessage> message,
                         ImServer::Done done) {
  send(std::move(message), kConversationGroup, groupId, std::move(done));
}

void ImPeer::createGroup(const std::string& name, const std::vector<std::string>& members,
                         ImServer::GroupDone done) {
  perform<ImServer::GroupDone>(
      [name, members](ImServer& server, ImServer::GroupDone made) {
        // The group is created with an empty description.
        server.createGroup(name, "", members, std::move(made));
      },
      std::move(done));
}

void ImPeer::updateGroup(const std::string& groupId, const std::string& name,
                         ImServer::GroupDone done) {
  perform<ImServer::GroupDone>(
      [groupId, name](ImServer& server, ImServer::GroupDone changed) {
        // The description stays as it is.
        server.fetchGroup(groupId,
                          [&server, groupId, name, changed](const std::optional<ChatGroup>& group,
                                                            const std::optional<ImError>& error) {
                            // With no error, the fetched group is taken to be present, and its
                            // description is sent back unchanged beside the new name.
                            if (error) return changed(std::nullopt, error);
                            server.updateGroup(groupId, name, group->description, changed);
                          });
      },
      std::move(done));
}

void ImPeer::addMembers(const std::string& groupId, const std::vector<std::string>& who,
                        ImServer::GroupDone done) {
  perform<ImServer::GroupDone>(
      [groupId, who](ImServer& server, ImServer::GroupDone changed) {
        server.addMembers(groupId, who, std::move(changed));
      },
      std::move(done));
}

void ImPeer::removeMembers(const std::string& groupId, const std::vector<std::string>& who,
                           ImServer::GroupDone done) {
  perform<ImServer::GroupDone>(
      [groupId, who](ImServer& server, ImServer::GroupDone changed) {
        server.removeMembers(groupId, who, std::move(changed));
      },
      std::move(done));
}

void ImPeer::leaveGroup(const std::string& groupId, ImServer::Done done) {
  perform<ImServer::Done>(
      [groupId](ImServer& server, ImServer::Done left) {
        server.leaveGroup(groupId, std::move(left));
      },
      std::move(done));
}

}  // namespace services
