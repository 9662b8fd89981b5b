#pragma once
// The IM server inside the sandbox: the instant-messaging service (its
// accounts, groups, id counters and waiting messages in the sandbox's store)
// served on the sandbox's port to the clients' NetworkImServer:
//
//   POST /im/<call>   JSON parameters, JSON answer ({"error": {code,
//                     description}} when refused); every call but register
//                     and login needs "Authorization: Bearer <token>" of a
//                     login (401 otherwise)
//   GET  /im/events?after=SEQ&wait=S
//                     what waits for the session's member after SEQ,
//                     answered once there is any or after S seconds (at most
//                     25); asking after SEQ acknowledges everything up to it
//
// A platform member's IM name ("HDQ" and his id) is registered and logged in
// only with his live platform session ("platformToken", the command server's
// token), and its IM session ends with that platform session.
//
// The member of a call is the session's, never a name the request carries:
// the sender of a message, the one who changes a group. Every parameter is
// checked for its type and size before the service sees it (898003 and the
// message codes otherwise). Calls run one at a time under the IM server's
// own lock, on a connection to the store of its own: a command never waits
// for a message's routing (SQLite's write-ahead log lets a command read while
// a message is written; a command that writes waits only for SQLite's write
// lock). No heavy work is done under the lock: a message's picture is
// checked and read, and its media copied, before the lock is taken; a group
// is written out with its members' profiles after it is let go
// (ImGroupViews.h), and a group's change keeps one record for all it tells,
// whatever the group's size (Bounds.h bounds that too). A poll
// with nothing to answer yet is held without a worker (holdAnswer()) and
// answered by the one poll thread (ImHeldPolls.h) when something is queued
// for its member, when its time is up or when its session ends (its
// platform token's expiry included). Sessions: ImSessions.h; the bounds of
// what a stranger may make it keep: Bounds.h.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Bounds.h"
#include "im/ImGroupViews.h"
#include "im/ImHeldPolls.h"
#include "im/ImSessions.h"
#include "imcore/ImService.h"
#include "platform/foundation/Value.h"
#include "serving/ConnectionLoop.h"
#include "store/SandboxStore.h"

namespace sandbox {

class ImServerRoutes {
 public:
  static constexpr int kMostPollSeconds = 25;

  // Opens a connection of its own to `store`'s file. `mediaLimit`: the most
  // media waiting for all receivers together, in bytes.
  ImServerRoutes(SandboxStore& store, std::size_t groupLimit,
                 std::int64_t mediaLimit = bounds::kDefaultMediaLimit);
  ~ImServerRoutes();
  ImServerRoutes(const ImServerRoutes&) = delete;
  ImServerRoutes& operator=(const ImServerRoutes&) = delete;
  void install(httplib::Server& http);
  // Ends every waiting poll now and every later one at once.
  void stop();
  // Waits for the call that is running, if any; every later one waits while
  // the lock returned is kept.
  std::unique_lock<std::mutex> holdCalls() { return std::unique_lock(lock_); }
  // The secret of the run that started the sandbox (empty: none): a login or
  // registration that carries it acts for any member's name without his
  // platform session, so the run's own front end and tests can speak for the
  // other members. Nobody else holds it.
  void openBackstage(std::string secret) { sessions_.openBackstage(std::move(secret)); }
  // The platform ended sessions of `members` (their ids) before their time
  // (a logout, a new login password): their held polls are looked at again
  // now, and those whose session went with them are answered, empty. No
  // other member's poll is read again.
  void platformSessionsEnded(const std::vector<std::int64_t>& members);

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
  // One call as the route runs it (the store's lock not held).
  Reply call(const std::string& name, const std::string& token, const std::string& body);
  // The folder of the pictures' and voices' files kept beside the store
  // `storeFile` ("<store>-media").
  static std::filesystem::path mediaFolderOf(const std::filesystem::path& storeFile);
  // Whether an IM call's body (`path`: its request's path) carries media (a
  // picture, a voice, an avatar), or its answer does (an avatar fetched):
  // read in the connection loop's thread to pick the request's lane, so a
  // scan of the bytes rather than a parse.
  static bool carriesMedia(std::string_view path, std::string_view body);
  // What the IM server makes of a picture from outside: taken when it is a
  // PNG or JPEG a phone could have sent that decodes, bounded, into a
  // thumbnail; busy when only the decodings under way stood in its way.
  enum class PictureVerdict { Taken, Refused, Busy };
  static PictureVerdict judgePicture(const std::string& bytes);
  // The answer of a call or poll refused for want of room for its answer
  // (Bounds.h: kMostImReadAnswerBytesInFlight): busy (898030), which a
  // device's poll asks again after a moment, from where it was.
  static std::string busyAnswerText();
  // Outside a connection loop's worker the poll waits in the caller's
  // thread; inside one it is held (`held` set) and answered later.
  Reply events(const std::string& token, const std::string& after, const std::string& wait,
               bool* held = nullptr);

 private:
  using Session = ImSessions::Session;
  // A call's work under the store's lock, its parameters read: the
  // caller's session (null for a call that needs none) and the parameters.
  using Handler = std::function<Reply(const Session*, const sys::Value& parameters)>;
  // A call as its route runs it, from the bearer token and the body.
  using Route = std::function<Reply(const std::string& token, const std::string& body)>;
  std::optional<Session> session(const std::string& token) { return sessions_.find(token); }
  // The route of a call whose whole work is `handler`'s: its body read as
  // JSON, then the handler run under the lock at the server's own priority
  // (`needsSession`: refused, 401, without a live session).
  Route locked(std::string name, bool needsSession, Handler handler);
  // Runs `handler` under the store's lock for `name`'s call, its session
  // checked when it needs one, and logs its answer.
  Reply underLock(const std::string& name, const std::string& token, bool needsSession,
                  const Handler& handler, const std::optional<sys::Value>& parameters);
  // The calls' routes by kind.
  void addAccountRoutes();
  void addGroupRoutes();
  void addMessageRoutes();
  // A profile change: an avatar is judged (a bounded decoding) before the
  // lock is taken, and the change read for that is the one written.
  Reply profile(const std::string& token, const std::string& body);
  // A send: its message is read and checked, its picture decoded and its
  // media written as files before the lock is taken.
  Reply send(const std::string& token, const std::string& body);
  // A send's routing, once its message is read and checked (the store's
  // lock taken here).
  // `files`: its picture and voice, kept as files (`weight`: what its media
  // weigh, immedia::mediaBytes), the message without their bytes.
  Reply route(const std::string& token, services::ChatMessage& message,
              services::ImService::MediaFiles& files, std::int64_t weight);
  // Removes the media files no waiting row names any more, `guard` (the
  // store's lock) let go while it does.
  void removeDroppedMedia(std::unique_lock<std::mutex>& guard);
  // A short write of what is past its age (the store's lock held): the
  // sessions whose platform session ended, sent ids past the resend window.
  // True once none is left.
  bool removeAgedRows();
  // Whether this thread runs at a lower priority than the server's own (a
  // thread of the media lane: its decoding yields the cores).
  bool runsLowered() const;
  // `work`, which takes the store's lock, at the server's own priority: a
  // lowered thread hands it to the routing thread and waits for it, so that
  // the lock every text, command and poll needs is never held by a thread
  // that a busy machine leaves waiting for a core.
  Reply atOwnPriority(const std::function<Reply()>& work);
  void runRoutingJobs();
  // A member's turn to have a picture decoded, held until it ends; none
  // while another of his is being decoded.
  class DecodingTurn {
   public:
    DecodingTurn(ImServerRoutes* routes, std::string userName)
        : routes_(routes), userName_(std::move(userName)) {}
    ~DecodingTurn();
    DecodingTurn(const DecodingTurn&) = delete;
    DecodingTurn& operator=(const DecodingTurn&) = delete;

   private:
    ImServerRoutes* routes_;
    std::string userName_;
  };
  std::optional<DecodingTurn> takeDecodingTurn(const std::string& userName);
  // The refusal of `message` by the bounds of what may wait unread: its
  // media's (`weight`: what they would keep in the store; 0: none) and, of
  // a `freeSender` (a name of no member), its texts' (the store's lock
  // held). A resend of a message that went is never refused: it stores
  // nothing.
  std::optional<Reply> boundsRefusal(const std::string& sender,
                                     const services::ChatMessage& message, std::int64_t weight,
                                     bool freeSender);
  // The refusal of `message`'s media when they would put one of its
  // receivers, its sender or all receivers together past the media that
  // may wait.
  std::optional<Reply> mediaRefusal(const std::string& sender, const services::ChatMessage& message,
                                    std::int64_t weight);
  // The refusal of a free name's `message` when the texts of free names
  // waiting unread would pass their bound with it.
  std::optional<Reply> freeTextRefusal(const services::ChatMessage& message);
  // The bytes of free names' messages and group changes waiting, as the
  // store counts them.
  std::int64_t freeTextsKept();
  // A change of a group by the session's member (`change` makes it), in one
  // write: what a free name's change keeps is counted in the free names'
  // share of waiting texts as it is written, and past the bound the change
  // is refused and nothing of it kept (unless `mayRefuse` is false: a
  // leave). A member's changes are not counted.
  std::optional<services::ImError> changeGroup(
      const Session& caller, const std::function<std::optional<services::ImError>()>& change,
      bool mayRefuse = true);
  // Whether a free name (no platform member's) may still be registered.
  bool freeNameLeft();
  Reply loggedIn(const std::string& userName, const std::string& token, std::int64_t serial);

  Database db_;
  std::mutex lock_;  // every call, the held polls and the poll thread
  services::ImService service_;
  ImSessions sessions_;
  ImGroupViews views_;
  ImHeldPolls polls_;
  std::map<std::string, Route> routes_;  // by the call's name
  std::int64_t mediaLimit_;
  std::condition_variable queued_;
  std::map<std::string, std::uint64_t> arrivals_;  // per member, rises with what is queued
  // Set while a free name's message is routed or his group change made (the
  // lock held): each row it queues, or the record it names, is counted
  // against the free names' bound in the same write.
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
