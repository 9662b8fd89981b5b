#include "im/ImMessageCalls.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "Bounds.h"
#include "im/ImMedia.h"
#include "platform/foundation/JsonText.h"
#include "platform/imwire/ImWire.h"

namespace sandbox {

using Reply = ImCallParts::Reply;
using services::ImError;
using services::ImWire;

namespace {

// What a device may send: its content checked, and nothing of what the
// service itself writes (sender, event, group view, state, a picture's
// thumbnail and size) taken from it. The id's owner is checked under the
// store's lock.
std::optional<Reply> checkMessage(services::ChatMessage& message) {
  using services::ChatContentKind;
  if (!ImSessions::messageIdSerial(message.messageId)) return ImCallParts::invalid("message id");
  if (message.targetId.empty() || message.targetId.size() > bounds::kMostImName)
    return ImCallParts::invalid("target");
  switch (message.contentKind) {
    case ChatContentKind::Text:
      if (message.text.empty())
        return ImCallParts::refused(services::kImErrorEmptyMessage, "empty message");
      if (message.text.size() > bounds::kMostImTextBytes)
        return ImCallParts::refused(services::kImErrorInvalidMessage, "text too long");
      break;
    case ChatContentKind::Image:
      if (!ImMedia::isDecodablePicture(message.imageData))
        return ImCallParts::refused(services::kImErrorInvalidMessage,
                                    "not a picture of a phone's size");
      break;
    case ChatContentKind::Voice:
      if (message.voiceData.empty() || message.voiceData.size() > bounds::kMostImVoiceBytes ||
          message.voiceDuration < 1 || message.voiceDuration > bounds::kMostImVoiceSeconds)
        return ImCallParts::refused(services::kImErrorInvalidMessage,
                                    "not a voice of 1 to 60 seconds");
      break;
    case ChatContentKind::Custom:
      if (message.customData.size() > bounds::kMostImTextBytes)
        return ImCallParts::refused(services::kImErrorInvalidMessage, "custom data too long");
      break;
    default:
      return ImCallParts::refused(services::kImErrorInvalidMessage,
                                  "a device sends no such message");
  }
  // Both are kept and delivered whatever the kind reads, so each is bounded
  // in every kind.
  if (message.text.size() > bounds::kMostImTextBytes ||
      message.customData.size() > bounds::kMostImTextBytes)
    return ImCallParts::refused(services::kImErrorInvalidMessage, "text or custom data too long");
  message.sender.reset();
  message.targetGroup.reset();
  message.eventType = 0;
  message.eventDescription.clear();
  message.received = false;
  message.played = 0;
  // Media travel only with the kind that carries them.
  message.thumbnailData.clear();
  message.imageWidth = message.imageHeight = 0;
  if (message.contentKind != ChatContentKind::Image) message.imageData.clear();
  if (message.contentKind != ChatContentKind::Voice) message.voiceData.clear();
  return std::nullopt;
}

}  // namespace

std::optional<Reply> ImMessageCalls::boundsRefusal(const std::string& sender,
                                                   const services::ChatMessage& message,
                                                   std::int64_t weight, bool freeSender) {
  if (weight == 0 && !freeSender) return std::nullopt;
  // A resend of what went already (its answer lost) stores nothing.
  if (parts_.db()
          .query("SELECT 1 FROM imSent WHERE userName = ? AND messageId = ?",
                 {sender, message.messageId})
          .step())
    return std::nullopt;
  if (weight > 0) {
    if (auto refusal = mediaRefusal(sender, message, weight)) return refusal;
  }
  if (freeSender) return freeTextRefusal(message);
  return std::nullopt;
}

std::optional<Reply> ImMessageCalls::mediaRefusal(const std::string& sender,
                                                  const services::ChatMessage& message,
                                                  std::int64_t weight) {
  // The receivers: the partner, or the group's members but the sender. What
  // waits for each is summed over the rows that name media, by his index.
  auto receiver = parts_.db().query(
      "SELECT 1 FROM (SELECT ?1 AS name WHERE ?2 = 0 UNION "
      "SELECT j.value FROM imGroups g, json_each(g.record, '$.members') j "
      "WHERE ?2 = 1 AND g.groupId = ?1) r "
      "WHERE r.name <> ?3 AND ?4 + (SELECT coalesce(sum(b.bytes), 0) FROM imWaiting w "
      "JOIN imMediaBytes b ON b.media = w.media WHERE w.userName = r.name AND w.media IS NOT "
      "NULL) > ?5 LIMIT 1",
      {message.targetId,
       std::int64_t{message.conversationKind == services::kConversationGroup ? 1 : 0}, sender,
       weight, bounds::kMostMediaWaitingForReceiver});
  if (receiver.step())
    return ImCallParts::refused(services::kImErrorServerTimeout,
                                "the receiver holds too much unread media");
  auto kept = parts_.db().query(
      "SELECT coalesce((SELECT bytes FROM imMediaSenders WHERE sender = ?), 0), "
      "(SELECT coalesce(sum(bytes), 0) FROM imMediaSenders)",
      {sender});
  if (!kept.step()) return std::nullopt;
  if (kept.integer(0) + weight > bounds::kMostMediaWaitingFromSender)
    return ImCallParts::refused(services::kImErrorServerTimeout,
                                "too much of your media waits unread");
  if (kept.integer(1) + weight > mediaLimit_)
    return ImCallParts::refused(services::kImErrorServerTimeout,
                                "the server holds too much unread media");
  if (!ImSessions::platformMemberOf(sender)) {
    static const std::string freeMedia =
        "SELECT coalesce(sum(bytes), 0) FROM imMediaSenders WHERE " +
        ImSessions::freeNameSql("sender");
    auto free = parts_.db().query(freeMedia);
    if (free.step() &&
        free.integer(0) + weight > mediaLimit_ / 100 * bounds::kFreeNamesMediaPercent)
      return ImCallParts::refused(services::kImErrorServerTimeout,
                                  "the server holds too much unread media of names of no member");
  }
  return std::nullopt;
}

std::optional<Reply> ImMessageCalls::freeTextRefusal(const services::ChatMessage& message) {
  // What it keeps: its texts; its other fields (the sender's profile, which
  // names his avatar) are what it may pass by.
  const std::int64_t own =
      static_cast<std::int64_t>(message.text.size() + message.customData.size());
  if (parts_.freeTextsKept() + own > bounds::kMostFreeNamesTextBytes)
    return ImCallParts::refused(services::kImErrorServerTimeout,
                                "the server holds too many unread messages of names of no member");
  return std::nullopt;
}

Reply ImMessageCalls::send(const std::string& token, const std::string& body) {
  std::string sender;
  {
    std::lock_guard guard(parts_.lock());
    auto caller = parts_.session(token);
    if (!caller) {
      ImCallParts::imLog("send refused: no session");
      return ImCallParts::noSessionReply();
    }
    sender = caller->userName;
  }
  // The message is read, checked and its picture measured outside the lock:
  // a large or hostile picture holds up no one's command.
  auto parameters = sys::JsonText::read(body);
  const sys::Value* value =
      parameters && parameters->is_object() ? sys::find(*parameters, "message") : nullptr;
  auto message = value ? ImWire::readMessage(*value) : std::nullopt;
  parameters.reset();
  if (!message) return ImCallParts::invalid("message");
  // A member's pictures are read one at a time, whatever his connections: he
  // holds at most one decoding's share of the memory the decodings share,
  // and the others' pictures find the rest. His next picture meanwhile is
  // answered busy at once (his device may send it again), holding no
  // worker while it waits.
  const bool picture = message->contentKind == services::ChatContentKind::Image;
  std::optional<ImCallParts::DecodingTurn> turn =
      picture ? parts_.takeDecodingTurn(sender) : std::optional<ImCallParts::DecodingTurn>();
  if (picture && !turn) {
    ImCallParts::imLog("send by " + sender + " refused: his other picture is being read");
    return ImCallParts::refused(services::kImErrorServerTimeout, "busy reading your other picture");
  }
  if (auto refusal = checkMessage(*message)) return *refusal;
  if (picture) {
    // Its thumbnail and size come from a bounded decoding: a picture that
    // ends early, is corrupt or costs more than a phone's picture does is
    // refused, and one that finds the decodings under way holding their
    // memory for too long may be sent again.
    const services::PictureFacts facts = services::fillPictureFacts(*message);
    if (facts == services::PictureFacts::NotFilledYet) {
      ImCallParts::imLog("send refused: the pictures being read hold their memory");
      return ImCallParts::refused(services::kImErrorServerTimeout, "busy reading other pictures");
    }
    if (facts != services::PictureFacts::Filled || message->thumbnailData.empty())
      return ImCallParts::refused(services::kImErrorInvalidMessage,
                                  "not a picture of a phone's size");
  }
  turn.reset();
  // The picture's and the voice's bytes are written here, at the media
  // lane's priority; the routing names them. What no row came to name (a
  // refusal, a resend) is removed at once.
  services::ImService::MediaFiles files;
  auto removeUnkept = [&] {
    if (files.media) return;
    std::error_code error;
    for (const auto* name : {&files.image, &files.voice}) {
      if (!name->empty()) std::filesystem::remove(service_.mediaFolder() / *name, error);
    }
  };
  for (const auto& [bytes, name] : {std::pair{&message->imageData, &files.image},
                                    std::pair{&message->voiceData, &files.voice}}) {
    if (bytes->empty()) continue;
    auto written = services::ImService::writeMediaFile(service_.mediaFolder(), *bytes);
    if (!written) {
      removeUnkept();
      ImCallParts::imLog("send by " + sender + " refused: its media could not be written");
      return ImCallParts::refused(services::kImErrorServerTimeout, "cannot keep the media now");
    }
    *name = std::move(*written);
  }
  // The bytes are the files' now: the routing, under the lock every text
  // needs, copies none of them into fresh memory.
  const std::int64_t weight = ImMedia::mediaBytes(*message);
  if (!files.image.empty()) std::string().swap(message->imageData);
  if (!files.voice.empty()) std::string().swap(message->voiceData);
  try {
    Reply reply = parts_.atOwnPriority([&] { return route(token, *message, files, weight); });
    removeUnkept();
    return reply;
  } catch (...) {
    removeUnkept();
    throw;
  }
}

Reply ImMessageCalls::route(const std::string& token, services::ChatMessage& message,
                            services::ImService::MediaFiles& files, std::int64_t weight) {
  std::lock_guard guard(parts_.lock());
  auto caller = parts_.session(token);
  if (!caller) return ImCallParts::noSessionReply();
  Reply reply = {200, sys::Value::object()};
  std::optional<Reply> refusal;
  const bool freeSender = !ImSessions::platformMemberOf(caller->userName);
  // An id of any of the sender's sessions, this one or an earlier run's (a
  // resend after a restart), never another member's.
  if (!sessions_.isOwnMessageId(message.messageId, *caller)) {
    reply = ImCallParts::invalid("message id");
  } else if ((refusal = boundsRefusal(caller->userName, message, weight, freeSender))) {
    reply = *refusal;
  } else {
    // The sender is the session's member, whatever the message says.
    std::optional<ImError> refusedBy;
    {
      ImCallParts::CountingFreeTexts counting(parts_, freeSender);
      refusedBy = service_.route(caller->userName, message, &files);
    }
    if (refusedBy) {
      reply = ImCallParts::refused(*refusedBy);
    } else if (files.media) {
      // Its weight and sender, in one write (a row left of an earlier media
      // of that id goes first, through the triggers that keep the senders'
      // sums).
      store::Transaction weighing(parts_.db(), true);
      parts_.db().run("DELETE FROM imMediaBytes WHERE media = ?", {*files.media});
      parts_.db().run("INSERT INTO imMediaBytes (media, bytes, sender) VALUES (?, ?, ?)",
                      {*files.media, weight, caller->userName});
      weighing.commit();
    }
  }
  ImCallParts::imLog("send by " + caller->userName + " answered " +
                     ImCallParts::answeredCode(reply));
  return reply;
}

}  // namespace sandbox
