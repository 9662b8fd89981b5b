/*
 * Keeps one imReceivers row per session, holding its member, how far it has taken his queue and
 * when it last asked, and works out from those rows how far a member's queue may be cleared.
 * start() and stop() add and remove rows, heard() moves a row forward, takenByAll() takes the
 * lowest place among the sessions that still count, and fallenSilent() pages through silent
 * sessions with a cursor kept across calls.
 */
#include "platform/imcore/ImReceivers.h"

#include <algorithm>

#include "platform/store/Database.h"

namespace services {

std::optional<std::int64_t> ImReceivers::start(const std::string& session,
                                               const std::string& userName, std::int64_t now) {
  // INSERT OR REPLACE gives a restarted session a new rowid and sets its taken back to 0, so it
  // counts as the member's newest session.
  db_.run(
      "INSERT OR REPLACE INTO imReceivers (session, userName, taken, heardAt) VALUES (?, ?, 0, ?)",
      {session, userName, now});
  // A bound at or above the int64 maximum, such as the default size_t maximum, means no limit, so
  // nothing is trimmed.
  if (mostPerName_ >= static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  // The newest row of a table has the largest rowid.
  static constexpr const char* kPast =
      "FROM imReceivers WHERE rowid IN (SELECT rowid FROM imReceivers WHERE userName = ?1 ORDER BY "
      "rowid DESC LIMIT -1 OFFSET ?2)";
  const std::vector<store::SqlValue> past = {userName, static_cast<std::int64_t>(mostPerName_)};
  std::optional<std::int64_t> taken;
  {
    // With mostPerName_ 2 and the member's rows at rowids 5, 7 and 9, OFFSET 2 skips 9 and 7, so
    // row 5 is read here and then deleted. With a bound of 0 the new row falls in the set too.
    auto row = db_.query(std::string("SELECT max(taken) ") + kPast, past);
    if (row.step() && !row.isNull(0)) taken = row.integer(0);
  }
  // The read's statement was finished at the end of the block above, and rows are deleted only
  // when that read found one.
  if (taken) db_.run(std::string("DELETE ") + kPast, past);
  return taken;
}

std::optional<std::string> ImReceivers::stop(const std::string& session) {
  std::optional<std::string> userName;
  {
    auto row = db_.query("SELECT userName FROM imReceivers WHERE session = ?", {session});
    if (row.step()) userName = row.text(0);
  }
  if (userName) db_.run("DELETE FROM imReceivers WHERE session = ?", {session});
  return userName;
}

std::int64_t ImReceivers::taken(const std::string& session) const {
  if (session.empty()) return 0;
  auto row = db_.query("SELECT taken FROM imReceivers WHERE session = ?", {session});
  return row.step() ? row.integer(0) : 0;
}

// taken and heardAt only ever grow. The WHERE skips the write unless taken would rise or heardAt
// is at least kHeardGrain old, so a heardAt of 1000 is rewritten at now 1060 but not at 1030.
bool ImReceivers::heard(const std::string& session, std::int64_t upTo, std::int64_t now) {
  // Nobody has taken what was never queued: a place past the last row ever
  // queued would pass over every message still to come.
  return db_.run(
             "UPDATE imReceivers SET taken = max(taken, min(?2, coalesce((SELECT seq FROM "
             "sqlite_sequence WHERE name = 'imWaiting'), 0))), heardAt = max(heardAt, ?3) WHERE "
             "session = ?1 AND (taken < min(?2, coalesce((SELECT seq FROM sqlite_sequence WHERE "
             "name = 'imWaiting'), 0)) OR heardAt <= ?3 - ?4)",
             {session, upTo, now, kHeardGrain}) > 0;
}

std::optional<std::int64_t> ImReceivers::takenByAll(const std::string& userName,
                                                    std::int64_t now) const {
  // A silentSeconds_ of 0 counts every session however old its heardAt, and min() over no rows
  // gives NULL, hence none.
  const std::int64_t heardSince =
      silentSeconds_ > 0 ? now - silentSeconds_ : std::numeric_limits<std::int64_t>::min();
  auto row = db_.query("SELECT min(taken) FROM imReceivers WHERE userName = ? AND heardAt >= ?",
                       {userName, heardSince});
  if (!row.step() || row.isNull(0)) return std::nullopt;
  return row.integer(0);
}

bool ImReceivers::fallenSilent(std::int64_t now, std::size_t most,
                               std::vector<std::string>& names) {
  if (silentSeconds_ <= 0 || most == 0) return true;
  std::size_t read = 0;
  for (auto row = db_.query(
           "SELECT heardAt, session, userName FROM imReceivers WHERE (heardAt, session) > (?, ?) "
           "AND heardAt < ? ORDER BY heardAt, session LIMIT ?",
           {silentFromTime_, silentFromSession_, now - silentSeconds_,
            static_cast<std::int64_t>(most)});
       row.step(); ++read) {
    silentFromTime_ = row.integer(0);
    silentFromSession_ = row.text(1);
    names.push_back(row.text(2));
  }
  // Reading exactly `most` rows returns false; the next call then finds none and returns true.
  return read < most;
}

}  // namespace services
