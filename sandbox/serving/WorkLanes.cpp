/*
 * Runs jobs on four lanes of threads. A lane grows one thread at a time, up to its size, while
 * queued jobs outnumber its idle threads. A job's charged bytes are admitted against shares per
 * session, per address, for non-members and in all. They are released when the job is cancelled,
 * refused by its queue, or taken by a thread. stop(), which the destructor also calls, ends each
 * lane in turn and joins its threads.
 */
#include "serving/WorkLanes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace sandbox {

// A size of 0 still gives a lane one thread, so a job queued on it is run.
WorkLanes::WorkLanes(Sizes sizes, Runner run)
    : run_(std::move(run)),
      heavyNice_(sizes.heavyNice),
      byteShares_(sizes.waitingBytes),
      commands_(Kind::commands, std::max<std::size_t>(sizes.commands, 1)),
      waiting_(Kind::waiting, std::max<std::size_t>(sizes.waiting, 1)),
      heavy_(Kind::heavy, std::max<std::size_t>(sizes.heavy, 1)),
      reading_(Kind::reading, std::max<std::size_t>(sizes.reading, 1), sizes.readingShares) {}

WorkLanes::~WorkLanes() {
  stop();
}

WorkLanes::Lane& WorkLanes::lane(Kind kind) {
  switch (kind) {
    case Kind::commands:
      return commands_;
    case Kind::waiting:
      return waiting_;
    case Kind::heavy:
      return heavy_;
    case Kind::reading:
      break;
  }
  return reading_;
}

bool WorkLanes::enqueue(Kind kind, LaneJob job) {
  Lane& to = lane(kind);
  // These are kept before the move, so that when the queue refuses the job its bytes are released
  // from the copies.
  const Asker asker = job.asker;
  const std::size_t charged = job.charged;
  {
    std::lock_guard lock(to.mutex);
    if (!to.queue.push(std::move(job))) {
      release(asker, charged);
      return false;
    }
    // With 2 threads idle and 3 jobs queued, one more thread starts, unless the lane already has
    // `most`.
    if (to.idle < to.queue.size() && to.threads.size() < to.most) {
      to.threads.emplace_back([this, &to] { work(to); });
    }
  }
  to.ready.notify_one();
  return true;
}

bool WorkLanes::cancel(Kind kind, std::uint64_t id) {
  Lane& from = lane(kind);
  std::optional<LaneJob> job;
  {
    std::lock_guard lock(from.mutex);
    job = from.queue.cancel(id);
  }
  if (!job) return false;
  release(job->asker, job->charged);
  return true;
}

namespace {

std::size_t heldIn(const std::unordered_map<std::string, std::size_t>& held,
                   const std::string& key) {
  const auto it = held.find(key);
  return it == held.end() ? 0 : it->second;
}

void lessIn(std::unordered_map<std::string, std::size_t>& held, const std::string& key,
            std::size_t bytes) {
  const auto it = held.find(key);
  if (it == held.end()) return;
  it->second -= std::min(it->second, bytes);
  if (it->second == 0) held.erase(it);
}

// `bytes` more keep `held` within `most`.
bool within(std::size_t held, std::size_t bytes, std::size_t most) {
  // Held plus bytes could wrap for a huge count, so the test subtracts instead: with held 90, most
  // 100 and bytes 20, the test is 20 <= 10, which fails.
  return held <= most && bytes <= most - held;
}

}  // namespace

bool WorkLanes::admit(const Asker& asker, std::size_t bytes) {
  const std::string session = asker.sessionKey();
  std::lock_guard lock(bytesMutex_);
  // Every share is checked before any is charged, so a refusal leaves the counts as they were.
  if (!within(heldIn(bytesBySession_, session), bytes, byteShares_.eachSession) ||
      !within(heldIn(bytesByAddress_, asker.address), bytes, byteShares_.eachAddress) ||
      (!asker.member && !within(freeBytes_, bytes, byteShares_.freeNames)) ||
      !within(allBytes_, bytes, byteShares_.all))
    return false;
  if (bytes == 0) return true;
  bytesBySession_[session] += bytes;
  bytesByAddress_[asker.address] += bytes;
  if (!asker.member) freeBytes_ += bytes;
  allBytes_ += bytes;
  return true;
}

void WorkLanes::release(const Asker& asker, std::size_t bytes) {
  if (bytes == 0) return;
  std::lock_guard lock(bytesMutex_);
  lessIn(bytesBySession_, asker.sessionKey(), bytes);
  lessIn(bytesByAddress_, asker.address, bytes);
  if (!asker.member) freeBytes_ -= std::min(freeBytes_, bytes);
  allBytes_ -= std::min(allBytes_, bytes);
}

std::size_t WorkLanes::waitingBytes() const {
  std::lock_guard lock(bytesMutex_);
  return allBytes_;
}

void WorkLanes::stop() {
  stopLane(commands_);
  stopLane(waiting_);
  stopLane(heavy_);
  stopLane(reading_);
}

void WorkLanes::stopLane(Lane& lane) {
  {
    std::lock_guard lock(lane.mutex);
    lane.stopping = true;
  }
  // The flag is set under the lock, so no waiting thread misses it between its check and its wait.
  lane.ready.notify_all();
  for (auto& thread : lane.threads) thread.join();
  lane.threads.clear();
}

void WorkLanes::work(Lane& lane) {
  if (lane.kind == Kind::heavy && heavyNice_ > 0) {
    // This thread only (a thread's nice value is its own on Linux); a thread
    // that cannot lower itself still works, at the usual priority.
    [[maybe_unused]] const int lowered =
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), heavyNice_);
  }
  for (;;) {
    LaneJob job;
    {
      std::unique_lock lock(lane.mutex);
      ++lane.idle;
      std::optional<LaneJob> next;
      lane.ready.wait(lock, [&] {
        // A job is taken before `stopping` is looked at. So a stopping lane's threads go on
        // running what the queue gives, and leave only when it gives none.
        next = lane.queue.take();
        return next || lane.stopping;
      });
      --lane.idle;
      if (!next) return;
      job = std::move(*next);
    }
    // It waits no longer: what it holds now is a thread's, not the queue's.
    release(job.asker, std::exchange(job.charged, 0));
    run_(job, lane.kind);
    // Only a fair lane's queue is told, under the lane's lock, that this asker's job has ended.
    if (lane.fair) {
      {
        std::lock_guard lock(lane.mutex);
        lane.queue.finished(job.asker);
      }
      // A job its asker's share held back may run now.
      lane.ready.notify_all();
    }
  }
}

}  // namespace sandbox
