#pragma once
// The instant-messaging records as JSON values, as the IM server and its
// clients exchange them and as the service keeps waiting messages: users,
// groups, messages (picture and voice bytes as Base64), profile changes and
// errors. Reading checks every field's type: a record with a field of the
// wrong type (JSON null included: a field left out is left out), a content kind or conversation
// kind out of range or media that is not Base64 is refused as a whole (absent), so a peer's
// malformed request never becomes a half-filled record.
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "shared/im/ChatRecords.h"
#include "shared/im/ChatUser.h"
#include "shared/im/ImError.h"
#include "shared/im/ImProfileChange.h"

namespace services {

struct ImWire {
  static sys::Value user(const ChatUser& user);
  static std::optional<ChatUser> readUser(const sys::Value& value);
  static sys::Value group(const ChatGroup& group);
  static std::optional<ChatGroup> readGroup(const sys::Value& value);
  static sys::Value message(const ChatMessage& message);
  // text(message(m)), byte for byte, appended to `out`: the media's Base64
  // is written straight into it, never held in a JSON value nor escaped,
  // so a picture costs about what copying its bytes costs.
  static void appendMessageText(std::string& out, const ChatMessage& message);
  static std::optional<ChatMessage> readMessage(const sys::Value& value);
  static sys::Value change(const ImProfileChange& change);
  static std::optional<ImProfileChange> readChange(const sys::Value& value);
  static sys::Value error(const ImError& error);
  static std::optional<ImError> readError(const sys::Value& value);
  // One line of JSON; text that is not UTF-8 is written with U+FFFD in its
  // place rather than refused.
  static std::string text(const sys::Value& value);
};

}  // namespace services
