#include "serving/WorkLanes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace sandbox {

WorkLanes::WorkLanes(Sizes sizes, Runner run)
    : run_(std::move(run)),
      heavyNice_(sizes.heavyNice),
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
  {
    std::lock_guard lock(to.mutex);
    if (!to.queue.push(std::move(job))) return false;
    if (to.idle < to.queue.size() && to.threads.size() < to.most) {
      to.threads.emplace_back([this, &to] { work(to); });
    }
  }
  to.ready.notify_one();
  return true;
}

bool WorkLanes::cancel(Kind kind, std::uint64_t id) {
  Lane& from = lane(kind);
  std::lock_guard lock(from.mutex);
  return from.queue.cancel(id).has_value();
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
        next = lane.queue.take();
        return next || lane.stopping;
      });
      --lane.idle;
      if (!next) return;
      job = std::move(*next);
    }
    run_(job, lane.kind);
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
