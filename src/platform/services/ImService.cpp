#include "platform/services/ImService.h"

#include <algorithm>
#include <cctype>

namespace services {

namespace {
ImError error(int code, const char* description) {
  return ImError{code, description};
}
}  // namespace

std::optional<ImError> ImService::registerAccount(const std::string& userName,
                                                  const std::string& password) {
  bool blank = std::any_of(userName.begin(), userName.end(),
                           [](unsigned char c) { return std::isspace(c) != 0; });
  if (userName.empty() || blank) return error(kImErrorInvalidUserName, "invalid user name");
  if (password.empty()) return error(kImErrorInvalidPassword, "invalid password");
  if (accounts_.count(userName) != 0) return error(kImErrorUserExists, "user exists");
  Account account;
  account.password = password;
  account.profile.userName = userName;
  accounts_.emplace(userName, std::move(account));
  return std::nullopt;
}

std::optional<ImError> ImService::authenticate(const std::string& userName,
                                               const std::string& password) const {
  auto it = accounts_.find(userName);
  if (it == accounts_.end()) return error(kImErrorUnknownUser, "user not registered");
  if (it->second.password != password) return error(kImErrorWrongPassword, "wrong password");
  return std::nullopt;
}

std::optional<ImError> ImService::updateProfile(const std::string& userName,
                                                const ImProfileChange& change) {
  auto it = accounts_.find(userName);
  if (it == accounts_.end()) return error(kImErrorUnknownUser, "user not registered");
  Account& account = it->second;
  ChatUser& profile = account.profile;
  switch (change.field) {
    case ImProfileField::Nickname:
      profile.nickname = change.text;
      break;
    case ImProfileField::Signature:
      profile.signature = change.text;
      break;
    case ImProfileField::Region:
      profile.region = change.text;
      break;
    case ImProfileField::Gender:
      if (change.number < 0 || change.number > 2) {
        return error(kImErrorInvalidParameter, "invalid gender");
      }
      profile.gender = change.number;
      break;
    case ImProfileField::Avatar:
      if (change.data.empty()) return error(kImErrorInvalidParameter, "empty avatar");
      profile.avatarData = change.data;
      profile.avatarURL = avatarURL(userName, ++account.avatarVersion);
      break;
    default:
      return error(kImErrorInvalidParameter, "unknown field");
  }
  return std::nullopt;
}

std::optional<ChatUser> ImService::user(const std::string& userName) const {
  auto it = accounts_.find(userName);
  if (it == accounts_.end()) return std::nullopt;
  return it->second.profile;
}

bool ImService::hasAccount(const std::string& userName) const {
  return accounts_.count(userName) != 0;
}

std::vector<std::string> ImService::userNames() const {
  std::vector<std::string> names;
  for (const auto& entry : accounts_) names.push_back(entry.first);
  return names;
}

std::string ImService::avatarURL(const std::string& userName, int version) {
  return "im-local://avatar/" + userName + "?v=" + std::to_string(version);
}

}  // namespace services
