// Commands of the settings side of the account: logout, the nickname and
// the avatar of the member's record, and the feedback messages.
#include <string>

#include "Bounds.h"
#include "commands/CommandRegistry.h"
#include "shared/command/ReturnCodes.h"
#include "store/AccountStore.h"

namespace sandbox {
namespace {

// An uploaded picture's stored name: letters, digits, ".", "_", "-", no
// "..", ending in ".png".
bool isStoredPictureName(const std::string& name) {
  if (name.size() < 5 || name.find("..") != std::string::npos) return false;
  if (name.compare(name.size() - 4, 4, ".png") != 0) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// secondDic: token, userId. The token stops working.
sys::Value loginOut(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  request.store.revokeToken(sys::stringAt(request.secondDic, "token").value_or(""));
  return answer(0);
}

// secondDic: the six profile values (marital, address, educate, industry,
// occupation, income), token, userId, userName (the escaped nickname, which
// no other member may hold: 4).
sys::Value userInfoReset(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  auto nickname = unescapedText(request.secondDic, "userName");
  if (!nickname || nickname->empty() || nickname->size() > bounds::kMostNickname) {
    return answer(returncode::kBadParameter);
  }
  // A nickname names one member: another member's is refused even when the
  // client skipped (or raced) its availability check.
  if (account::nicknameTaken(request.store, *nickname, *member))
    return answer(returncode::kMemberExists);
  sys::Value fields = sys::Value::object();
  fields["userName"] = *nickname;
  for (const char* key : {"marital", "address", "educate", "industry", "occupation", "income"}) {
    const sys::Value* value = sys::find(request.secondDic, key);
    if (value && (value->is_string() || value->is_number() || value->is_null()))
      fields[key] = *value;
  }
  request.store.updateMemberProfile(*member, fields);
  return answer(0);
}

// secondDic: token, userId, image (the stored name of an upload).
sys::Value userImageReset(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const std::string image = sys::stringAt(request.secondDic, "image").value_or("");
  if (!isStoredPictureName(image)) return answer(returncode::kBadParameter);
  sys::Value fields = sys::Value::object();
  fields["headImg"] = image;
  request.store.updateMemberProfile(*member, fields);
  return answer(0);
}

// secondDic: token, userId, question (escaped), type (49). A question over
// bounds::kMostQuestion bytes: 1013.
sys::Value leaveMessage(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  auto question = unescapedText(request.secondDic, "question");
  const sys::Value* type = sys::find(request.secondDic, "type");
  if (!question || question->empty() || !type || sys::intValue(*type) != 49) {
    return answer(returncode::kBadParameter);
  }
  // Too long a message is content the member can mend.
  if (question->size() > bounds::kMostQuestion) return answer(returncode::kContentRefused);
  request.store.database().run(
      "INSERT INTO feedback (userId, question, createdAt) VALUES (?, ?, ?)",
      {*member, *question, SandboxStore::now()});
  return answer(0);
}

const StoreExtensionRegistration feedbackTables({
    "settings",
    1,
    [](Database& db) {
      db.exec(R"sql(
        CREATE TABLE feedback (
          messageId INTEGER PRIMARY KEY AUTOINCREMENT,
          userId INTEGER NOT NULL REFERENCES members(userId),
          question TEXT NOT NULL,
          createdAt INTEGER NOT NULL
        );
      )sql");
    },
    [](SandboxStore&, const sys::Value&) {},
});

const CommandRegistration loginOutRegistration(haldren::Command::loginOut, loginOut);
const CommandRegistration userInfoResetRegistration(haldren::Command::userInfoReset, userInfoReset);
const CommandRegistration userImageResetRegistration(haldren::Command::userImageReset,
                                                     userImageReset);
const CommandRegistration leaveMessageRegistration(haldren::Command::leaveMessage, leaveMessage);

}  // namespace
}  // namespace sandbox
