#pragma once
// A platform command and an IM call as a client makes them, for the
// benchmarks that play members and strangers against the sandbox.
#include <httplib.h>

#include <cstdint>
#include <string>
#include <utility>

#include "account/IMUserName.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/Md5.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Settings.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImWire.h"
#include "shared/command/StringEncryption.h"

namespace loadbench {

// The body of a platform command, as the client sends it.
inline std::string commandBody(const sys::Settings& settings, const char* name, int alias,
                               const sys::Value& secondDic) {
  const sys::Value pair =
      sys::Value::array({sys::Value{{"command", name}, {"alias", alias}}, secondDic});
  const auto cipher = haldren::StringEncryption().encrypt(
      sys::JsonText::writeCompact(pair).value_or("[]"), settings.commandKey, settings.commandIV);
  return cipher ? crypto::base64Encode(*cipher) : std::string();
}

// A member's everyday command (the project list's first page) as a whole
// HTTP request, for the benchmarks that time one on a socket of their own.
inline std::string commandRequest(const sys::Settings& settings) {
  const std::string body = commandBody(settings, "controlLine", 6190, {{"page", 1}});
  return "POST /center/command HTTP/1.1\r\nHost: 127.0.0.1\r\norigin: " + settings.clientMarker +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The answer a platform command's answer body carries; null when it carries
// none.
inline sys::Value commandReply(const sys::Settings& settings, const std::string& body) {
  const auto bytes = crypto::base64Decode(body);
  const auto plain =
      bytes ? haldren::StringEncryption().decrypt(*bytes, settings.commandKey, settings.commandIV)
            : std::nullopt;
  const auto answer = plain ? sys::JsonText::read(*plain) : std::nullopt;
  return answer && answer->is_array() && !answer->empty() ? *answer : sys::Value();
}

// The whole answer of a platform command sent on `client`; null when there
// is none.
inline sys::Value commandAnswer(httplib::Client& client, const sys::Settings& settings,
                                const char* name, int alias, const sys::Value& secondDic) {
  const std::string body = commandBody(settings, name, alias, secondDic);
  auto result = client.Post("/center/command", {{"origin", settings.clientMarker}}, body,
                            "application/x-www-form-urlencoded");
  if (!result || result->status != 200) return nullptr;
  return commandReply(settings, result->body);
}

// An IM member as a client of its own makes one.
struct Member {
  Member(std::string named) : name(std::move(named)) {}  // NOLINT: built from a name
  std::string name;
  std::string token;
  std::int64_t serial = 0;
  int next = 1;
  std::string freshId() { return "m" + std::to_string(serial) + "." + std::to_string(next++); }
};

inline sys::Value call(httplib::Client& client, const std::string& name,
                       const sys::Value& parameters, const std::string& token = {}) {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  auto result =
      client.Post("/im/" + name, headers, services::ImWire::text(parameters), "application/json");
  return result ? sys::JsonText::read(result->body).value_or(sys::Value()) : sys::Value();
}

// Logs `member` in (password: his name and "-pw"), a fresh session and
// serial each time: whether a session came.
inline bool logIn(httplib::Client& client, Member& member) {
  const sys::Value credentials = {{"userName", member.name}, {"password", member.name + "-pw"}};
  const sys::Value login = call(client, "login", credentials);
  member.token = sys::stringAt(login, "token").value_or("");
  const sys::Value* serial = sys::find(login, "serial");
  member.serial = serial && serial->is_number_integer() ? serial->get<std::int64_t>() : 0;
  return !member.token.empty();
}

// Registers `member` (his password his name and "-pw") and logs him in.
inline bool join(httplib::Client& client, Member& member) {
  call(client, "register", {{"userName", member.name}, {"password", member.name + "-pw"}});
  return logIn(client, member);
}

// The platform's login command (its alias, and its secondDic for `number`
// with the password's MD5 hex `digest`), as the client sends it.
inline constexpr int kLoginAlias = 6001;
inline sys::Value loginCommand(const std::string& number, const std::string& digest) {
  return {{"mobileNbr", number},  {"password", digest},
          {"loginIp", "0.0.0.0"}, {"loginMac", "02:00:00:00:00:00"},
          {"loginType", 51},      {"machineType", "bench"}};
}

// Logs the platform's member `number` in (password in the clear, sent as
// its MD5 as the client does) and then his IM name with that platform
// session, as the member's phone does: his IM session is bound to his
// platform session, not a free name's. Whether a session came.
inline bool logInMember(httplib::Client& client, const sys::Settings& settings,
                        const std::string& number, const std::string& password, Member& member) {
  const sys::Value reply = commandAnswer(client, settings, "login", kLoginAlias,
                                         loginCommand(number, crypto::md5Hex(password)));
  if (!reply.is_array() || reply.size() < 2 || reply[0].value("returnCode", -1) != 0) return false;
  const std::string platformToken = sys::stringAt(reply[1], "token").value_or("");
  const sys::Value* userId = sys::find(reply[1], "userId");
  if (platformToken.empty() || !userId) return false;
  const std::string id = sys::describe(*userId);
  member.name = haldren::IMUserName::forMember(id);
  const sys::Value credentials = {{"userName", member.name},
                                  {"password", id + settings.imPasswordSuffix},
                                  {"platformToken", platformToken}};
  call(client, "register", credentials);
  const sys::Value login = call(client, "login", credentials);
  member.token = sys::stringAt(login, "token").value_or("");
  const sys::Value* serial = sys::find(login, "serial");
  member.serial = serial && serial->is_number_integer() ? serial->get<std::int64_t>() : 0;
  return !member.token.empty();
}

// An IM answer's code: 0, the error's code, or -1 for none.
inline int answerCode(const sys::Value& answer) {
  if (!answer.is_object()) return -1;
  const sys::Value* error = sys::find(answer, "error");
  if (!error) return 0;
  const sys::Value* code = error->is_object() ? sys::find(*error, "code") : nullptr;
  return code && code->is_number_integer() ? code->get<int>() : -1;
}

// The send's answer: 0, the error's code, or -1 for none.
inline int sendCode(httplib::Client& client, Member& from, services::ChatMessage message, int kind,
                    const std::string& target) {
  message.messageId = from.freshId();
  message.conversationKind = kind;
  message.targetId = target;
  return answerCode(
      call(client, "send", {{"message", services::ImWire::message(message)}}, from.token));
}

}  // namespace loadbench
