#pragma once
// What the IM server's calls share, handed by the routes to each kind of
// call: a call's answer and its answers of refusal, the reading of its
// parameters (each checked for its type and size before the service sees
// it; their bounds are in Bounds.h), the running of its work under the
// store's lock at the server's own priority, a member's turn to have a
// picture decoded, and the count of what free names keep waiting.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "im/ImAskers.h"
#include "im/ImSessions.h"
#include "platform/foundation/Value.h"
#include "platform/imwire/ImError.h"
#include "store/SandboxStore.h"

namespace sandbox {

class ImCallParts {
 public:
  struct Reply {
    Reply() = default;
    Reply(int code, sys::Value answer) : status(code), body(std::move(answer)) {}
    // An answer already written out, sent as it stands.
    static Reply written(int code, std::string answer) {
      Reply reply;
      reply.status = code;
      reply.text = std::move(answer);
      return reply;
    }
    // An answer written out once the store's lock is let go (a group with
    // every member's profile, which may be large): its text.
    static Reply writtenLater(std::function<std::string()> write) {
      Reply reply;
      reply.writeLater = std::move(write);
      return reply;
    }
    int status = 200;
    sys::Value body;
    std::string text;                         // when set, the answer (and `body` unused)
    std::function<std::string()> writeLater;  // when set, makes `text`
  };
  using Session = ImSessions::Session;
  // A call's work under the store's lock, its parameters read: the
  // caller's session (null for a call that needs none) and the parameters.
  using Handler = std::function<Reply(const Session*, const sys::Value& parameters)>;
  // A call as its route runs it, from the bearer token and the body.
  using Route = std::function<Reply(const std::string& token, const std::string& body)>;

  // `lock`: the IM server's, held by every call; `db`: its connection to
  // the store; `askers`: told whose each session found or opened is.
  ImCallParts(std::mutex& lock, Database& db, ImSessions& sessions, ImAskers& askers)
      : lock_(lock), db_(db), sessions_(sessions), askers_(askers) {}
  ~ImCallParts();
  ImCallParts(const ImCallParts&) = delete;
  ImCallParts& operator=(const ImCallParts&) = delete;

  std::mutex& lock() { return lock_; }
  Database& db() { return db_; }
  // The session of `token`, when it lives (the store's lock held).
  std::optional<Session> session(const std::string& token);
  // A login opened the session of `token` for `userName`.
  void opened(const std::string& token, const std::string& userName);

  // The route of a call whose whole work is `handler`'s: its body read as
  // JSON, then the handler run under the lock at the server's own priority
  // (`needsSession`: refused, 401, without a live session).
  Route locked(std::string name, bool needsSession, Handler handler);
  // Runs `handler` under the store's lock for `name`'s call, its session
  // checked when it needs one, and logs its answer.
  Reply underLock(const std::string& name, const std::string& token, bool needsSession,
                  const Handler& handler, const std::optional<sys::Value>& parameters);

  // Takes the priority the server runs at (the calling thread's) and starts
  // the routing thread; stopRouting() ends it.
  void startRouting();
  void stopRouting();
  // Whether this thread runs at a lower priority than the server's own (a
  // thread of the media lane: its decoding yields the cores).
  bool runsLowered() const;
  // `work`, which takes the store's lock, at the server's own priority: a
  // lowered thread hands it to the routing thread and waits for it, so that
  // the lock every text, command and poll needs is never held by a thread
  // that a busy machine leaves waiting for a core.
  Reply atOwnPriority(const std::function<Reply()>& work);

  // A member's turn to have a picture decoded, held until it ends; none
  // while another of his is being decoded.
  class DecodingTurn {
   public:
    DecodingTurn(ImCallParts* parts, std::string userName)
        : parts_(parts), userName_(std::move(userName)) {}
    ~DecodingTurn();
    DecodingTurn(const DecodingTurn&) = delete;
    DecodingTurn& operator=(const DecodingTurn&) = delete;

   private:
    ImCallParts* parts_;
    std::string userName_;
  };
  std::optional<DecodingTurn> takeDecodingTurn(const std::string& userName);

  // Set while a free name's message is routed or his group change made (the
  // lock held): each row it queues, or the record it names, is counted
  // against the free names' bound in the same write.
  bool countingFreeTexts() const { return countingFreeTexts_; }
  // Sets it while it lives.
  class CountingFreeTexts {
   public:
    CountingFreeTexts(ImCallParts& parts, bool on) : counting_(parts.countingFreeTexts_) {
      counting_ = on;
    }
    ~CountingFreeTexts() { counting_ = false; }
    CountingFreeTexts(const CountingFreeTexts&) = delete;
    CountingFreeTexts& operator=(const CountingFreeTexts&) = delete;

   private:
    bool& counting_;
  };
  // The bytes of free names' messages and group changes waiting, as the
  // store counts them.
  std::int64_t freeTextsKept();

  static void imLog(const std::string& line);
  static Reply refused(int code, const std::string& description);
  static Reply refused(const services::ImError& error);
  // 898003, naming what is wrong.
  static Reply invalid(const std::string& what);
  // 401 with 863004: a call that needs a session came without a live one.
  static Reply noSessionReply();
  // The code of a refusal (0 when it is none), as the log names it.
  static std::string answeredCode(const Reply& reply);

  // A parameter as the request gives it: nothing only when its key is not
  // there. A JSON null is given, as a value of the wrong type for every
  // parameter: an optional one left out is left out, never sent as null.
  static const sys::Value* given(const sys::Value& parameters, const char* key);
  // A text parameter of at most `most` bytes; `required`: present and not
  // empty (otherwise an absent one reads as empty; a null is no text).
  static std::optional<std::string> boundedText(const sys::Value& parameters, const char* key,
                                                std::size_t most, bool required = true);
  // A list of user names (absent: empty; null is no list), each 1 to
  // bounds::kMostImName bytes, at most bounds::kMostImNamesInRequest of them.
  static std::optional<std::vector<std::string>> nameList(const sys::Value& parameters,
                                                          const char* key);

 private:
  void runRoutingJobs();

  std::mutex& lock_;
  Database& db_;
  ImSessions& sessions_;
  ImAskers& askers_;
  bool countingFreeTexts_ = false;
  int ownNice_ = 0;  // the priority the server was made at
  std::mutex routingMutex_;
  std::condition_variable routingReady_;
  std::deque<std::function<void()>> routingJobs_;
  bool routingStops_ = false;
  std::thread routingThread_;
  std::mutex decodingMutex_;
  std::unordered_set<std::string> decoding_;  // members whose picture is being decoded
};

}  // namespace sandbox
