#include "im/ImSessions.h"

#include <openssl/rand.h>

#include <charconv>
#include <stdexcept>
#include <vector>

#include "Bounds.h"
#include "im/ImCallParts.h"
#include "platform/crypto/Hex.h"
#include "platform/crypto/SameSecret.h"
#include "platform/imcore/ImService.h"

namespace sandbox {

namespace {

std::string randomToken() {
  unsigned char bytes[24];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  return crypto::lowerHex(bytes, sizeof bytes);
}

}  // namespace

ImSessions::ImSessions(SandboxStore& store, Database& db, services::ImService& service)
    : store_(store), db_(db), service_(service) {}

std::optional<ImSessions::Session> ImSessions::find(const std::string& token) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImSessions");
  if (token.empty()) return std::nullopt;
  const std::string hash = SandboxStore::tokenHash(token);
  // A member's session lives as long as the platform session it was opened
  // with: the platform's logout or the token's expiry ends it too. The count
  // is read before the store: a logout after it shows at the next check.
  const std::uint64_t ended = store_.endedSessions();
  const std::int64_t now = SandboxStore::now();
  if (auto known = known_.find(hash); known != known_.end()) {
    const KnownSession& kept = known->second;
    if (kept.endedSessions == ended &&
        (kept.platformExpiresAt == 0 || now < kept.platformExpiresAt))
      return kept.session;
    known_.erase(known);
  }
  std::optional<Session> found;
  std::int64_t platformExpiresAt = 0;
  bool live = false;
  {
    // The read ends before the write below: a read still open could not turn
    // into a write once a command has written on the commands' connection.
    auto row = db_.query(
        "SELECT s.userName, s.serial, s.platformTokenHash = '', t.expiresAt FROM imSessions s "
        "LEFT JOIN tokens t ON t.tokenHash = s.platformTokenHash AND s.platformTokenHash <> '' "
        "WHERE s.tokenHash = ?",
        {hash});
    if (!row.step()) return std::nullopt;
    found = Session{hash, row.text(0), row.integer(1)};
    const bool withoutPlatform = row.integer(2) != 0;
    if (!withoutPlatform && !row.isNull(3)) platformExpiresAt = row.integer(3);
    live = withoutPlatform || platformExpiresAt > now;
  }
  if (!live) {
    store::Transaction ending(db_, true);
    remove(hash);
    ending.commit();
    return std::nullopt;
  }
  // Bounded: a store of many sessions is read again rather than held whole.
  if (known_.size() >= bounds::kMostKnownImSessions) known_.clear();
  known_[hash] = KnownSession{*found, platformExpiresAt, ended};
  return found;
}

std::int64_t ImSessions::platformExpiresAt(const std::string& tokenHash) const {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImSessions");
  const auto known = known_.find(tokenHash);
  return known == known_.end() ? 0 : known->second.platformExpiresAt;
}

std::string ImSessions::open(const std::string& userName, std::int64_t serial,
                             const std::string& platformToken) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImSessions");
  const std::string token = randomToken();
  const std::string hash = SandboxStore::tokenHash(token);
  store::Transaction opening(db_, true);
  db_.run(
      "INSERT INTO imSessions (tokenHash, userName, serial, issuedAt, platformTokenHash) "
      "VALUES (?, ?, ?, ?, ?)",
      {hash, userName, serial, SandboxStore::now(),
       platformToken.empty() ? std::string() : SandboxStore::tokenHash(platformToken)});
  db_.run("UPDATE imSerials SET session = ? WHERE serial = ?", {hash, serial});
  // The session receives what waits for its name on its own acknowledgement,
  // what waits now included, in the same write.
  service_.openSession(hash, userName);
  // The name's oldest sessions past the bound end: the newest row of a
  // table has the largest rowid.
  std::vector<std::string> past;
  for (auto row = db_.query(
           "SELECT tokenHash FROM imSessions WHERE userName = ? ORDER BY rowid DESC LIMIT -1 "
           "OFFSET ?",
           {userName, bounds::kMostSessionsPerImName});
       row.step();)
    past.push_back(row.text(0));
  for (const auto& ended : past) remove(ended);
  opening.commit();
  return token;
}

void ImSessions::end(const Session& session) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImSessions");
  store::Transaction ending(db_, true);
  remove(session.tokenHash);
  ending.commit();
}

void ImSessions::setSerial(const Session& session, std::int64_t serial) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImSessions");
  store::Transaction resuming(db_, true);
  db_.run("UPDATE imSessions SET serial = ? WHERE tokenHash = ?", {serial, session.tokenHash});
  db_.run("UPDATE imSerials SET session = ? WHERE serial = ?", {session.tokenHash, serial});
  db_.run(
      "DELETE FROM imSerials WHERE session = ?1 AND serial NOT IN (SELECT serial FROM imSerials "
      "WHERE session = ?1 ORDER BY serial DESC LIMIT ?2)",
      {session.tokenHash, bounds::kMostSerialsPerImSession});
  resuming.commit();
  known_.erase(session.tokenHash);
}

void ImSessions::removeEnded() {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImSessions");
  std::vector<std::string> ended;
  for (auto row = db_.query(
           "SELECT s.tokenHash FROM imSessions s WHERE s.platformTokenHash <> '' AND NOT EXISTS "
           "(SELECT 1 FROM tokens t WHERE t.tokenHash = s.platformTokenHash AND t.expiresAt > ?)",
           {SandboxStore::now()});
       row.step();)
    ended.push_back(row.text(0));
  if (ended.empty()) return;
  store::Transaction ending(db_, true);
  for (const auto& hash : ended) remove(hash);
  ending.commit();
}

void ImSessions::remove(const std::string& tokenHash) {
  db_.run("DELETE FROM imSessions WHERE tokenHash = ?", {tokenHash});
  db_.run("DELETE FROM imSerials WHERE session = ?", {tokenHash});
  // What waits for its name no longer waits for it.
  service_.endSession(tokenHash);
  known_.erase(tokenHash);
}

bool ImSessions::carriesBackstage(const sys::Value& parameters) const {
  const auto backstage =
      ImCallParts::boundedText(parameters, "backstageSecret", bounds::kMostImSecret);
  return backstage && crypto::sameSecret(*backstage, backstageSecret_);
}

std::optional<std::string> ImSessions::platformSessionFor(const std::string& userName,
                                                          const sys::Value& parameters) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImSessions");
  const auto memberId = platformMemberOf(userName);
  if (!memberId) return std::string();
  if (carriesBackstage(parameters)) return std::string();
  const auto token = ImCallParts::boundedText(parameters, "platformToken", bounds::kMostImSecret);
  if (!token) return std::nullopt;
  // The platform's live sessions, read on this connection (the commands'
  // own is theirs, under their lock).
  const auto member = SandboxStore::memberForToken(db_, *token);
  if (!member || std::to_string(*member) != *memberId) return std::nullopt;
  return token;
}

bool ImSessions::namesNoMember(const std::string& userName) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImSessions");
  const auto memberId = platformMemberOf(userName);
  if (!memberId) return false;
  std::int64_t id = 0;
  const char* end = memberId->data() + memberId->size();
  const auto read = std::from_chars(memberId->data(), end, id);
  // Digits past any member id the store can hold name nobody.
  if (read.ec != std::errc() || read.ptr != end) return true;
  return !SandboxStore::memberExists(db_, id);
}

std::int64_t ImSessions::newSerialFor(const std::string& userName) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImSessions");
  const std::int64_t serial = service_.newSerial();
  db_.run("INSERT OR REPLACE INTO imSerials (serial, userName) VALUES (?, ?)", {serial, userName});
  return serial;
}

bool ImSessions::isOwnMessageId(const std::string& id, const Session& caller) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImSessions");
  const auto serial = messageIdSerial(id);
  if (!serial) return false;
  // The session's own serial was remembered as his when it was made.
  if (caller.serial > 0 && *serial == caller.serial) return true;
  auto row = db_.query("SELECT userName FROM imSerials WHERE serial = ?", {*serial});
  return row.step() && row.text(0) == caller.userName;
}

std::optional<std::int64_t> ImSessions::messageIdSerial(const std::string& id) {
  if (id.size() < 4 || id.size() > 40 || id[0] != 'm') return std::nullopt;
  const std::size_t dot = id.find('.');
  if (dot == std::string::npos || dot == 1 || dot + 1 == id.size() || dot > 19) return std::nullopt;
  for (std::size_t i = 1; i < id.size(); ++i) {
    if (i != dot && (id[i] < '0' || id[i] > '9')) return std::nullopt;
  }
  return std::stoll(id.substr(1, dot - 1));
}

std::optional<std::string> ImSessions::platformMemberOf(const std::string& userName) {
  const std::string prefix = "HDQ";
  if (userName.size() <= prefix.size() || userName.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  for (std::size_t i = prefix.size(); i < userName.size(); ++i) {
    if (userName[i] < '0' || userName[i] > '9') return std::nullopt;
  }
  return userName.substr(prefix.size());
}

std::string ImSessions::freeNameSql(std::string_view column) {
  const std::string name(column);
  return "NOT (" + name + " GLOB 'HDQ[0-9]*' AND substr(" + name + ", 4) NOT GLOB '*[^0-9]*')";
}

}  // namespace sandbox
