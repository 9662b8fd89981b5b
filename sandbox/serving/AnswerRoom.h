#pragma once
// The room of the answers in flight: the bytes of the answers the sandbox has
// built and not yet written to their peers (a slow reader's answer is held
// whole until he has read it). No sockets here: the connection loop takes
// room as it builds an answer and gives it back once the answer is written
// or its connection went.
//
// The rule, whole. An answer fits when it keeps, with what is held already:
//   - all answers within `mostAnswerBytes`;
//   - the reading lane's (the IM server's calls and polls) within
//     `mostReadAnswerBytes`, so that slow readers of IM answers always leave
//     the commands theirs;
//   - of those, free names' (and those of requests that name no session)
//     within `mostFreeReadAnswerBytes`: free names cost nothing to make, and
//     a crowd of them never refuses a member his answer;
//   - and, for an asker (a session; an address's requests that name none are
//     one) who holds answers already, his address's within
//     `mostReadAnswerBytesEachAddress`. Whoever holds room waits for it; an
//     asker who holds nothing is answered whatever his neighbours behind the
//     same address hold, so one asker's unread answers never refuse his
//     neighbours.
// An answer that does not fit is replaced by a short busy one, which is
// always written; any answer is taken while no other is in flight (an answer
// larger than its room is written only alone). An asker whose answer did not
// fit his address's share has his next ones answered busy before they are
// built (fullFor()), until one of his answers is read or goes; and once a
// free name's answer did not fit free names' share, every free name's next
// is answered busy unbuilt until one of theirs is read or goes (a stranger's
// crowd of slow readers costs the sandbox no answers built to be thrown away).
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "serving/FairQueue.h"

namespace sandbox {

// What the answers in flight hold, for the tests and figures: now, and the
// most since the loop started.
struct AnswerFigures {
  std::size_t heldBytes = 0;
  std::size_t mostHeldBytes = 0;
  std::size_t readHeldBytes = 0;  // of the reading lane's answers
  std::size_t mostReadHeldBytes = 0;
  std::size_t refused = 0;  // answers replaced by a busy answer
  // Reading-lane jobs answered busy unbuilt (their asker's share of the
  // waiting jobs was full), and jobs of the lanes askers share (the IM
  // server's and the uploads') dropped unbuilt: their connection closed.
  std::size_t readsRefusedWaiting = 0;
  std::size_t readsDropped = 0;
  // Reading-lane jobs answered busy unbuilt: their asker's answers held all
  // the room they could.
  std::size_t readsRefusedFull = 0;
  // Requests answered busy unread (their asker's share of the bytes waiting
  // was full), and the bytes of the requests waiting now.
  std::size_t requestsRefusedWaiting = 0;
  std::size_t waitingRequestBytes = 0;
};

class AnswerRoom {
 public:
  // In bytes (see the rule above).
  struct Limits {
    std::size_t mostAnswerBytes = kAny;
    std::size_t mostReadAnswerBytes = kAny;
    std::size_t mostFreeReadAnswerBytes = kAny;
    std::size_t mostReadAnswerBytesEachAddress = kAny;
  };
  // Bytes taken from the room, given back with give().
  struct Charge {
    std::size_t bytes = 0;
    bool read = false;    // a reading lane's answer
    bool member = false;  // of a member's session
    std::string address;  // the asker's
    std::string holder;   // the asker who holds it: his session, or his address's none
  };

  explicit AnswerRoom(Limits limits) : limits_(limits) {}

  // Takes `bytes` for an answer to `asker` (of the reading lane when
  // `read`); nothing taken when they do not fit.
  std::optional<Charge> take(std::size_t bytes, bool read, const Asker& asker);
  // A busy answer in place of one refused: always written.
  Charge takeRefusal(std::size_t bytes);
  void give(const Charge& charge);
  // Whether `asker`'s reading answers left no room for the last one he asked
  // for, and none of his has been read or gone since; for a free name, also
  // whether free names' answers together left none for the last free name's,
  // and none of theirs has been read or gone since.
  bool fullFor(const Asker& asker) const;
  AnswerFigures figures() const;

 private:
  static constexpr std::size_t kAny = static_cast<std::size_t>(-1);
  static bool within(std::size_t held, std::size_t more, std::size_t most) {
    return held <= most && more <= most - held;
  }
  static std::size_t heldIn(const std::unordered_map<std::string, std::size_t>& held,
                            const std::string& key);
  static void lessIn(std::unordered_map<std::string, std::size_t>& held, const std::string& key,
                     std::size_t bytes);

  const Limits limits_;
  mutable std::mutex mutex_;
  AnswerFigures figures_;
  std::size_t freeReadHeld_ = 0;
  // The reading lane's answers held, by address and by holder.
  std::unordered_map<std::string, std::size_t> byAddress_, byHolder_;
  std::unordered_set<std::string> full_;  // holders whose last answer found no room
  bool freeFull_ = false;                 // free names' last answer found no room
};

}  // namespace sandbox
