#include "platform/services/im/ImPeer.h"

#include <utility>

#include "platform/foundation/CalendarClock.h"
#include "platform/services/Audio.h"

namespace services {

ImPeer::ImPeer(std::shared_ptr<ImServer> connection, std::string userName, std::string password)
    : connection_(std::move(connection)),
      userName_(std::move(userName)),
      password_(std::move(password)) {}

void ImPeer::act(std::function<void(ImServer&)> action, ImServer::Done failed) {
  if (loggedIn_) return action(*connection_);
  auto loggedIn = [this, action, failed](const std::optional<ChatUser>&,
                                         const std::optional<ImError>& error) {
    if (error) return failed(error);
    loggedIn_ = true;
    action(*connection_);
  };
  connection_->login(
      userName_, password_,
      [this, loggedIn](const std::optional<ChatUser>& user, const std::optional<ImError>& error) {
        if (!error || error->code != kImErrorUnknownUser) return loggedIn(user, error);
        // A member who never used the chat: his account is made as his own
        // device would make it.
        connection_->registerAccount(
            userName_, password_,
            [this, loggedIn](const std::optional<ChatUser>&, const std::optional<ImError>& made) {
              if (made) return loggedIn(std::nullopt, made);
              connection_->login(userName_, password_, loggedIn);
            });
      });
}

void ImPeer::send(std::shared_ptr<ChatMessage> message, int kind, const std::string& target,
                  ImServer::Done done) {
  act(
      [message, kind, target, done](ImServer& server) {
        message->messageId = server.newMessageId();
        message->timestamp = static_cast<std::int64_t>(sys::CalendarClock::now());
        message->conversationKind = kind;
        message->targetId = target;
        server.send(*message, done);
      },
      done);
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

namespace {
ImServer::Done groupFailure(ImServer::GroupDone done) {
  return [done](const std::optional<ImError>& error) { done(std::nullopt, error); };
}
}  // namespace

void ImPeer::createGroup(const std::string& name, const std::vector<std::string>& members,
                         ImServer::GroupDone done) {
  act([name, members, done](ImServer& server) { server.createGroup(name, "", members, done); },
      groupFailure(done));
}

void ImPeer::updateGroup(const std::string& groupId, const std::string& name,
                         ImServer::GroupDone done) {
  act(
      [groupId, name, done](ImServer& server) {
        // The description stays as it is.
        server.fetchGroup(groupId,
                          [&server, groupId, name, done](const std::optional<ChatGroup>& group,
                                                         const std::optional<ImError>& error) {
                            if (error) return done(std::nullopt, error);
                            server.updateGroup(groupId, name, group->description, done);
                          });
      },
      groupFailure(done));
}

void ImPeer::addMembers(const std::string& groupId, const std::vector<std::string>& who,
                        ImServer::GroupDone done) {
  act([groupId, who, done](ImServer& server) { server.addMembers(groupId, who, done); },
      groupFailure(done));
}

void ImPeer::removeMembers(const std::string& groupId, const std::vector<std::string>& who,
                           ImServer::GroupDone done) {
  act([groupId, who, done](ImServer& server) { server.removeMembers(groupId, who, done); },
      groupFailure(done));
}

void ImPeer::leaveGroup(const std::string& groupId, ImServer::Done done) {
  act([groupId, done](ImServer& server) { server.leaveGroup(groupId, done); }, done);
}

}  // namespace services
