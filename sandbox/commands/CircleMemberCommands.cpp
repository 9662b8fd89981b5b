// Commands of the circle's members: another member's moments, follows and
// fans, following and unfollowing, and finding registered members among the
// phone contacts a member uploads.
//
//   contactMatches(listId PRIMARY KEY, ownerId -> members, contactId -> members,
//                  name, acknowledged, UNIQUE (ownerId, contactId))
//       a registered member found among the contacts `ownerId` uploaded, with
//       the name the owner gave him; `acknowledged` once the client confirmed
//       the download (feedbackContacts)
//
// Follows live in the circle's `follows` table (CircleCommands.cpp). Every
// command that carries a token takes the member from it (and refuses a
// `userId` that is not the token's). `subscribeList` serves the follows of
// the member it names to a member's session only; `subscribedList` carries
// no token and serves the public fans list of the member it names.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Bounds.h"
#include "commands/CircleMoments.h"
#include "commands/CommandRegistry.h"
#include "commands/Paging.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/PercentEscape.h"
#include "shared/command/ReturnCodes.h"

namespace sandbox {
namespace {

const StoreExtensionRegistration circleMemberTables({
    "circleMembers",
    1,
    [](Database& db) {
      db.exec(R"sql(
        CREATE TABLE contactMatches (
          listId INTEGER PRIMARY KEY AUTOINCREMENT,
          ownerId INTEGER NOT NULL REFERENCES members(userId),
          contactId INTEGER NOT NULL REFERENCES members(userId),
          name TEXT NOT NULL,
          acknowledged INTEGER NOT NULL DEFAULT 0,
          UNIQUE (ownerId, contactId)
        );
      )sql");
    },
    {},
});

std::optional<std::int64_t> idAt(const sys::Value& secondDic, const char* key) {
  const sys::Value* value = sys::find(secondDic, key);
  if (!value || !(value->is_number_integer() || value->is_string())) return std::nullopt;
  const std::int64_t id = sys::integerValue(*value);
  if (id <= 0) return std::nullopt;
  return id;
}

bool follows(SandboxStore& store, std::int64_t follower, std::int64_t followed) {
  return store.database()
      .query("SELECT 1 FROM follows WHERE followerId = ? AND followedId = ?", {follower, followed})
      .step();
}

// A member as the follow lists show him.
sys::Value memberRow(SandboxStore& store, std::int64_t userId) {
  const sys::Value record = store.memberRecord(userId, false).value_or(sys::Value::object());
  return {{"userId", userId},
          {"userName", record.value("userName", sys::Value())},
          {"headImg", record.value("headImg", sys::Value())}};
}

// The member a public list is asked for: `shareId`, else `userId`.
std::optional<std::int64_t> listOwner(const CommandRequest& request) {
  if (auto shareId = idAt(request.secondDic, "shareId")) return shareId;
  return idAt(request.secondDic, "userId");
}

// secondDic: token, userId, shareId (the member whose moments; the member
// himself when absent) or shareType and sts, page, size. Rows from element 1,
// newest first.
sys::Value userMomentsList(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  auto page = pageOf(request.secondDic);
  if (!page) return answer(returncode::kBadParameter);
  const std::int64_t author = idAt(request.secondDic, "shareId").value_or(*member);
  if (!request.store.memberExists(author)) return answer(returncode::kNoSuchMember);
  sys::Value result = answer(0);
  auto rows = request.store.database().query(
      "SELECT momentId, userId, shareTime, record FROM moments WHERE userId = ? "
      "ORDER BY shareTime DESC, momentId DESC LIMIT ? OFFSET ?",
      {author, page->size, page->offset()});
  circle::appendMomentRows(request.store, rows, result);
  return result;
}

// secondDic: token, userId, shareId, page, size. The members `shareId`
// follows (the session's member without one), in the order he followed
// them; element 1 `number`, rows from element 2.
sys::Value subscribeList(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  auto owner = listOwner(request);
  if (!owner) return answer(returncode::kBadParameter);
  auto page = pageOf(request.secondDic, bounds::kMostFollowsPage);
  if (!page) return answer(returncode::kBadParameter);
  if (!request.store.memberExists(*owner)) return answer(returncode::kNoSuchMember);
  sys::Value result = answer(0, sys::Value::object());
  auto rows = request.store.database().query(
      "SELECT followedId FROM follows WHERE followerId = ? ORDER BY since, rowid "
      "LIMIT ? OFFSET ?",
      {*owner, page->size, page->offset()});
  while (rows.step()) result.push_back(memberRow(request.store, rows.integer(0)));
  result[1]["number"] = result.size() - 2;
  return result;
}

// secondDic: userId, shareId, page, size (no token). The members who follow
// `shareId`, rows from element 1, each with `isSubscribe` the character code
// of whether `shareId` follows him back ('1' 49, '0' 48).
sys::Value subscribedList(CommandRequest& request) {
  auto owner = listOwner(request);
  if (!owner) return answer(returncode::kBadParameter);
  auto page = pageOf(request.secondDic);
  if (!page) return answer(returncode::kBadParameter);
  if (!request.store.memberExists(*owner)) return answer(returncode::kNoSuchMember);
  sys::Value result = answer(0);
  auto rows = request.store.database().query(
      "SELECT followerId FROM follows WHERE followedId = ? ORDER BY since, rowid "
      "LIMIT ? OFFSET ?",
      {*owner, page->size, page->offset()});
  while (rows.step()) {
    const std::int64_t fan = rows.integer(0);
    sys::Value row = memberRow(request.store, fan);
    row["isSubscribe"] = follows(request.store, *owner, fan) ? '1' : '0';
    result.push_back(std::move(row));
  }
  return result;
}

// secondDic: token, userId, shareUserId. Follows (or unfollows) another
// member; doing it twice changes nothing.
sys::Value changeFollow(CommandRequest& request, bool follow) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  auto other = idAt(request.secondDic, "shareUserId");
  if (!other || *other == *member) return answer(returncode::kBadParameter);
  if (!request.store.memberExists(*other)) return answer(returncode::kNoSuchMember);
  Database& db = request.store.database();
  Transaction transaction(db);
  if (follow) {
    db.run("INSERT OR IGNORE INTO follows (followerId, followedId, since) VALUES (?, ?, ?)",
           {*member, *other, SandboxStore::now()});
  } else {
    db.run("DELETE FROM follows WHERE followerId = ? AND followedId = ?", {*member, *other});
  }
  circle::recountFollows(request.store, *member);
  circle::recountFollows(request.store, *other);
  transaction.commit();
  return answer(0);
}

sys::Value subscribeUser(CommandRequest& request) {
  return changeFollow(request, true);
}

sys::Value unSubscribeUser(CommandRequest& request) {
  return changeFollow(request, false);
}

// secondDic: token, userId, shareUserId. Element 1 {"isSubscribe": 1 or 0}.
sys::Value isSubscribeUser(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  auto other = idAt(request.secondDic, "shareUserId");
  if (!other) return answer(returncode::kBadParameter);
  if (!request.store.memberExists(*other)) return answer(returncode::kNoSuchMember);
  return answer(0, {{"isSubscribe", follows(request.store, *member, *other) ? 1 : 0}});
}

// secondDic: token, userId, contact: a JSON object as text, a contact's
// number to his name (percent-escaped): keyed by number, so that two
// contacts of one name are two contacts. Every number of a registered member
// becomes (or renews) a match with the name given: the uploader's own number
// too, so that his own entry shows among the members and is not offered an
// invitation to the platform he is on.
sys::Value uploadContacts(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const auto text = sys::stringAt(request.secondDic, "contact");
  if (!text) return answer(returncode::kBadParameter);
  const auto contacts = sys::JsonText::read(*text);
  if (!contacts || !contacts->is_object() || contacts->size() > bounds::kMostUploadedContacts) {
    return answer(returncode::kBadParameter);
  }
  Database& db = request.store.database();
  Transaction transaction(db);
  for (const auto& [number, escapedName] : contacts->items()) {
    if (!escapedName.is_string() ||
        escapedName.get_ref<const std::string&>().size() > bounds::kMostContactNameBytes) {
      return answer(returncode::kBadParameter);
    }
    auto contactId = request.store.memberIdByMobile(number);
    if (!contactId) continue;
    const std::string& escaped = escapedName.get_ref<const std::string&>();
    const std::string name = sys::removingPercentEscapes(escaped).value_or(escaped);
    db.run(
        "INSERT INTO contactMatches (ownerId, contactId, name) VALUES (?, ?, ?) "
        "ON CONFLICT (ownerId, contactId) DO UPDATE SET name = excluded.name",
        {*member, *contactId, name});
  }
  transaction.commit();
  return answer(0);
}

// secondDic: token, userId. Rows from element 1: every registered member
// found among the member's contacts, {listId, contactId, mobileNbr, name,
// isSubscribe (1 or 0)}.
sys::Value downloadContacts(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  sys::Value result = answer(0);
  auto rows = request.store.database().query(
      "SELECT m.listId, m.contactId, members.mobileNbr, m.name FROM contactMatches m "
      "JOIN members ON members.userId = m.contactId WHERE m.ownerId = ? ORDER BY m.listId",
      {*member});
  while (rows.step()) {
    const std::int64_t contactId = rows.integer(1);
    result.push_back({{"listId", rows.integer(0)},
                      {"contactId", contactId},
                      {"mobileNbr", rows.text(2)},
                      {"name", rows.text(3)},
                      {"isSubscribe", follows(request.store, *member, contactId) ? 1 : 0}});
  }
  return result;
}

// secondDic: token, userId, listId: the downloaded rows' ids joined by ",".
// Every id must be one of the member's own matches.
sys::Value feedbackContacts(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const auto text = sys::stringAt(request.secondDic, "listId");
  if (!text || text->empty()) return answer(returncode::kBadParameter);
  std::vector<std::int64_t> ids;
  std::size_t start = 0;
  while (start <= text->size()) {
    const std::size_t comma = std::min(text->find(',', start), text->size());
    const std::string part = text->substr(start, comma - start);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
        part.size() > 18) {
      return answer(returncode::kBadParameter);
    }
    ids.push_back(std::stoll(part));
    start = comma + 1;
  }
  Database& db = request.store.database();
  Transaction transaction(db);
  for (std::int64_t id : ids) {
    if (db.run("UPDATE contactMatches SET acknowledged = 1 WHERE listId = ? AND ownerId = ?",
               {id, *member}) == 0) {
      return answer(returncode::kNoRight);
    }
  }
  transaction.commit();
  return answer(0);
}

const CommandRegistration userMomentsListRegistration(haldren::Command::userMomentsList,
                                                      userMomentsList);
const CommandRegistration subscribeListRegistration(haldren::Command::subscribeList, subscribeList);
const CommandRegistration subscribedListRegistration(haldren::Command::subscribedList,
                                                     subscribedList);
const CommandRegistration subscribeUserRegistration(haldren::Command::subscribeUser, subscribeUser);
const CommandRegistration unSubscribeUserRegistration(haldren::Command::unSubscribeUser,
                                                      unSubscribeUser);
const CommandRegistration isSubscribeUserRegistration(haldren::Command::isSubscribeUser,
                                                      isSubscribeUser);
const CommandRegistration uploadContactsRegistration(haldren::Command::uploadContacts,
                                                     uploadContacts);
const CommandRegistration downloadContactsRegistration(haldren::Command::downloadContacts,
                                                       downloadContacts);
const CommandRegistration feedbackContactsRegistration(haldren::Command::feedbackContacts,
                                                       feedbackContacts);

}  // namespace
}  // namespace sandbox
