#pragma once
// The IM server's event polls held without a worker, and the one poll
// thread that answers them: when something is queued for the poll's member,
// when its time is up, or when its session ends (its platform token's
// expiry included). The poll thread also writes what the devices' polls
// acknowledged, many members at once, and removes what is past its age
// (Bounds.h: kImRowsSweepSeconds).
//
// Everything here runs under the IM server's lock (`lock`), which the poll
// thread takes too; it lets it go while it writes answers out.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "im/ImSessions.h"
#include "platform/foundation/Contract.h"
#include "platform/imcore/ImService.h"
#include "serving/ConnectionLoop.h"
#include "store/SandboxStore.h"

namespace sandbox {

class ImHeldPolls {
 public:
  using Clock = std::chrono::steady_clock;
  // Appends what a member reads of a waiting group change (ImService::
  // Waiting's `change`), written out without the lock.
  using ChangeWriter = std::function<void(std::string& out, const services::ImService::Waiting&)>;
  // A poll's answer, {"events":[...]}, its group changes written out by the
  // ChangeWriter the polls were made with.
  std::string answerText(const std::vector<services::ImService::Waiting>& items) const;
  // `betweenRounds` runs on the poll thread before each look at the polls,
  // the lock held (it may let it go meanwhile). `sweep` removes, the lock
  // held, a short write of what is past its age: true once none is left. The
  // poll thread runs it as it starts, then every kImRowsSweepSeconds (again
  // a moment later while some is left).
  ImHeldPolls(std::mutex& lock, Database& db, services::ImService& service, ImSessions& sessions,
              std::function<void(std::unique_lock<std::mutex>&)> betweenRounds,
              std::function<bool()> sweep, ChangeWriter writeChange);
  ~ImHeldPolls();
  ImHeldPolls(const ImHeldPolls&) = delete;
  ImHeldPolls& operator=(const ImHeldPolls&) = delete;

  // Starts the poll thread.
  void start();
  // Ends every held poll now, empty, and writes every acknowledgement noted
  // (the lock held); join() then waits for the poll thread.
  void stop();
  void join();
  bool stopping() const { return stopping_; }

  // Holds `answer` of `userName`'s poll (`token`, after `after`) until
  // something is queued for him or `deadline`.
  void hold(const std::string& userName, const std::string& token, std::int64_t after,
            Clock::time_point deadline, HeldAnswer answer);
  // Something was queued for `userName`, or his session may have ended: his
  // held polls are answered (or held again when nothing waits for them).
  // `wake` false leaves them to answerDue() of the calling worker.
  void markDue(const std::string& userName, bool wake = true);
  // The devices' polls noted acknowledgements (`noted` of them now): the
  // poll thread writes them a moment later, at once when many are noted.
  void acknowledgementsNoted(std::size_t noted, Clock::time_point now);
  // Answers the polls made due, in the caller's thread (the lock not held).
  void answerDue();
  // Tells the poll thread that the held polls changed.
  void changed() {
    rescan_ = true;
    due_.notify_all();
  }

 private:
  struct HeldPoll {
    std::string token;  // checked again when it is answered
    std::int64_t after = 0;
    Clock::time_point deadline;
    HeldAnswer answer;
    bool due = false;  // something was queued for the member
  };
  using ReadyPolls = std::vector<std::pair<std::string, HeldPoll>>;
  // The poll thread: answers held polls as they become ready.
  void run();
  // Answers `ready` polls: a batch read under the lock (`guard` holds it),
  // then written out and sent outside it; one whose items another poll of
  // the member took meanwhile is held again until its deadline.
  void answer(std::unique_lock<std::mutex>& guard, ReadyPolls& ready);
  // Writes what the devices' polls acknowledged (the lock held): a short
  // write, the rest due a moment later, or (`all`) everything. A failure is
  // logged and the notes are kept for the next time.
  void writeAcknowledgements(bool all = false);
  // Runs the sweep, and sets when it is due again.
  void sweep(Clock::time_point now);

  std::mutex& lock_;
  Database& db_;
  services::ImService& service_;
  ImSessions& sessions_;
  std::function<void(std::unique_lock<std::mutex>&)> betweenRounds_;
  std::function<bool()> sweep_;
  ChangeWriter writeChange_;
  Clock::time_point sweepDue_ = Clock::time_point::min();  // at once, as the thread starts
  std::multimap<std::string, HeldPoll> held_;              // by member
  bool rescan_ = false;  // held_ changed since the poll thread looked
  bool stopping_ = false;
  // When the poll thread writes the acknowledgements noted since the last
  // write (none noted: empty).
  std::optional<Clock::time_point> acknowledgementsDue_;
  std::condition_variable due_;
  std::thread thread_;
  // The callers' entries run under the IM server's lock: checked builds stop
  // at a second thread inside.
  sys::OneThreadAtATime oneThread_;
};

}  // namespace sandbox
