#pragma once
// The connection loop's workers, in lanes: a request whose bytes are all
// there is handed to a lane, whose threads run it while the loop goes on
// serving the other connections.
//
//   commands  the commands and the pages: a fixed number of workers;
//   waiting   requests that may take long in their handler (an IM send, an
//             upload): they never take a command's worker;
//   heavy     of those, the ones that carry media, at a lower priority;
//   reading   the IM server's calls and event polls, shared fairly between
//             their askers (FairQueue.h holds who goes next).
//
// A lane's threads are started as its jobs come, up to its most, and wait
// for the next job once theirs is done.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serving/FairQueue.h"

namespace sandbox {

struct Line;

// A request handed to a lane: which connection's, its bytes, and who asks.
struct LaneJob {
  std::uint64_t id = 0;       // the connection
  std::uint64_t request = 0;  // which of its requests
  std::string bytes;
  bool close = false;  // the connection closes after its answer
  std::shared_ptr<Line> line;
  std::string path;  // as routed, for a busy answer
  Asker asker;
};

class WorkLanes {
 public:
  enum class Kind { commands, waiting, heavy, reading };
  struct Sizes {
    std::size_t commands = 1;
    std::size_t waiting = 1;
    std::size_t heavy = 1;
    std::size_t reading = 1;
    // How much lower the heavy lane's threads run (a nice value).
    int heavyNice = 0;
    FairQueue<LaneJob>::Shares readingShares;
  };
  // Runs a job a thread of lane `kind` took, the lane's lock not held.
  using Runner = std::function<void(LaneJob& job, Kind kind)>;

  WorkLanes(Sizes sizes, Runner run);
  ~WorkLanes();
  WorkLanes(const WorkLanes&) = delete;
  WorkLanes& operator=(const WorkLanes&) = delete;

  // Hands `job` to lane `kind`; false, and nothing kept, when its asker has
  // his share of the lane's waiting jobs already.
  bool enqueue(Kind kind, LaneJob job);
  // Takes out the job of connection `id` waiting on lane `kind` (its
  // connection went: nobody would read its answer); false when none of its
  // waits there (it runs, or ran).
  bool cancel(Kind kind, std::uint64_t id);
  // Ends every lane's threads once the jobs they run are done; what waits
  // is not run.
  void stop();

 private:
  struct Lane {
    Lane(Kind kind, std::size_t most) : kind(kind), most(most) {}
    Lane(Kind kind, std::size_t most, FairQueue<LaneJob>::Shares shares)
        : kind(kind), most(most), queue(shares), fair(true) {}
    const Kind kind;
    const std::size_t most;
    std::mutex mutex;
    std::condition_variable ready;
    FairQueue<LaneJob> queue;
    const bool fair = false;
    std::vector<std::thread> threads;
    std::size_t idle = 0;
    bool stopping = false;
  };
  Lane& lane(Kind kind);
  void work(Lane& lane);
  static void stopLane(Lane& lane);

  const Runner run_;
  const int heavyNice_;
  Lane commands_;
  Lane waiting_;
  Lane heavy_;
  Lane reading_;
};

}  // namespace sandbox
