/*
 * Converts chat users, groups, messages, profile changes and errors to and from JSON values, and
 * also writes users and messages straight to text. Users go through one key-writing template with
 * two sinks, so the value form and the text form list the same keys in the same sequence. Messages
 * are split into three groups of ordinary fields, with the Base64 media placed between them.
 * Readers use Fields, which stops reading after the first wrong type, range or Base64 and reports
 * it once through ok(), so a bad record is refused whole. readKeptUser alone reads leniently,
 * without Fields.
 */
#include "platform/imwire/ImWire.h"

#include <cstdint>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Sha256.h"
#include "platform/foundation/JsonText.h"

namespace services {

namespace {

// Reads the fields of one object, remembering whether any had the wrong type.
class Fields {
 public:
  // A value that is not an object starts as failed, so every read becomes a no-op and the record
  // is refused.
  explicit Fields(const sys::Value& value) : value_(value), ok_(value.is_object()) {}
  bool ok() const { return ok_; }

  // An absent key leaves out at its default. A present value that is not a string, JSON null
  // included, marks the record bad.
  void text(const char* key, std::string& out) {
    if (const sys::Value* found = get(key)) {
      if (found->is_string())
        out = found->get<std::string>();
      else
        ok_ = false;
    }
  }
  // An absent or empty string leaves out untouched; text that does not decode as Base64 marks the
  // record bad.
  void bytes(const char* key, std::string& out) {
    std::string encoded;
    text(key, encoded);
    if (encoded.empty()) return;
    auto decoded = crypto::base64Decode(encoded);
    if (decoded)
      out = std::move(*decoded);
    else
      ok_ = false;
  }
  // The value must be a JSON integer, so 2.0 is refused. It must also lie within least..most
  // inclusive, checked as int64 before narrowing to Int. For example, a gender of 3 against the
  // range 0..2 fails.
  template <class Int>
  void integer(const char* key, Int& out, std::int64_t least, std::int64_t most) {
    if (const sys::Value* found = get(key)) {
      if (!found->is_number_integer()) {
        ok_ = false;
        return;
      }
      const auto number = found->get<std::int64_t>();
      if (number < least || number > most) {
        ok_ = false;
        return;
      }
      out = static_cast<Int>(number);
    }
  }
  void flag(const char* key, bool& out) {
    if (const sys::Value* found = get(key)) {
      if (found->is_boolean())
        out = found->get<bool>();
      else
        ok_ = false;
    }
  }
  // This returns null both when the key is absent and when it has the wrong type, but only the
  // wrong type fails the record. Callers can therefore treat null as nothing to read.
  const sys::Value* object(const char* key) {
    const sys::Value* found = get(key);
    if (found && !found->is_object()) {
      ok_ = false;
      return nullptr;
    }
    return found;
  }
  const sys::Value* array(const char* key) {
    const sys::Value* found = get(key);
    if (found && !found->is_array()) {
      ok_ = false;
      return nullptr;
    }
    return found;
  }
  void fail() { ok_ = false; }

 private:
  // A field left out is absent; a null is a field of the wrong type, as the
  // writers leave out what they have not.
  const sys::Value* get(const char* key) {
    // After the first failure every later lookup finds nothing, so no further field is written
    // into the output record.
    if (!ok_) return nullptr;
    auto found = value_.find(key);
    return found == value_.end() ? nullptr : &*found;
  }
  const sys::Value& value_;
  bool ok_;
};

// This is the largest 32-bit int, the upper bound for int fields, so the narrowing in integer()
// keeps the value.
constexpr std::int64_t kIntMax = 2147483647;

}  // namespace

namespace {

// A user's keys, in their one order, to `out` (a JSON value or a text).
template <class Out>
void writeUserKeys(const ChatUser& user, const ImUserKeys& keys, Out& out) {
  // Both sinks run this one sequence, so the flags can only drop keys, never reorder them.
  if (keys.named) out.text("userName", user.userName);
  out.text("nickname", user.nickname);
  out.integer("gender", user.gender);
  out.text("region", user.region);
  out.text("signature", user.signature);
  if (keys.named) out.text("avatarURL", user.avatarURL);
  if (keys.avatarVersion) out.integer("avatarVersion", *keys.avatarVersion);
  // The digest is written when set, or also when empty if emptyDigest asks for it.
  if (keys.emptyDigest || !user.avatarDigest.empty()) out.text("avatarDigest", user.avatarDigest);
  if (keys.avatarBytes && !user.avatarData.empty())
    out.text("avatar", crypto::base64Encode(user.avatarData));
}

struct UserValueOut {
  sys::Value value = sys::Value::object();
  void text(const char* key, const std::string& text) { value[key] = text; }
  void integer(const char* key, int number) { value[key] = number; }
};

// The repaired text mode is what puts U+FFFD in place of text that is not UTF-8.
struct UserTextOut {
  sys::JsonObjectText text_{sys::JsonObjectText::Texts::repaired};
  void text(const char* key, const std::string& text) { text_.text(key, text); }
  void integer(const char* key, int number) { text_.integer(key, number); }
};

}  // namespace

sys::Value ImWire::user(const ChatUser& user, const ImUserKeys& keys) {
  UserValueOut out;
  writeUserKeys(user, keys, out);
  return std::move(out.value);
}

// This uses the same key sequence as user(), written by the text sink, so both forms agree key for
// key.
std::optional<std::string> ImWire::userText(const ChatUser& user, const ImUserKeys& keys) {
  UserTextOut out;
  writeUserKeys(user, keys, out);
  return out.text_.take();
}

// Each field has its own lookup with an empty fallback, so an absent or wrong-typed field never
// affects the others. The gender is narrowed to int without a range check.
ChatUser ImWire::readKeptUser(const sys::Value& record) {
  ChatUser user;
  user.userName = sys::stringAt(record, "userName").value_or("");
  user.nickname = sys::stringAt(record, "nickname").value_or("");
  if (const sys::Value* gender = sys::find(record, "gender")) {
    user.gender = static_cast<int>(sys::integerValue(*gender));
  }
  user.region = sys::stringAt(record, "region").value_or("");
  user.signature = sys::stringAt(record, "signature").value_or("");
  user.avatarURL = sys::stringAt(record, "avatarURL").value_or("");
  user.avatarDigest = sys::stringAt(record, "avatarDigest").value_or("");
  // A digest of any other form is dropped, because readers fetch avatar bytes by it.
  if (!crypto::isSha256Hex(user.avatarDigest)) user.avatarDigest.clear();
  return user;
}

std::optional<ChatUser> ImWire::readUser(const sys::Value& value) {
  ChatUser user;
  Fields fields(value);
  fields.text("userName", user.userName);
  fields.text("nickname", user.nickname);
  fields.integer("gender", user.gender, 0, 2);
  fields.text("region", user.region);
  fields.text("signature", user.signature);
  fields.text("avatarURL", user.avatarURL);
  fields.bytes("avatar", user.avatarData);
  fields.text("avatarDigest", user.avatarDigest);
  // A digest names bytes a reader keeps and fetches by it: only the one form.
  if (!user.avatarDigest.empty() && !crypto::isSha256Hex(user.avatarDigest)) fields.fail();
  // A user name is required; every other field may be absent.
  if (!fields.ok() || user.userName.empty()) return std::nullopt;
  return user;
}

sys::Value ImWire::group(const ChatGroup& group) {
  sys::Value members = sys::Value::array();
  // Members are written with the default keys, which include the avatar bytes and leave out an
  // empty digest.
  for (const auto& member : group.members) members.push_back(user(member));
  return {{"groupId", group.groupId},         {"name", group.name},
          {"description", group.description}, {"owner", group.owner},
          {"members", std::move(members)},    {"isMember", group.isMember}};
}

std::optional<ChatGroup> ImWire::readGroup(const sys::Value& value) {
  ChatGroup group;
  Fields fields(value);
  fields.text("groupId", group.groupId);
  fields.text("name", group.name);
  fields.text("description", group.description);
  fields.text("owner", group.owner);
  fields.flag("isMember", group.isMember);
  if (const sys::Value* members = fields.array("members")) {
    for (const auto& member : *members) {
      auto read = readUser(member);
      // One malformed member refuses the whole group, not just that member.
      if (!read) return std::nullopt;
      group.members.push_back(std::move(*read));
    }
  }
  if (!fields.ok() || group.groupId.empty()) return std::nullopt;
  return group;
}

namespace {

// A message's fields in their wire order, its media's between them: the
// fields before the picture, those between the thumbnail and the voice,
// and those after the voice.
struct WireMessageParts {
  sys::Value before, between, after;
};

// Optional fields are written only when non-empty or non-zero, and readMessage reads a missing
// field back as that same default. For example, a 0x0 image size is left out entirely, while 640x0
// writes both keys.
WireMessageParts wireMessageParts(const ChatMessage& message) {
  WireMessageParts parts;
  parts.before = {{"messageId", message.messageId}, {"kind", static_cast<int>(message.contentKind)},
                  {"status", message.status},       {"timestamp", message.timestamp},
                  {"received", message.received},   {"conversationKind", message.conversationKind},
                  {"targetId", message.targetId},   {"played", message.played}};
  if (message.sender) parts.before["sender"] = ImWire::user(*message.sender);
  if (message.targetGroup) parts.before["group"] = ImWire::group(*message.targetGroup);
  if (!message.text.empty()) parts.before["text"] = message.text;
  // between and after start as empty objects, so a part with nothing added is skipped by
  // appendWireMembers.
  parts.between = sys::Value::object();
  if (message.imageWidth || message.imageHeight) {
    parts.between["imageWidth"] = message.imageWidth;
    parts.between["imageHeight"] = message.imageHeight;
  }
  parts.after = sys::Value::object();
  if (message.voiceDuration) parts.after["voiceDuration"] = message.voiceDuration;
  if (message.eventType) parts.after["eventType"] = message.eventType;
  if (!message.eventDescription.empty()) parts.after["eventDescription"] = message.eventDescription;
  if (!message.customData.empty()) parts.after["custom"] = message.customData;
  return parts;
}

// An object's members as one line of JSON writes them, after those already
// in `out` (an object begun).
void appendWireMembers(std::string& out, const sys::Value& object) {
  // An empty part adds nothing, not even a comma.
  if (object.empty()) return;
  const std::string text = ImWire::text(object);
  // A comma is needed unless out still ends at the opening brace. The dump's outer braces are then
  // cut off: for {"a":1}, the substring from 1 of length size-2 appends "a":1.
  if (out.back() != '{') out += ',';
  out.append(text, 1, text.size() - 2);
}

// A media member: Base64 needs no escape.
void appendWireBytes(std::string& out, const char* key, const std::string& bytes) {
  // The same comma rule applies here. Base64 contains no quote or backslash, so it goes between
  // quotes unescaped and is encoded straight into out.
  if (bytes.empty()) return;
  if (out.back() != '{') out += ',';
  out += '"';
  out += key;
  out += "\":\"";
  crypto::base64Append(out, bytes);
  out += '"';
}

}  // namespace

// Keys are inserted in the same sequence appendMessageText writes: the before part, image,
// thumbnail, the between part, voice, then the after part.
sys::Value ImWire::message(const ChatMessage& message) {
  WireMessageParts parts = wireMessageParts(message);
  sys::Value value = std::move(parts.before);
  auto putBytes = [&](const char* key, const std::string& bytes) {
    if (!bytes.empty()) value[key] = crypto::base64Encode(bytes);
  };
  putBytes("image", message.imageData);
  putBytes("thumbnail", message.thumbnailData);
  for (auto it = parts.between.begin(); it != parts.between.end(); ++it) value[it.key()] = *it;
  putBytes("voice", message.voiceData);
  for (auto it = parts.after.begin(); it != parts.after.end(); ++it) value[it.key()] = *it;
  return value;
}

void ImWire::appendMessageText(std::string& out, const ChatMessage& message) {
  const WireMessageParts parts = wireMessageParts(message);
  // The media's Base64 with the rest about it.
  out.reserve(
      out.size() + 1024 +
      4 * (message.imageData.size() + message.thumbnailData.size() + message.voiceData.size()) / 3);
  // The opening brace comes first so the helpers' out.back() check always has a character and sees
  // '{' before the first member. The reserve above counts Base64 at 4 bytes per 3 plus 1024 for
  // the other fields. For example, a 30000-byte image and a 3000-byte thumbnail reserve 44000+1024
  // more bytes.
  out += '{';
  appendWireMembers(out, parts.before);
  appendWireBytes(out, "image", message.imageData);
  appendWireBytes(out, "thumbnail", message.thumbnailData);
  appendWireMembers(out, parts.between);
  appendWireBytes(out, "voice", message.voiceData);
  appendWireMembers(out, parts.after);
  out += '}';
}

std::optional<ChatMessage> ImWire::readMessage(const sys::Value& value) {
  ChatMessage message;
  Fields fields(value);
  fields.text("messageId", message.messageId);
  int kind = 0;
  // The kind is range-checked as an int before the cast, so an accepted message carries a declared
  // kind; an absent kind gives Unknown.
  fields.integer("kind", kind, 0, static_cast<int>(ChatContentKind::Event));
  message.contentKind = static_cast<ChatContentKind>(kind);
  fields.integer("status", message.status, 0, 255);
  // Timestamps from 0 up to 2^40 seconds are accepted.
  fields.integer("timestamp", message.timestamp, 0, std::int64_t{1} << 40);
  fields.flag("received", message.received);
  // Only 1 or 2 is accepted here, whereas conversationKindOf files any other kind as a group.
  fields.integer("conversationKind", message.conversationKind, kConversationSingle,
                 kConversationGroup);
  fields.text("targetId", message.targetId);
  fields.integer("played", message.played, 0, 1);
  if (const sys::Value* sender = fields.object("sender")) {
    // A sender or group that is present must read whole; a malformed nested record fails the
    // message.
    message.sender = readUser(*sender);
    if (!message.sender) fields.fail();
  }
  if (const sys::Value* group = fields.object("group")) {
    message.targetGroup = readGroup(*group);
    if (!message.targetGroup) fields.fail();
  }
  fields.text("text", message.text);
  fields.bytes("image", message.imageData);
  fields.bytes("thumbnail", message.thumbnailData);
  fields.integer("imageWidth", message.imageWidth, 0, kIntMax);
  fields.integer("imageHeight", message.imageHeight, 0, kIntMax);
  fields.bytes("voice", message.voiceData);
  fields.integer("voiceDuration", message.voiceDuration, 0, kIntMax);
  fields.integer("eventType", message.eventType, 0, kIntMax);
  fields.text("eventDescription", message.eventDescription);
  fields.text("custom", message.customData);
  // No field is required here, not even messageId.
  if (!fields.ok()) return std::nullopt;
  return message;
}

sys::Value ImWire::change(const ImProfileChange& change) {
  // Only the field's own payload key is written: number for the gender, Base64 data for the
  // avatar, and text for the other fields.
  sys::Value value = {{"field", static_cast<int>(change.field)}};
  if (change.field == ImProfileField::Gender)
    value["number"] = change.number;
  else if (change.field == ImProfileField::Avatar)
    value["data"] = crypto::base64Encode(change.data);
  else
    value["text"] = change.text;
  return value;
}

std::optional<ImProfileChange> ImWire::readChange(const sys::Value& value) {
  ImProfileChange change;
  Fields fields(value);
  int field = -1;
  // field starts at -1 because the range check never runs for a missing key; the check below then
  // refuses the record.
  fields.integer("field", field, 0, 5);
  change.field = static_cast<ImProfileField>(field);
  fields.text("text", change.text);
  // The reader accepts all three payload keys whatever the field, while the writer puts only one.
  fields.integer("number", change.number, -kIntMax, kIntMax);
  fields.bytes("data", change.data);
  if (!fields.ok() || field < 0) return std::nullopt;
  return change;
}

sys::Value ImWire::error(const ImError& error) {
  return {{"code", error.code}, {"description", error.description}};
}

std::optional<ImError> ImWire::readError(const sys::Value& value) {
  ImError error;
  Fields fields(value);
  fields.integer("code", error.code, -kIntMax, kIntMax);
  fields.text("description", error.description);
  // A zero code counts as no error, so a record without a code is refused.
  if (!fields.ok() || error.code == 0) return std::nullopt;
  return error;
}

std::string ImWire::text(const sys::Value& value) {
  // The output is compact (indent -1) and keeps non-ASCII characters as they are. Invalid UTF-8 is
  // replaced instead of throwing.
  return value.dump(-1, ' ', false, sys::Value::error_handler_t::replace);
}

}  // namespace services
