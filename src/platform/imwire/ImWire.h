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
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ChatUser.h"
#include "platform/imwire/ImError.h"
#include "platform/imwire/ImProfileChange.h"

namespace services {

// Which keys of a chat user a place writes. Every place writes a key the
// same way and in the same order; they differ only in which they write.
struct ImUserKeys {
  // userName and avatarURL. The IM core's kept profile has neither: its row
  // names him, and his avatar's address is made from avatarVersion.
  bool named = true;
  // The avatar's version, after the signature (the IM core's kept profile).
  std::optional<int> avatarVersion;
  // avatarDigest written when empty too (the chat history's rows); otherwise
  // only for a user with one (the wire, the IM core's kept profile).
  bool emptyDigest = false;
  // The avatar's bytes as Base64, when he has them (the wire).
  bool avatarBytes = true;
};

struct ImWire {
  // A user with the keys `keys` names: the wire's form unless told.
  static sys::Value user(const ChatUser& user, const ImUserKeys& keys = {});
  // The same keys, written as text directly (a record written for every
  // message): text that is not UTF-8 is written with U+FFFD in its place.
  static std::optional<std::string> userText(const ChatUser& user, const ImUserKeys& keys);
  // A peer's user: refused whole when a field has the wrong type (above),
  // a gender outside 0 to 2, a digest that is not one, or no user name.
  static std::optional<ChatUser> readUser(const sys::Value& value);
  // A user as a store kept him (the chat history, the IM core's profile):
  // read as far as it goes, a field of the wrong type or absent read as
  // empty (0 for the gender), a digest that is not one as none. Unlike
  // readUser(), which refuses a peer's malformed record, it never refuses:
  // a kept record is what there is of him.
  static ChatUser readKeptUser(const sys::Value& record);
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
