// Who goes next on the lane the IM server's askers share, without threads or
// sockets: the queue is asked as the lane's threads ask it, and what it
// hands out is the order the jobs would run in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Bounds.h"
#include "serving/FairQueue.h"

namespace {

using sandbox::Asker;

struct QueuedJob {
  std::uint64_t id = 0;
  sandbox::Asker asker;
};
using Queue = sandbox::FairQueue<QueuedJob>;

// The sandbox's own shares of its IM reads' lane.
Queue::Shares laneShares() {
  using namespace sandbox::bounds;
  Queue::Shares shares;
  shares.threadsEachAddress = kMostImReadThreadsEachAddress;
  shares.threadsEachSession = kMostImReadThreadsEachSession;
  shares.freeThreads = kMostImReadThreadsForFreeNames;
  shares.freeThreadsEachAddress = kMostImReadThreadsEachAddressForFreeNames;
  shares.waitingEachAddress = kMostImReadsWaitingEachAddress;
  shares.waitingEachSession = kMostImReadsWaitingEachSession;
  return shares;
}

// Free names' sessions (a member's, in the bench, may be one), both from the
// loopback address.
const Asker kLaneMember{"127.0.0.1", "Bearer member", "", false};
const Asker kLaneStranger{"127.0.0.1", "Bearer stranger", "", false};

// The queue and the jobs it ran, as a lane's threads use it: each job gets
// an id of its own; take() runs the next, finish() ends the oldest running
// of an asker.
class LaneOrder {
 public:
  explicit LaneOrder(Queue::Shares shares = laneShares()) : queue_(shares) {}
  // The id given, or 0 when the queue did not keep it.
  std::uint64_t push(const Asker& asker) {
    const std::uint64_t id = next_++;
    return queue_.push({id, asker}) ? id : 0;
  }
  // The id of the job that runs next (0: none may run).
  std::uint64_t take() {
    const auto job = queue_.take();
    if (!job) return 0;
    running_.push_back(*job);
    return job->id;
  }
  void finish(std::uint64_t id) {
    for (auto it = running_.begin(); it != running_.end(); ++it) {
      if (it->id != id) continue;
      queue_.finished(it->asker);
      running_.erase(it);
      return;
    }
    ADD_FAILURE() << "job " << id << " does not run";
  }
  Queue& queue() { return queue_; }

 private:
  Queue queue_;
  std::uint64_t next_ = 1;
  std::vector<QueuedJob> running_;
};

TEST(FairQueueTest, ASessionThatRunsNothingGoesBeforeTheBusierAskersOfItsAddress) {
  struct Case {
    const char* what;
    std::vector<Asker> running;  // each runs one job, taken first
    std::vector<Asker> waiting;  // then these wait, in this order
    Asker last;                  // and this one comes last
    std::size_t expected;        // which goes next: an index of `waiting`, or its size for `last`
  };
  const Asker strangerAgain{"127.0.0.1", "Bearer stranger-2", "", false};
  const Asker hisName1{"127.0.0.1", "Bearer his-1", "strangername"};
  const Asker hisName2{"127.0.0.1", "Bearer his-2", "strangername"};
  const Asker elsewhere{"127.0.0.2", "Bearer elsewhere", "", false};
  const std::vector<Case> cases = {
      {"his session runs a job and has many waiting",
       {kLaneStranger},
       {kLaneStranger, kLaneStranger, kLaneStranger, kLaneStranger},
       kLaneMember,
       4},
      {"his name runs a job on another session", {hisName1}, {hisName2, hisName2}, kLaneMember, 2},
      {"an address that runs nothing goes before one that runs a job",
       {kLaneStranger},
       {kLaneStranger, strangerAgain},
       elsewhere,
       2},
      {"between equals the first come goes first",
       {kLaneStranger},
       {strangerAgain},
       kLaneMember,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LaneOrder lane;
    for (const auto& asker : c.running) {
      const std::uint64_t id = lane.push(asker);
      ASSERT_EQ(lane.take(), id);
    }
    std::vector<std::uint64_t> ids;
    for (const auto& asker : c.waiting) ids.push_back(lane.push(asker));
    ids.push_back(lane.push(c.last));
    EXPECT_EQ(lane.take(), ids[c.expected]);
  }
}

TEST(FairQueueTest, AStrangersCrowdFromTheMembersAddressLetsTheMemberThroughAtTheNextFreeThread) {
  // A stranger's ask-read-close loops on sessions of his own, from the
  // members' address, keep every thread that address may take busy and
  // hundreds of jobs waiting.
  LaneOrder lane;
  std::vector<Asker> loops;
  for (int i = 0; i < 32; ++i)
    loops.push_back({"127.0.0.1", "Bearer loop" + std::to_string(i), "strangername"});
  std::vector<std::uint64_t> runningIds;
  for (int round = 0; round < 8; ++round)
    for (const auto& loop : loops) ASSERT_NE(lane.push(loop), 0u);
  for (std::size_t i = 0; i < sandbox::bounds::kMostImReadThreadsEachAddress; ++i)
    runningIds.push_back(lane.take());
  EXPECT_EQ(lane.take(), 0u) << "the address runs more than its share";
  const std::uint64_t member = lane.push(kLaneMember);
  // One of his jobs ends: the member's goes next, not the next of 256.
  lane.finish(runningIds.front());
  EXPECT_EQ(lane.take(), member);
}

TEST(FairQueueTest, MembersGoFirstAndACrowdOfFreeNamesLeavesThemAThread) {
  using namespace sandbox::bounds;
  // Free names' sessions (the lane knows them, or does not) from many
  // addresses, more than the lane has threads, each with a job waiting.
  LaneOrder lane;
  std::vector<std::uint64_t> crowd;
  for (std::size_t i = 0; i < 4 * kImReadThreads; ++i) {
    const std::string address = "127.0.0." + std::to_string(10 + i);
    const std::string name = i % 2 ? "freename" + std::to_string(i) : "";
    crowd.push_back(lane.push({address, "Bearer free" + std::to_string(i), name, false}));
  }
  for (std::size_t i = 0; i < kMostImReadThreadsForFreeNames; ++i) EXPECT_EQ(lane.take(), crowd[i]);
  EXPECT_EQ(lane.take(), 0u) << "free names took the members' thread";
  // A member's job, last to come, takes it.
  const Asker member{"127.0.0.1", "Bearer member", "HDQ10001", true};
  const std::uint64_t his = lane.push(member);
  EXPECT_EQ(lane.take(), his);
  // And of the jobs waiting when a thread frees, members' go first.
  const std::uint64_t again = lane.push(member);
  lane.finish(crowd[0]);
  EXPECT_EQ(lane.take(), again);
  lane.finish(crowd[1]);
  EXPECT_EQ(lane.take(), crowd[kMostImReadThreadsForFreeNames]);
}

TEST(FairQueueTest, OneAddresssFreeNamesLeaveAThreadToTheOthers) {
  using namespace sandbox::bounds;
  LaneOrder lane;
  std::vector<std::uint64_t> his;
  for (int i = 0; i < 8; ++i)
    his.push_back(lane.push({"127.0.0.2", "Bearer s" + std::to_string(i), "", false}));
  for (std::size_t i = 0; i < kMostImReadThreadsEachAddressForFreeNames; ++i)
    EXPECT_EQ(lane.take(), his[i]);
  EXPECT_EQ(lane.take(), 0u) << "one address's free names took all theirs";
  const std::uint64_t other = lane.push({"127.0.0.3", "Bearer other", "", false});
  EXPECT_EQ(lane.take(), other);
}

TEST(FairQueueTest, AnAskerPastHisShareOfTheThreadsWaitsUntilOneOfHisJobsEnds) {
  using sandbox::bounds::kMostImReadThreadsEachAddress;
  using sandbox::bounds::kMostImReadThreadsEachSession;
  static_assert(kMostImReadThreadsEachSession < kMostImReadThreadsEachAddress);
  // Members' sessions: the address's share binds, not its free names'.
  const Asker member{"127.0.0.1", "Bearer member", "HDQ10001", true};
  LaneOrder lane;
  std::vector<std::uint64_t> his;
  for (std::size_t i = 0; i <= kMostImReadThreadsEachSession; ++i) his.push_back(lane.push(member));
  for (std::size_t i = 0; i < kMostImReadThreadsEachSession; ++i) EXPECT_EQ(lane.take(), his[i]);
  EXPECT_EQ(lane.take(), 0u) << "his session runs more than its share";
  // Another session of his address runs beside him, up to the address's share.
  const std::size_t left = kMostImReadThreadsEachAddress - kMostImReadThreadsEachSession;
  for (std::size_t i = 0; i < left; ++i) {
    const std::uint64_t other =
        lane.push({"127.0.0.1", "Bearer other" + std::to_string(i), "", true});
    EXPECT_EQ(lane.take(), other);
  }
  const std::uint64_t more = lane.push({"127.0.0.1", "Bearer more", "", true});
  EXPECT_EQ(lane.take(), 0u) << "the address runs more than its share";
  // One of his ends: the address may run one more, and of its sessions the
  // one that runs nothing goes first; his next once another of his ends.
  lane.finish(his[0]);
  EXPECT_EQ(lane.take(), more);
  EXPECT_EQ(lane.take(), 0u);
  lane.finish(his[1]);
  EXPECT_EQ(lane.take(), his[kMostImReadThreadsEachSession]);
}

TEST(FairQueueTest, AnAskersWaitingJobsStopAtHisShareAndACancelledOneFreesItsPlace) {
  Queue::Shares shares = laneShares();
  shares.waitingEachSession = 2;
  shares.waitingEachAddress = 3;
  LaneOrder lane(shares);
  const std::uint64_t first = lane.push(kLaneStranger);
  ASSERT_NE(lane.push(kLaneStranger), 0u);
  EXPECT_EQ(lane.push(kLaneStranger), 0u) << "past the session's share";
  ASSERT_NE(lane.push({"127.0.0.1", "Bearer other", "", false}), 0u);
  EXPECT_EQ(lane.push({"127.0.0.1", "Bearer third", "", false}), 0u) << "past the address's share";
  EXPECT_NE(lane.push({"127.0.0.2", "Bearer third", "", false}), 0u)
      << "another address has its own";

  // His connection went: the job is taken out, and its place is free.
  ASSERT_TRUE(lane.queue().cancel(first));
  EXPECT_FALSE(lane.queue().cancel(first));
  const std::uint64_t again = lane.push(kLaneStranger);
  EXPECT_NE(again, 0u);
  std::vector<std::uint64_t> ran;
  for (std::uint64_t id = lane.take(); id != 0; id = lane.take()) {
    ran.push_back(id);
    lane.finish(id);
  }
  EXPECT_EQ(std::count(ran.begin(), ran.end(), first), 0);
  EXPECT_EQ(ran.size(), 4u);
  EXPECT_TRUE(lane.queue().empty());
}

TEST(FairQueueTest, WithoutSharesItIsFirstComeFirstServedAndCountsNothing) {
  Queue queue;
  for (std::uint64_t id = 1; id <= 5; ++id) ASSERT_TRUE(queue.push({id, kLaneStranger}));
  ASSERT_TRUE(queue.cancel(3));
  std::vector<std::uint64_t> order;
  while (auto job = queue.take()) order.push_back(job->id);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 2, 4, 5}));
}

}  // namespace
