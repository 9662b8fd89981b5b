#pragma once
// Who goes next on a lane of threads that several askers share: the jobs
// waiting for the lane's threads, what each asker runs and has waiting, and
// the rule that picks the next job. No threads and no sockets here: the lane
// (WorkLanes) holds the lock and the threads, and asks this queue.
//
// The rule, whole:
//   - an asker is the peer address the socket sees and the session (the
//     Authorization) the request carries;
//   - a job whose connection has gone is dropped before anything else;
//   - a job whose address runs its share of the threads, or whose session
//     runs its share, waits;
//   - of the others, the job whose asker runs the fewest (the more of its
//     address's and its session's counts) goes first, and between equals the
//     one that came first;
//   - past an address's (or a session's) share of the waiting jobs, its next
//     job is not kept.
// A lane made without shares is first come first served, and counts nothing.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace sandbox {

// Who asks for a job: the peer address the socket sees, and the session the
// request names (its Authorization; empty without one).
struct Asker {
  std::string address;
  std::string session;
};

// `Job` carries `Asker asker` and answers `bool gone() const` (its
// connection has closed: nobody reads its answer).
template <typename Job>
class FairQueue {
 public:
  // Each asker's share of the lane's threads and of its waiting jobs.
  struct Shares {
    std::size_t threadsEachAddress = 1;
    std::size_t threadsEachSession = 1;
    std::size_t waitingEachAddress = 1;
    std::size_t waitingEachSession = 1;
  };

  // First come first served.
  FairQueue() = default;
  // Shared fairly between askers.
  explicit FairQueue(Shares shares) : fair_(true), shares_(shares) {}

  bool empty() const { return jobs_.empty(); }
  std::size_t size() const { return jobs_.size(); }

  // Keeps `job` to run; false, and nothing kept, when its asker has his
  // share of the waiting jobs already.
  bool push(Job job) {
    if (fair_) {
      const std::string address = addressKey(job.asker);
      const std::string session = sessionKey(job.asker);
      if (count(waiting_, address) >= shares_.waitingEachAddress ||
          (!job.asker.session.empty() && count(waiting_, session) >= shares_.waitingEachSession))
        return false;
      ++waiting_[address];
      if (!job.asker.session.empty()) ++waiting_[session];
    }
    jobs_.push_back(std::move(job));
    return true;
  }

  // The next job to run, now counted as running until finished(); nothing
  // when every waiting job's asker runs his share. Jobs whose connection has
  // gone are dropped on the way (counted in `dropped`).
  std::optional<Job> take(std::size_t& dropped) {
    if (jobs_.empty()) return std::nullopt;
    if (!fair_) {
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      return job;
    }
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      if (!it->gone()) {
        ++it;
        continue;
      }
      forget(waiting_, it->asker);
      ++dropped;
      it = jobs_.erase(it);
    }
    auto best = jobs_.end();
    std::size_t bestRuns = 0;
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
      const std::size_t byAddress = count(running_, addressKey(it->asker));
      const std::size_t bySession =
          it->asker.session.empty() ? 0 : count(running_, sessionKey(it->asker));
      if (byAddress >= shares_.threadsEachAddress || bySession >= shares_.threadsEachSession)
        continue;
      const std::size_t runs = std::max(byAddress, bySession);
      if (best == jobs_.end() || runs < bestRuns) {
        best = it;
        bestRuns = runs;
        if (runs == 0) break;  // none runs fewer: the first such comes first
      }
    }
    if (best == jobs_.end()) return std::nullopt;
    Job job = std::move(*best);
    jobs_.erase(best);
    forget(waiting_, job.asker);
    ++running_[addressKey(job.asker)];
    if (!job.asker.session.empty()) ++running_[sessionKey(job.asker)];
    return job;
  }

  // A job taken has run: its asker runs one fewer.
  void finished(const Asker& asker) {
    if (fair_) forget(running_, asker);
  }

 private:
  static std::string addressKey(const Asker& asker) { return "a" + asker.address; }
  static std::string sessionKey(const Asker& asker) { return "s" + asker.session; }
  static std::size_t count(const std::unordered_map<std::string, std::size_t>& counts,
                           const std::string& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
  }
  static void uncount(std::unordered_map<std::string, std::size_t>& counts,
                      const std::string& key) {
    const auto it = counts.find(key);
    if (it != counts.end() && --it->second == 0) counts.erase(it);
  }
  static void forget(std::unordered_map<std::string, std::size_t>& counts, const Asker& asker) {
    uncount(counts, addressKey(asker));
    if (!asker.session.empty()) uncount(counts, sessionKey(asker));
  }

  bool fair_ = false;
  Shares shares_;
  std::deque<Job> jobs_;
  // By asker ("a" and the address, "s" and the session).
  std::unordered_map<std::string, std::size_t> running_, waiting_;
};

}  // namespace sandbox
