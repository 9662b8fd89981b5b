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
//
// What waits for the lanes askers share (all but the commands') is bounded
// in bytes as well as in jobs: a request's bytes count from its head's
// arrival (the loop charges them, admit(), before it reads the body) until a
// thread takes its job or its connection goes, within each session's share,
// each address's, free names' together (a session the sandbox does not know
// as a member's, or none) and all together.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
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
  std::size_t charged = 0;  // its bytes admitted, given back when it is taken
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
    // The bytes of requests waiting for the lanes askers share.
    struct ByteShares {
      std::size_t eachSession = static_cast<std::size_t>(-1);
      std::size_t eachAddress = static_cast<std::size_t>(-1);
      std::size_t freeNames = static_cast<std::size_t>(-1);
      std::size_t all = static_cast<std::size_t>(-1);
    } waitingBytes;
  };
  // Runs a job a thread of lane `kind` took, the lane's lock not held.
  using Runner = std::function<void(LaneJob& job, Kind kind)>;

  WorkLanes(Sizes sizes, Runner run);
  ~WorkLanes();
  WorkLanes(const WorkLanes&) = delete;
  WorkLanes& operator=(const WorkLanes&) = delete;

  // Hands `job` to lane `kind`; false, and nothing kept (its bytes given
  // back), when its asker has his share of the lane's waiting jobs already.
  bool enqueue(Kind kind, LaneJob job);
  // Takes out the job of connection `id` waiting on lane `kind` (its
  // connection went: nobody would read its answer), its bytes given back;
  // false when none of its waits there (it runs, or ran).
  bool cancel(Kind kind, std::uint64_t id);
  // Counts `bytes` more of a request of `asker`'s as waiting; false, and
  // nothing counted, when they would take him (his session, his address,
  // free names, or all) past a share.
  bool admit(const Asker& asker, std::size_t bytes);
  // Gives back `bytes` admitted for `asker`.
  void release(const Asker& asker, std::size_t bytes);
  // The bytes waiting now, all together.
  std::size_t waitingBytes() const;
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
  const Sizes::ByteShares byteShares_;
  mutable std::mutex bytesMutex_;
  std::unordered_map<std::string, std::size_t> bytesBySession_, bytesByAddress_;
  std::size_t freeBytes_ = 0;
  std::size_t allBytes_ = 0;
  Lane commands_;
  Lane waiting_;
  Lane heavy_;
  Lane reading_;
};

}  // namespace sandbox
