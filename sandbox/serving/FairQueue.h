#pragma once
// Who goes next on a lane of threads that several askers share: the jobs
// waiting for the lane's threads, what each asker runs and has waiting, and
// the rule that picks the next job. No threads and no sockets here: the lane
// (WorkLanes) holds the lock and the threads, and asks this queue.
//
// The rule, whole.
//
// Who asks: the peer address the socket sees; the session the request names
// (its bearer token; the requests of an address that name none are one
// session of their own); the name that session is of, when the lane knows it
// (a session it does not know is a name of its own); and whether that name
// is a platform member's, whose session is bound to his platform session,
// or a free name's, which anyone may make without end (so is a session the
// lane does not know, and a request that names none). Many askers may stand
// behind one address: every client of a sandbox on loopback, a carrier's
// members behind one NAT.
//
// Who may run: a session runs at most `threadsEachSession` of the lane's
// threads at once, an address at most `threadsEachAddress` (its requests
// that name no session have only the address's share). Free names run at
// most `freeThreads` together and `freeThreadsEachAddress` of one address:
// a member's job finds a thread that no crowd of free names holds, and the
// free names of one address leave one to those of the others.
//
// Who goes next, of the jobs that may run: members' before free names' (who
// share what is left); then the one whose address runs the fewest; of
// those, the one whose session runs the fewest; then the one whose name runs
// the fewest; between equals, the one that came first. So a session that
// runs nothing goes before the sessions of its address that run something,
// however many jobs they have waiting and however long they have waited. A
// session's own jobs go in the order they came.
//
// Who waits: past `waitingEachAddress` jobs waiting for an address, or
// `waitingEachSession` for a session (that names one), the asker's next job
// is not kept. A
// job whose connection goes while it waits is taken out (cancel()).
//
// A queue made without shares is first come first served and counts nothing.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace sandbox {

// Who asks for a job (see FairQueue).
struct Asker {
  std::string address;  // the peer address the socket sees
  std::string session;  // the bearer token the request carries; empty: none
  std::string name;     // whose the session is, when known; empty: not known
  bool member = false;  // the name is a platform member's
  // His session's key: the address's own for the requests that name none.
  std::string sessionKey() const { return session.empty() ? "-" + address : "s" + session; }
};

// `Job` carries `std::uint64_t id` (its connection: one job a connection at
// a time) and `Asker asker`.
template <typename Job>
class FairQueue {
 public:
  // Each asker's share of the lane's threads and of its waiting jobs.
  struct Shares {
    std::size_t threadsEachAddress = kAny;
    std::size_t threadsEachSession = kAny;
    std::size_t freeThreads = kAny;
    std::size_t freeThreadsEachAddress = kAny;
    std::size_t waitingEachAddress = kAny;
    std::size_t waitingEachSession = kAny;
  };

  // First come first served.
  FairQueue() = default;
  // Shared fairly between askers.
  explicit FairQueue(Shares shares) : fair_(true), shares_(shares) {}

  bool empty() const { return waiting_ == 0; }
  std::size_t size() const { return waiting_; }

  // Keeps `job` to run; false, and nothing kept, when its asker has his
  // share of the waiting jobs already.
  bool push(Job job) {
    if (!fair_) {
      fifo_.push_back(std::move(job));
      ++waiting_;
      return true;
    }
    const Keys keys = keysOf(job.asker);
    if (countOf(addresses_, keys.address).waiting >= shares_.waitingEachAddress ||
        (!job.asker.session.empty() &&
         countOf(sessions_, keys.session).waiting >= shares_.waitingEachSession))
      return false;
    auto [found, made] = lines_.try_emplace(keys.line);
    Line& line = found->second;
    if (made) {
      line.sessionless = job.asker.session.empty();
      line.member = job.asker.member;
      line.address = &addresses_[keys.address];
      line.session = &sessions_[keys.session];
      line.name = &names_[keys.name];
    }
    ++line.address->waiting;
    ++line.session->waiting;
    ++line.name->waiting;
    lineOf_[job.id] = keys.line;
    line.jobs.emplace_back(arrivals_++, std::move(job));
    ++waiting_;
    return true;
  }

  // The next job to run, counted as running until finished(); nothing when
  // every waiting job's asker runs his share.
  std::optional<Job> take() {
    if (waiting_ == 0) return std::nullopt;
    if (!fair_) {
      Job job = std::move(fifo_.front());
      fifo_.pop_front();
      --waiting_;
      return job;
    }
    auto best = lines_.end();
    Rank bestRank{};
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
      const Line& line = it->second;
      if ((!line.sessionless && line.session->running >= shares_.threadsEachSession) ||
          line.address->running >= shares_.threadsEachAddress)
        continue;
      if (!line.member && (freeRunning_ >= shares_.freeThreads ||
                           line.address->freeRunning >= shares_.freeThreadsEachAddress))
        continue;
      const Rank rank{!line.member, line.address->running, line.session->running,
                      line.name->running, line.jobs.front().first};
      if (best == lines_.end() || rank < bestRank) {
        best = it;
        bestRank = rank;
      }
    }
    if (best == lines_.end()) return std::nullopt;
    Line& line = best->second;
    Job job = std::move(line.jobs.front().second);
    line.jobs.pop_front();
    for (Count* count : {line.address, line.session, line.name}) {
      --count->waiting;
      ++count->running;
    }
    if (!line.member) {
      ++line.address->freeRunning;
      ++freeRunning_;
    }
    lineOf_.erase(job.id);
    if (line.jobs.empty()) lines_.erase(best);
    --waiting_;
    return job;
  }

  // A job taken has run: its asker runs one fewer.
  void finished(const Asker& asker) {
    if (!fair_) return;
    const Keys keys = keysOf(asker);
    if (!asker.member) {
      if (freeRunning_ > 0) --freeRunning_;
      const auto address = addresses_.find(keys.address);
      if (address != addresses_.end() && address->second.freeRunning > 0)
        --address->second.freeRunning;
    }
    release(addresses_, keys.address, &Count::running);
    release(sessions_, keys.session, &Count::running);
    release(names_, keys.name, &Count::running);
  }

  // Takes out the job of connection `id` while it waits (its connection
  // went); nothing when none of its waits.
  std::optional<Job> cancel(std::uint64_t id) {
    if (!fair_) {
      for (auto it = fifo_.begin(); it != fifo_.end(); ++it) {
        if (it->id != id) continue;
        Job job = std::move(*it);
        fifo_.erase(it);
        --waiting_;
        return job;
      }
      return std::nullopt;
    }
    const auto of = lineOf_.find(id);
    if (of == lineOf_.end()) return std::nullopt;
    const auto found = lines_.find(of->second);
    lineOf_.erase(of);
    if (found == lines_.end()) return std::nullopt;
    auto& jobs = found->second.jobs;
    for (auto it = jobs.begin(); it != jobs.end(); ++it) {
      if (it->second.id != id) continue;
      Job job = std::move(it->second);
      jobs.erase(it);
      if (jobs.empty()) lines_.erase(found);
      const Keys keys = keysOf(job.asker);
      release(addresses_, keys.address, &Count::waiting);
      release(sessions_, keys.session, &Count::waiting);
      release(names_, keys.name, &Count::waiting);
      --waiting_;
      return job;
    }
    return std::nullopt;
  }

 private:
  static constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

  struct Count {
    std::size_t running = 0;
    std::size_t freeRunning = 0;  // of `running`, free names' (an address's)
    std::size_t waiting = 0;
  };
  // An asker's keys: his address, his session (the address's own for the
  // requests that name none), his name (the session's when not known), and
  // the line of his jobs (one a session at an address, and apart while the
  // lane did not know the session yet).
  struct Keys {
    std::string address, session, name, line;
  };
  static Keys keysOf(const Asker& asker) {
    Keys keys;
    keys.address = asker.address;
    keys.session = asker.sessionKey();
    keys.name = asker.name.empty() ? keys.session : "n" + asker.name;
    keys.line = asker.address + "\n" + keys.session + (asker.member ? "\nm" : "\nf");
    return keys;
  }
  // The jobs of one session at one address waiting, in the order they came
  // (each with its arrival), and the counts of its address, session and name.
  struct Line {
    std::deque<std::pair<std::uint64_t, Job>> jobs;
    bool sessionless = false;  // no share of its own: only its address's
    bool member = false;
    Count* address = nullptr;
    Count* session = nullptr;
    Count* name = nullptr;
  };
  // Lower first: members' before free names', then the address's, the
  // session's and the name's jobs running, then the arrival.
  using Rank = std::tuple<bool, std::size_t, std::size_t, std::size_t, std::uint64_t>;

  static Count countOf(const std::unordered_map<std::string, Count>& counts,
                       const std::string& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? Count{} : it->second;
  }
  // One fewer of `what`; an asker who runs and waits nothing is forgotten.
  static void release(std::unordered_map<std::string, Count>& counts, const std::string& key,
                      std::size_t Count::*what) {
    const auto it = counts.find(key);
    if (it == counts.end()) return;
    if (it->second.*what > 0) --(it->second.*what);
    if (it->second.running == 0 && it->second.waiting == 0) counts.erase(it);
  }

  bool fair_ = false;
  Shares shares_;
  std::size_t waiting_ = 0;
  std::size_t freeRunning_ = 0;  // free names' jobs running
  std::uint64_t arrivals_ = 0;
  std::deque<Job> fifo_;  // first come first served
  // By key (Keys). A line's counts live while it has jobs waiting.
  std::unordered_map<std::string, Count> addresses_, sessions_, names_;
  std::unordered_map<std::string, Line> lines_;
  std::unordered_map<std::uint64_t, std::string> lineOf_;  // a waiting job's line, by its id
};

}  // namespace sandbox
