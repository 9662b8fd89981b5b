// Commands of the settings: logout, the nickname and the member's profile
// values, the avatar, and the feedback messages.
//
//   feedback(messageId, userId -> members, question, writtenAt)
//       the members' messages to the platform, as received (decoded)
#include <string>

#include "CommandRegistry.h"
#include "shell/GetDeviceIPAdress.h"

namespace sandbox {
namespace {

constexpr int kSessionExpired = 1;
constexpr int kNicknameTaken = 4;
constexpr int kBadInput = 16;
constexpr int kTooLong = 1013;
constexpr std::size_t kMaxQuestion = 500;

// The six profile values the client sends back with a nickname change.
constexpr const char* kProfileKeys[] = {"marital",  "address",    "educate",
                                        "industry", "occupation", "income"};

const StoreExtensionRegistration registration({
    "settings",
    1,
    [](Database& db) {
      db.exec(R"sql(
        CREATE TABLE feedback (
          messageId INTEGER PRIMARY KEY AUTOINCREMENT,
          userId INTEGER NOT NULL REFERENCES members(userId),
          question TEXT NOT NULL,
          writtenAt INTEGER NOT NULL
        );
      )sql");
    },
    {},
});

// A free text the client sends percent-escaped, decoded; absent when missing
// or not UTF-8.
std::optional<std::string> unescaped(const sys::Value& parameters, const char* key) {
  auto escaped = sys::stringAt(parameters, key);
  if (!escaped) return std::nullopt;
  return haldren::GetDeviceIPAdress::URLDecodedString(*escaped);
}

std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// A picture name as the upload hands it out: a plain file name ending in
// ".png" (letters, digits, ".", "_", "-"; no "..").
bool isPictureName(const std::string& name) {
  if (name.size() <= 4 || name.size() > 128 || name.find("..") != std::string::npos) return false;
  if (name.compare(name.size() - 4, 4, ".png") != 0) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

// secondDic: token, userId. The token stops working.
sys::Value loginOut(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(kSessionExpired);
  request.store.revokeToken(sys::stringAt(request.secondDic, "token").value_or(""));
  return answer(0);
}

// secondDic: the six profile values, token, userId, userName (escaped).
sys::Value userInfoReset(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(kSessionExpired);
  const auto nickname = unescaped(request.secondDic, "userName");
  if (!nickname || nickname->empty()) return answer(kBadInput);
  const bool taken =
      request.store.database()
          .query(
              "SELECT 1 FROM members WHERE json_extract(profile, '$.userName') = ? AND "
              "userId <> ?",
              {*nickname, *member})
          .step();
  if (taken) return answer(kNicknameTaken);
  sys::Value fields = sys::Value::object();
  for (const char* key : kProfileKeys) {
    if (const sys::Value* value = sys::find(request.secondDic, key)) {
      if (!value->is_null() && !value->is_string()) return answer(kBadInput);
      fields[key] = *value;
    }
  }
  fields["userName"] = *nickname;
  request.store.updateMemberProfile(*member, fields);
  return answer(0);
}

// secondDic: token, userId, image (the upload's file name).
sys::Value userImageReset(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(kSessionExpired);
  const std::string image = sys::stringAt(request.secondDic, "image").value_or("");
  if (!isPictureName(image)) return answer(kBadInput);
  request.store.updateMemberProfile(*member, {{"headImg", image}});
  return answer(0);
}

// secondDic: token, userId, question (escaped), type 49.
sys::Value leaveMessage(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(kSessionExpired);
  const auto question = unescaped(request.secondDic, "question");
  const sys::Value* type = sys::find(request.secondDic, "type");
  if (!question || question->empty() || !type || sys::intValue(*type) != 49) {
    return answer(kBadInput);
  }
  if (characters(*question) > kMaxQuestion) return answer(kTooLong);
  request.store.database().run(
      "INSERT INTO feedback (userId, question, writtenAt) VALUES (?, ?, ?)",
      {*member, *question, SandboxStore::now()});
  return answer(0);
}

const CommandRegistration loginOutRegistration(haldren::Command::loginOut, loginOut);
const CommandRegistration userInfoResetRegistration(haldren::Command::userInfoReset, userInfoReset);
const CommandRegistration userImageResetRegistration(haldren::Command::userImageReset,
                                                     userImageReset);
const CommandRegistration leaveMessageRegistration(haldren::Command::leaveMessage, leaveMessage);

}  // namespace
}  // namespace sandbox
