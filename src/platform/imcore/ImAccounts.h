#pragma once
// The service's accounts: their passwords (as given in memory; salted
// digests in a kept store), their profiles, and their avatars kept beside
// the profiles and named in them by their digests.
#include <optional>
#include <string>
#include <vector>

#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ChatUser.h"
#include "platform/imwire/ImError.h"
#include "platform/imwire/ImProfileChange.h"

namespace store {
class Database;
}

namespace services {

class ImAccounts {
 public:
  // `kept`: a service kept on disk, which keeps only the passwords' digests.
  ImAccounts(store::Database& db, bool kept) : db_(db), kept_(kept) {}

  std::optional<ImError> registerAccount(const std::string& userName, const std::string& password);
  std::optional<ImError> authenticate(const std::string& userName,
                                      const std::string& password) const;
  std::optional<ImError> updateProfile(const std::string& userName, const ImProfileChange& change);
  // With his avatar's bytes.
  std::optional<ChatUser> user(const std::string& userName) const;
  // His avatar named by its digest, its bytes not read.
  std::optional<ChatUser> namedUser(const std::string& userName) const;
  std::optional<std::string> avatar(const std::string& userName, const std::string& digest) const;
  static ChatUser keptUser(const std::string& userName, const std::string& record);
  bool hasAccount(const std::string& userName) const;
  void ensureAccount(const std::string& userName);
  std::vector<std::string> userNames() const;  // sorted
  static std::string avatarURL(const std::string& userName, int version);
  // `group` with every member's profile, each naming his avatar
  // (namedUser); a member without an account stays as he is.
  ChatGroup withProfiles(ChatGroup group) const;

 private:
  struct Account;
  // `withAvatar` false: his avatar named, its bytes not read.
  std::optional<Account> account(const std::string& userName, bool withAvatar = true) const;
  void saveAccount(const std::string& userName, const Account& account);

  store::Database& db_;
  // A service in memory keeps passwords as given; one kept on disk keeps
  // only their digests.
  bool kept_;
};

}  // namespace services
