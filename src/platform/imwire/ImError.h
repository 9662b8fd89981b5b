#pragma once
// Errors of the instant-messaging service: an integer code and a description.
#include <string>

namespace services {

struct ImError {
  int code = 0;
  std::string description;

  bool operator==(const ImError&) const = default;
};

// Codes the service answers with: the service's own table of codes, which the
// chat turns into texts. A refusal uses the code of the table that names it.
inline constexpr int kImErrorUnknownUser = 801003;  // user name not registered
inline constexpr int kImErrorWrongPassword = 801004;
inline constexpr int kImErrorGroupLimit = 808003;  // too many groups for one owner
inline constexpr int kImErrorGroupFull = 810009;   // "超出群上限": a group past its size
inline constexpr int kImErrorDownloadFailed = 860015;
inline constexpr int kImErrorInvalidUserName = 863001;
inline constexpr int kImErrorInvalidPassword = 863002;
inline constexpr int kImErrorNotLoggedIn = 863004;
inline constexpr int kImErrorNotMediaMessage = 864001;
inline constexpr int kImErrorEmptyMessage = 865002;
inline constexpr int kImErrorNotGroupMember = 865004;  // "no longer in the group"
inline constexpr int kImErrorUnknownConversationKind = 866001;
// A conversation that is not there: by its partner's user name, or its group id.
inline constexpr int kImErrorInvalidConversationUser = 866002;
inline constexpr int kImErrorInvalidConversationGroup = 866003;
inline constexpr int kImErrorNoSuchGroup = 867001;  // "groupId 无效"
// A group request that the member may not make: removing members is the
// owner's ("group 相关字段无效").
inline constexpr int kImErrorNotGroupOwner = 867002;
inline constexpr int kImErrorUserExists = 898001;
inline constexpr int kImErrorInvalidParameter = 898003;
inline constexpr int kImErrorInvalidMessage = 865001;  // content a device may not send
// The device's own history refused a read (its file cannot be opened, or is
// of a schema this client does not know), an update or an insert (a full
// disk) or a delete: the message stays where it was (at the service, or in
// its field).
inline constexpr int kImErrorDatabaseDelete = 861000;
inline constexpr int kImErrorDatabaseUpdate = 861001;
inline constexpr int kImErrorDatabaseQuery = 861002;
inline constexpr int kImErrorDatabaseInsert = 861003;
inline constexpr int kImErrorServerInternal = 898000;  // the server's answer unusable
inline constexpr int kImErrorServerTimeout = 898030;   // the server did not answer

// What a request that needs a login answers without one.
inline ImError notLoggedIn() {
  return ImError{kImErrorNotLoggedIn, "not logged in"};
}

// The code for a conversation id ("<target>_<kind>") that names no
// conversation: by its kind, 1 a partner, 2 a group.
int missingConversationCode(const std::string& conversationId);

}  // namespace services
