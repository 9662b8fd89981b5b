#pragma once
// How an IM client's calls are answered when a test or the front end acts as
// the service (ScriptedImServer): each call is answered as its script says:
// at once, with any error instead of its work, held until released, or after
// a delay on the loop's clock. Scripts queue up per kind of call, one per
// call, in order; a standing script answers every call of its kind once the
// queue is used. What it keeps is the scripts and the answers they hold or
// delay, never the calls themselves.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/imwire/ImError.h"
#include "platform/services/im/ImCall.h"

namespace services {

// How the service answers a call.
struct ImCallScript {
  std::optional<ImError> failure;  // answer this error and do nothing
  bool hold = false;               // keep the answer until released
  double delay = 0;                // answer after this many seconds on the clock
};

class ImCallScripts {
 public:
  ImCallScripts() = default;
  ImCallScripts(const ImCallScripts&) = delete;
  ImCallScripts& operator=(const ImCallScripts&) = delete;
  // Answers still waiting for their delay are dropped.
  ~ImCallScripts();

  void scriptNext(ImCall call, ImCallScript script);
  void scriptAll(ImCall call, ImCallScript script);
  void failNext(ImCall call, int code, std::string description);
  void holdNext(ImCall call);
  void clear();

  // Answers a call of `call` as its script says.
  void dispatch(ImCall call, ImCallAnswer answer);

  // Held answers, oldest first.
  std::size_t heldCount() const { return held_.size(); }
  // Gives the oldest held answer; false when none is held.
  bool releaseNext();
  void releaseAll();

 private:
  struct Queue {
    std::deque<ImCallScript> next;
    std::optional<ImCallScript> all;
  };
  struct Held {
    std::optional<ImError> failure;
    ImCallAnswer answer;
  };
  ImCallScript take(ImCall call);

  std::map<ImCall, Queue> scripts_;
  std::deque<Held> held_;
  std::vector<sys::TimerHandle> timers_;
};

}  // namespace services
