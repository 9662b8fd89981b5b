#pragma once
// The sessions that receive what waits for their member. Each device a
// member logs in over the network is a session of his, and each receives
// every message on its own acknowledgement: a session keeps how far it has
// taken his queue (`taken`, a seq) and when it last asked for what waits
// (`heardAt`, calendar seconds). One session's acknowledgement never takes a
// message from another.
//
// A row of a member's queue goes once every session of his that counts has
// taken it: a session counts while it lives and has asked within the
// silence bound. A session that ends releases its share at once; one silent
// past the bound releases it until it asks again (it then gets what still
// waits after its place). With no session counting nothing goes: what waits
// stays for the next session to ask, as for a member with none.
//
// A session starts at the beginning of what waits for its member: what still
// waits when it logs in reaches it too, and waits for it.
//
// Bounded where written: a member keeps at most mostPerName() sessions here,
// and a further one ends his oldest.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace store {
class Database;
}

namespace services {

class ImReceivers {
 public:
  explicit ImReceivers(store::Database& db) : db_(db) {}

  // The sessions one member keeps here (none past it: his oldest ends).
  std::size_t mostPerName() const { return mostPerName_; }
  void setMostPerName(std::size_t most) { mostPerName_ = most; }
  // How long a session may stay silent and still hold what waits for it, in
  // seconds; 0: for ever.
  std::int64_t silentSeconds() const { return silentSeconds_; }
  void setSilentSeconds(std::int64_t seconds) { silentSeconds_ = seconds; }

  // `session` of `userName` starts receiving, heard `now`. When it ended
  // others of his past the bound: the most one of them had taken.
  std::optional<std::int64_t> start(const std::string& session, const std::string& userName,
                                    std::int64_t now);
  // Ends `session`: its member's name, when it was one.
  std::optional<std::string> stop(const std::string& session);
  // How far `session` has taken what waits (0 for none it knows).
  std::int64_t taken(const std::string& session) const;
  // `session` took what waits up to `upTo` (at most the last seq ever
  // queued) and asked `now`: written when either moves its row (the time
  // only once it is a while old, so that asking again and again writes
  // nothing). True when its row changed.
  bool heard(const std::string& session, std::int64_t upTo, std::int64_t now);
  // Up to which seq every counting session of `userName` has taken what
  // waits for him; none while no session of his counts.
  std::optional<std::int64_t> takenByAll(const std::string& userName, std::int64_t now) const;
  // Appends to `names` the members of at most `most` sessions that fell
  // silent since the last call, oldest first. True once none is left.
  bool fallenSilent(std::int64_t now, std::size_t most, std::vector<std::string>& names);

  // A session's time is written again once it is this old.
  static constexpr std::int64_t kHeardGrain = 60;

 private:
  store::Database& db_;
  std::size_t mostPerName_ = std::numeric_limits<std::size_t>::max();
  std::int64_t silentSeconds_ = 0;
  // Where fallenSilent() goes on from: the time and session of the last one
  // it took.
  std::int64_t silentFromTime_ = std::numeric_limits<std::int64_t>::min();
  std::string silentFromSession_;
};

}  // namespace services
