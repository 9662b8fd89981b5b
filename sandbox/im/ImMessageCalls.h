#pragma once
// The IM server's calls of messages: a send read, checked and its media
// written as files before the store's lock is taken, then routed under it
// within the bounds of what may wait unread.
#include <cstdint>
#include <optional>
#include <string>

#include "im/ImCallParts.h"
#include "im/ImSessions.h"
#include "platform/imcore/ImService.h"
#include "platform/imwire/ChatRecords.h"

namespace sandbox {

class ImMessageCalls {
 public:
  using Reply = ImCallParts::Reply;

  // `mediaLimit`: the most media waiting for all receivers together, in
  // bytes.
  ImMessageCalls(ImCallParts& parts, services::ImService& service, ImSessions& sessions,
                 std::int64_t mediaLimit)
      : parts_(parts), service_(service), sessions_(sessions), mediaLimit_(mediaLimit) {}
  ImMessageCalls(const ImMessageCalls&) = delete;
  ImMessageCalls& operator=(const ImMessageCalls&) = delete;

  // A send: its message is read and checked, its picture decoded and its
  // media written as files before the lock is taken.
  Reply send(const std::string& token, const std::string& body);

 private:
  // A send's routing, once its message is read and checked (the store's
  // lock taken here).
  // `files`: its picture and voice, kept as files (`weight`: what its media
  // weigh, ImMedia::mediaBytes), the message without their bytes.
  Reply route(const std::string& token, services::ChatMessage& message,
              services::ImService::MediaFiles& files, std::int64_t weight);
  // The refusal of `message` by the bounds of what may wait unread: its
  // media's (`weight`: what they would keep in the store; 0: none) and, of
  // a `freeSender` (a name of no member), its texts' (the store's lock
  // held). A resend of a message that went is never refused: it stores
  // nothing.
  std::optional<Reply> boundsRefusal(const std::string& sender,
                                     const services::ChatMessage& message, std::int64_t weight,
                                     bool freeSender);
  // The refusal of `message`'s media when they would put one of its
  // receivers, its sender or all receivers together past the media that
  // may wait.
  std::optional<Reply> mediaRefusal(const std::string& sender, const services::ChatMessage& message,
                                    std::int64_t weight);
  // The refusal of a free name's `message` when the texts of free names
  // waiting unread would pass their bound with it.
  std::optional<Reply> freeTextRefusal(const services::ChatMessage& message);

  ImCallParts& parts_;
  services::ImService& service_;
  ImSessions& sessions_;
  std::int64_t mediaLimit_;
};

}  // namespace sandbox
