#include "platform/imcore/ImWaitingQueue.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/JsonText.h"
#include "platform/imcore/ImAccounts.h"
#include "platform/imcore/ImGroups.h"
#include "platform/imcore/ImMediaFiles.h"
#include "platform/imwire/ImWire.h"
#include "platform/store/Database.h"

namespace services {

namespace {
// What waits for a member of a group change: its event, or the group. The
// row names the change's record, kept once for everyone told of it.
constexpr const char* kChangeEventKind = "groupEvent";
constexpr const char* kChangeGroupKind = "groupChange";

bool listsMember(const std::vector<ChatUser>& members, const std::string& who) {
  return std::any_of(members.begin(), members.end(),
                     [&](const ChatUser& member) { return member.userName == who; });
}
}  // namespace

void ImWaitingQueue::queue(const std::string& userName, const std::optional<ChatMessage>& message,
                           const std::optional<ChatGroup>& group, std::optional<std::int64_t> media,
                           std::optional<std::int64_t>* shared) {
  std::string body;
  if (shared && message) {
    if (!*shared) {
      db_.run("INSERT INTO imRecords (body) VALUES (?)", {ImWire::text(ImWire::message(*message))});
      *shared = db_.lastInsertId();
    }
  } else {
    body = ImWire::text(message ? ImWire::message(*message) : ImWire::group(*group));
  }
  db_.run("INSERT INTO imWaiting (userName, kind, body, media, record) VALUES (?, ?, ?, ?, ?)",
          {userName, std::string(message ? "message" : "group"), std::move(body),
           media ? store::SqlValue(*media) : store::SqlValue(nullptr),
           shared && *shared ? store::SqlValue(**shared) : store::SqlValue(nullptr)});
  if (onQueued_) onQueued_(userName);
}

void ImWaitingQueue::queueChange(const std::string& userName, bool event, std::int64_t record) {
  db_.run("INSERT INTO imWaiting (userName, kind, body, record) VALUES (?, ?, '', ?)",
          {userName, std::string(event ? kChangeEventKind : kChangeGroupKind), record});
  if (onQueued_) onQueued_(userName);
}

std::vector<ImWaitingQueue::Waiting> ImWaitingQueue::waiting(const std::string& userName,
                                                             const std::string& session,
                                                             std::int64_t after, std::size_t limit,
                                                             bool readBack, bool* cut) const {
  std::vector<Waiting> out;
  if (cut) *cut = false;
  // What the session acknowledged waits no more for it, removed or kept for
  // the member's other sessions.
  after = std::max(after, takenBy(session));
  auto row = db_.query(
      "SELECT w.seq, w.kind, coalesce(r.body, w.body), m.id, m.image, m.thumbnail, m.voice, "
      "m.imageFile, m.voiceFile, w.record FROM imWaiting w LEFT JOIN imRecords r ON r.id = "
      "w.record LEFT JOIN imMedia m ON m.id = w.media WHERE w.userName = ? AND w.seq > ? ORDER BY "
      "w.seq LIMIT ?",
      {userName, after, static_cast<std::int64_t>(limit)});
  // The group changes read, each once however many of its items wait.
  std::map<std::int64_t, std::shared_ptr<const GroupChange>> changes;
  while (row.step()) {
    Waiting item;
    item.seq = row.integer(0);
    const std::string kind = row.text(1);
    item.isMessage = kind == "message" || kind == kChangeEventKind;
    std::string text = row.text(2);
    if (kind == kChangeEventKind || kind == kChangeGroupKind) {
      auto& change = changes[row.isNull(9) ? 0 : row.integer(9)];
      if (!change) change = ImGroups::readChange(std::move(text));
      // What cannot be read back is skipped, and goes with the
      // acknowledgement.
      if (!change || (item.isMessage && !change->event)) continue;
      item.inGroup = listsMember(change->group.members, userName);
      if (readBack) {
        ChatGroup shown = accounts_.withProfiles(change->group);
        shown.isMember = item.inGroup;
        if (item.isMessage) {
          item.message = *change->event;
          item.message->targetGroup = std::move(shown);
        } else {
          item.group = std::move(shown);
        }
      } else {
        item.change = change;
      }
      out.push_back(std::move(item));
      continue;
    }
    if (!readBack && row.isNull(3)) {
      // Written whole by queue(); only a text cut short is left out.
      if (text.size() < 2 || text.front() != '{' || text.back() != '}') continue;
      item.stored = std::move(text);
      out.push_back(std::move(item));
      continue;
    }
    const sys::Value body = sys::JsonText::read(text).value_or(sys::Value());
    if (item.isMessage)
      item.message = ImWire::readMessage(body);
    else
      item.group = ImWire::readGroup(body);
    if (item.message && !row.isNull(3)) {
      // The media kept once for every member it waits for.
      item.message->imageData = row.text(4);
      item.message->thumbnailData = row.text(5);
      item.message->voiceData = row.text(6);
      if (!media_.readKeptMedia(row.integer(3), row.isNull(7) ? std::string() : row.text(7),
                                row.isNull(8) ? std::string() : row.text(8), *item.message)) {
        // Not readable now: what is read ends before it, and the member's
        // device, which acknowledges only what it was given, asks for it
        // again (a message never goes unread past a moment's failure).
        if (cut) *cut = true;
        break;
      }
    } else {
      item.stored = std::move(text);
    }
    // What cannot be read back is skipped, and goes with the acknowledgement.
    if (item.message || item.group) out.push_back(std::move(item));
  }
  return out;
}

void ImWaitingQueue::acknowledge(const std::string& userName, std::int64_t upTo) {
  forgetWaiting(userName, upTo);
}

namespace {
std::int64_t calendarNow() {
  return static_cast<std::int64_t>(sys::CalendarClock::now());
}
}  // namespace

void ImWaitingQueue::unsettle(const std::string& userName, std::int64_t endedTaken) {
  auto [it, added] = unsettled_.emplace(userName, endedTaken);
  if (!added) it->second = std::max(it->second, endedTaken);
}

void ImWaitingQueue::openSession(const std::string& session, const std::string& userName) {
  // Sessions of his ended past the bound let go of what they held.
  if (auto ended = receivers_.start(session, userName, calendarNow())) unsettle(userName, *ended);
}

void ImWaitingQueue::endSession(const std::string& session) {
  const std::int64_t taken = takenBy(session);
  noted_.erase(session);
  // What it took goes once no session of its member that counts still needs
  // it: written by applyAcknowledgements(), not in the caller's write.
  if (auto userName = receivers_.stop(session)) unsettle(*userName, taken);
}

void ImWaitingQueue::acknowledgeLater(const std::string& userName, const std::string& session,
                                      std::int64_t upTo) {
  if (session.empty()) return;
  // Noted even when it took nothing new: the session was heard.
  auto [it, added] = noted_.emplace(session, Noted{userName, upTo});
  if (!added) it->second.upTo = std::max(it->second.upTo, upTo);
}

std::int64_t ImWaitingQueue::takenBy(const std::string& session) const {
  if (session.empty()) return 0;
  const auto it = noted_.find(session);
  return std::max(it == noted_.end() ? 0 : it->second.upTo, receivers_.taken(session));
}

bool ImWaitingQueue::releaseSilentSessions(std::size_t most) {
  std::vector<std::string> names;
  const bool done = receivers_.fallenSilent(calendarNow(), most, names);
  for (const auto& userName : names) unsettle(userName, 0);
  return done;
}

bool ImWaitingQueue::settle(const std::string& userName, std::int64_t endedTaken,
                            std::size_t& budget) {
  constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
  if (budget == 0) return false;
  // A member looked at costs a row of the budget even when nothing of his
  // goes: many members due at once (sessions fallen silent) take many short
  // writes, not one long one.
  auto spend = [&](std::size_t rows) {
    if (budget != kAll) budget -= std::min(budget, std::max<std::size_t>(rows, 1));
  };
  // With no session of his counting, what an ended one took goes and the
  // rest stays for the next one to ask.
  const std::int64_t floor = receivers_.takenByAll(userName, calendarNow()).value_or(endedTaken);
  if (floor <= 0) {
    spend(0);
    return true;
  }
  // Where the rows this write may take end for him: all of them, or the
  // last row within the budget.
  std::int64_t bound = floor;
  if (budget != kAll) {
    auto last = db_.query(
        "SELECT seq FROM imWaiting WHERE userName = ? AND seq <= ? ORDER BY seq LIMIT 1 OFFSET ?",
        {userName, floor, static_cast<std::int64_t>(budget - 1)});
    if (last.step()) bound = last.integer(0);
  }
  spend(forgetWaiting(userName, bound));
  return bound == floor;
}

bool ImWaitingQueue::applyAcknowledgements(std::size_t mostRows) {
  if (noted_.empty() && unsettled_.empty()) return true;
  // The files of media whose rows a failed write leaves in the store stay.
  const std::size_t droppedBefore = media_.droppedCount();
  std::vector<std::string> settled;
  try {
    store::Transaction transaction(db_, true);
    // What each session took: a row of its own each, whatever it lets go.
    const std::int64_t now = calendarNow();
    for (const auto& [session, noted] : noted_) {
      if (receivers_.heard(session, noted.upTo, now)) unsettle(noted.userName, 0);
    }
    std::size_t budget = mostRows;
    for (const auto& [userName, endedTaken] : unsettled_) {
      if (!settle(userName, endedTaken, budget)) break;
      settled.push_back(userName);
    }
    transaction.commit();
  } catch (...) {
    media_.keepDroppedFiles(droppedBefore);
    throw;
  }
  noted_.clear();
  for (const auto& userName : settled) unsettled_.erase(userName);
  return unsettled_.empty();
}

std::size_t ImWaitingQueue::forgetWaiting(const std::string& userName, std::int64_t upTo) {
  std::vector<std::int64_t> media;
  std::vector<std::int64_t> records;
  for (auto row = db_.query(
           "SELECT DISTINCT media, record FROM imWaiting WHERE userName = ? AND seq <= ? AND "
           "(media IS NOT NULL OR record IS NOT NULL)",
           {userName, upTo});
       row.step();) {
    if (!row.isNull(0)) media.push_back(row.integer(0));
    if (!row.isNull(1)) records.push_back(row.integer(1));
  }
  const int removed =
      db_.run("DELETE FROM imWaiting WHERE userName = ? AND seq <= ?", {userName, upTo});
  dropUnused(media, records);
  return static_cast<std::size_t>(std::max(removed, 0));
}

void ImWaitingQueue::dropUnused(const std::vector<std::int64_t>& media,
                                const std::vector<std::int64_t>& records) {
  for (const std::int64_t id : media) {
    std::vector<std::string> files;
    for (auto row = db_.query("SELECT imageFile, voiceFile FROM imMedia WHERE id = ?", {id});
         row.step();) {
      if (!row.isNull(0)) files.push_back(row.text(0));
      if (!row.isNull(1)) files.push_back(row.text(1));
    }
    const int dropped = db_.run(
        "DELETE FROM imMedia WHERE id = ? AND NOT EXISTS (SELECT 1 FROM imWaiting WHERE media = ?)",
        {id, id});
    if (dropped > 0) media_.dropFiles(files);
  }
  for (const std::int64_t id : records) {
    db_.run(
        "DELETE FROM imRecords WHERE id = ? AND NOT EXISTS (SELECT 1 FROM imWaiting WHERE record "
        "= ?)",
        {id, id});
  }
}

std::size_t ImWaitingQueue::waitingCount(const std::string& userName) const {
  auto row = db_.query(
      "SELECT count(*) FROM imWaiting WHERE userName = ? AND kind IN ('message', 'groupEvent')",
      {userName});
  row.step();
  return static_cast<std::size_t>(row.integer(0));
}

}  // namespace services
