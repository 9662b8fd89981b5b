// Commands of the investment circle's moments: the friends' moments, sharing
// one of the member's projects as a moment, deleting a moment.
//
//   follows(followerId -> members, followedId -> members, since)
//       who follows whom; the moments list shows the moments of the members
//       the member follows, and his own
//   moments(momentId PRIMARY KEY, userId -> members, projectId, shareTime, record)
//       `record` holds projectId, projectType, type, title, content, key1-3
//       and value1-3 as the member wrote them (decoded); shareTime is local
//       "yyyy-MM-dd HH:mm:ss"
//
// The client sends the free texts percent-escaped and reads them back with
// their "\u" escapes decoded, as the platform's server stores and answers
// them: the texts are stored decoded and answered with every non-ASCII
// character (and the backslash) written as a backslash-u escape.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Bounds.h"
#include "commands/CircleMoments.h"
#include "commands/CommandRegistry.h"
#include "commands/Paging.h"
#include "platform/foundation/JsonText.h"
#include "shared/command/ReturnCodes.h"
#include "store/Ledger.h"
#include "store/ProjectCatalogue.h"

namespace sandbox {
namespace {

constexpr int kLastType = 18;

// The moment's texts, in the order the answers carry them.
constexpr const char* kTextKeys[] = {"title", "content", "key1",   "key2",
                                     "key3",  "value1",  "value2", "value3"};

void seedCircle(SandboxStore& store, const sys::Value& seed) {
  Database& db = store.database();
  if (const sys::Value* follows = sys::find(seed, "follows")) {
    if (!follows->is_array()) badSeed("\"follows\" must be an array");
    for (const auto& pair : *follows) {
      const sys::Value* follower = sys::find(pair, "userId");
      const sys::Value* followed = sys::find(pair, "follows");
      if (!follower || !follower->is_number_integer() || !followed || !followed->is_array()) {
        badSeed("a follow needs the integer \"userId\" and the array \"follows\"");
      }
      for (const auto& id : *followed) {
        db.run("INSERT INTO follows (followerId, followedId, since) VALUES (?, ?, ?)",
               {follower->get<std::int64_t>(), sys::integerValue(id), SandboxStore::now()});
      }
    }
  }
  // The members' counts follow the follows, whatever their records said.
  std::vector<std::int64_t> members;
  for (auto rows = db.query("SELECT userId FROM members"); rows.step();) {
    members.push_back(rows.integer(0));
  }
  for (std::int64_t userId : members) circle::recountFollows(store, userId);
  if (const sys::Value* moments = sys::find(seed, "moments")) {
    if (!moments->is_array()) badSeed("\"moments\" must be an array");
    for (const auto& moment : *moments) {
      const sys::Value* momentId = sys::find(moment, "momentId");
      const sys::Value* userId = sys::find(moment, "userId");
      const auto shareTime = sys::stringAt(moment, "shareTime");
      if (!momentId || !momentId->is_number_integer() || !userId || !shareTime) {
        badSeed("a moment needs \"momentId\", \"userId\" and \"shareTime\"");
      }
      sys::Value record = sys::Value::object();
      for (const auto& [key, value] : moment.items()) {
        if (key != "momentId" && key != "userId" && key != "shareTime") record[key] = value;
      }
      db.run(
          "INSERT INTO moments (momentId, userId, projectId, shareTime, record) "
          "VALUES (?, ?, ?, ?, ?)",
          {momentId->get<std::int64_t>(), sys::integerValue(*userId),
           sys::integerValue(record.value("projectId", sys::Value(0))), *shareTime,
           compactJson(record)});
    }
  }
}

const StoreExtensionRegistration circleTables({
    "circle",
    1,
    [](Database& db) {
      db.exec(R"sql(
        CREATE TABLE follows (
          followerId INTEGER NOT NULL REFERENCES members(userId),
          followedId INTEGER NOT NULL REFERENCES members(userId),
          since INTEGER NOT NULL,
          PRIMARY KEY (followerId, followedId)
        );
        CREATE TABLE moments (
          momentId INTEGER PRIMARY KEY AUTOINCREMENT,
          userId INTEGER NOT NULL REFERENCES members(userId),
          projectId INTEGER NOT NULL,
          shareTime TEXT NOT NULL,
          record TEXT NOT NULL
        );
        CREATE INDEX momentsByAuthor ON moments (userId);
      )sql");
    },
    seedCircle,
});

// A text as the platform's server answers it: ASCII as it is, every other
// character and the backslash as "\uXXXX" (a surrogate pair beyond U+FFFF).
std::string withUnicodeEscapes(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  auto unit = [&out](std::uint32_t u) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(u >> shift) & 15]);
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 && c != '\\') {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::uint32_t cp = c;
    std::size_t length = 1;
    if (c >= 0xF0) {
      cp = c & 0x07;
      length = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      length = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      length = 2;
    }
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// Characters of a UTF-8 text.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// The moment's row: its author and the texts with their escapes.
sys::Value momentRow(SandboxStore& store, std::int64_t momentId, std::int64_t userId,
                     const std::string& shareTime, const sys::Value& record) {
  sys::Value row = sys::Value::object();
  row["momentId"] = momentId;
  row["userId"] = userId;
  const sys::Value author = store.memberRecord(userId, false).value_or(sys::Value::object());
  row["userName"] = author.value("userName", sys::Value());
  row["headImg"] = author.value("headImg", sys::Value());
  row["projectId"] = record.value("projectId", sys::Value());
  row["projectType"] = record.value("projectType", sys::Value());
  row["type"] = record.value("type", sys::Value());
  for (const char* key : kTextKeys) {
    const auto text = sys::stringAt(record, key);
    row[key] = text ? sys::Value(withUnicodeEscapes(*text)) : sys::Value();
  }
  row["shareTime"] = shareTime;
  return row;
}

}  // namespace

namespace circle {

void recountFollows(SandboxStore& store, std::int64_t userId) {
  Database& db = store.database();
  auto subNum = db.query("SELECT COUNT(*) FROM follows WHERE followerId = ?", {userId});
  auto subedNum = db.query("SELECT COUNT(*) FROM follows WHERE followedId = ?", {userId});
  subNum.step();
  subedNum.step();
  store.updateMemberProfile(userId,
                            {{"subNum", subNum.integer(0)}, {"subedNum", subedNum.integer(0)}});
}

void appendMomentRows(SandboxStore& store, Statement& rows, sys::Value& result) {
  while (rows.step()) {
    auto record = sys::JsonText::read(rows.text(3));
    if (!record) throw DatabaseError("a stored moment is malformed");
    result.push_back(momentRow(store, rows.integer(0), rows.integer(1), rows.text(2), *record));
  }
}

}  // namespace circle

namespace {

// secondDic: token, userId, [shareType, sts], page, size. The moments of the
// members the member follows and his own, newest first; element 1 `number`
// and `totalNumber`, rows from element 2.
sys::Value momentsList(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  auto page = pageOf(request.secondDic);
  if (!page) return answer(returncode::kBadParameter);

  Database& db = request.store.database();
  const char* kVisible =
      "FROM moments WHERE userId = ?1 OR userId IN "
      "(SELECT followedId FROM follows WHERE followerId = ?1) ";
  auto count = db.query(std::string("SELECT COUNT(*) ") + kVisible, {*member});
  const std::int64_t total = count.step() ? count.integer(0) : 0;

  sys::Value result = answer(0, sys::Value::object());
  auto rows = db.query(std::string("SELECT momentId, userId, shareTime, record ") + kVisible +
                           "ORDER BY shareTime DESC, momentId DESC LIMIT ?2 OFFSET ?3",
                       {*member, page->size, page->offset()});
  circle::appendMomentRows(request.store, rows, result);
  result[1]["number"] = result.size() - 2;
  result[1]["totalNumber"] = total;
  return result;
}

// secondDic: token, userId, projectId, projectType, type, title, content,
// key1-3, value1-3 (the texts percent-escaped). The project must be one the
// member started or holds. Element 1: {"momentId"}.
sys::Value shareMoment(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const sys::Value& in = request.secondDic;

  const sys::Value* projectIdValue = sys::find(in, "projectId");
  if (!projectIdValue) return answer(returncode::kBadParameter);
  const std::int64_t projectId = sys::integerValue(*projectIdValue);
  auto project = projects::find(request.store, projectId);
  if (!project) return answer(returncode::kNoSuchProject);
  const bool initiated = project->initiatorId == *member;
  if (!initiated && !projects::holding(request.store, *member, projectId)) {
    return answer(returncode::kNoRight);
  }
  if (const sys::Value* projectType = sys::find(in, "projectType")) {
    if (sys::intValue(*projectType) != project->projectType)
      return answer(returncode::kBadParameter);
  }
  const sys::Value* typeValue = sys::find(in, "type");
  const int type = typeValue ? sys::intValue(*typeValue) : 0;
  if (type < 1 || type > kLastType) return answer(returncode::kBadParameter);

  sys::Value record = sys::Value::object();
  record["projectId"] = projectId;
  record["projectType"] = std::to_string(project->projectType);
  record["type"] = type;
  for (const char* key : kTextKeys) {
    auto text = unescapedText(in, key);
    if (!text) return answer(returncode::kBadParameter);
    const std::size_t limit = std::string(key) == "content" ? bounds::kMostMomentContentCharacters
                                                            : bounds::kMostMomentLabelCharacters;
    if (characters(*text) > limit) return answer(returncode::kContentRefused);
    record[key] = *text;
  }

  Database& db = request.store.database();
  Transaction transaction(db);
  db.run("INSERT INTO moments (userId, projectId, shareTime, record) VALUES (?, ?, ?, ?)",
         {*member, projectId, ledger::timeText(), compactJson(record)});
  const std::int64_t momentId = db.lastInsertId();
  transaction.commit();
  sys::Value created = sys::Value::object();
  created["momentId"] = momentId;
  return answer(0, std::move(created));
}

// secondDic: userId, token, momentId. Only the author deletes a moment.
sys::Value deleteMoment(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const sys::Value* momentIdValue = sys::find(request.secondDic, "momentId");
  if (!momentIdValue) return answer(returncode::kBadParameter);
  const std::int64_t momentId = sys::integerValue(*momentIdValue);
  Database& db = request.store.database();
  {
    // The read ends before the write (see SandboxStore::createMember).
    auto author = db.query("SELECT userId FROM moments WHERE momentId = ?", {momentId});
    if (!author.step()) return answer(returncode::kBadParameter);
    if (author.integer(0) != *member) return answer(returncode::kNoRight);
  }
  db.run("DELETE FROM moments WHERE momentId = ?", {momentId});
  return answer(0);
}

const CommandRegistration momentsListRegistration(haldren::Command::momentsList, momentsList);
const CommandRegistration shareMomentRegistration(haldren::Command::shareMoment, shareMoment);
const CommandRegistration deleteMomentRegistration(haldren::Command::deleteMoment, deleteMoment);

}  // namespace
}  // namespace sandbox
