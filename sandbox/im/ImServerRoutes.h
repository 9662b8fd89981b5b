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
//                     for this session alone: each session of a name (each
//                     of its devices) receives every message on its own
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

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Bounds.h"
#include "im/ImAccountCalls.h"
#include "im/ImAskers.h"
#include "im/ImCallParts.h"
#include "im/ImGroupCalls.h"
#include "im/ImGroupViews.h"
#include "im/ImHeldPolls.h"
#include "im/ImMessageCalls.h"
#include "im/ImSessions.h"
#include "platform/imcore/ImService.h"
#include "store/SandboxStore.h"

namespace sandbox {

// The routes: the table of the calls by name, each run by the class of its
// kind (ImAccountCalls, ImGroupCalls, ImMessageCalls) with what they share
// (ImCallParts); the event poll; and the service's start and end.
class ImServerRoutes {
 public:
  using Reply = ImCallParts::Reply;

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

  // One call as the route runs it (the store's lock not held).
  Reply call(const std::string& name, const std::string& token, const std::string& body);
  // The answer of a call or poll refused for want of room for its answer
  // (Bounds.h: kMostImReadAnswerBytesInFlight): busy (898030), which a
  // device's poll asks again after a moment, from where it was.
  static std::string busyAnswerText();
  // What the body of a request to `path` (an IM call's, "/im/<call>") can
  // carry: a send a picture's, a profile change an avatar's, a group's
  // change its names', any other call a few kilobytes (Bounds.h).
  static std::size_t mostBodyBytes(std::string_view path);
  // Whose the sessions are that calls found or logins opened: for the lane
  // the IM reads share (ConnectionLimits::sessionKind), from any thread.
  const ImAskers& askers() const { return askers_; }
  // Outside a connection loop's worker the poll waits in the caller's
  // thread; inside one it is held (`held` set) and answered later.
  Reply events(const std::string& token, const std::string& after, const std::string& wait,
               bool* held = nullptr);

 private:
  using Session = ImCallParts::Session;
  // The table of the calls by name.
  void addRoutes();
  // Removes the media files no waiting row names any more, `guard` (the
  // store's lock) let go while it does.
  void removeDroppedMedia(std::unique_lock<std::mutex>& guard);
  // A short write of what is past its age (the store's lock held): the
  // sessions whose platform session ended, sent ids past the resend window.
  // True once none is left.
  bool removeAgedRows();

  Database db_;
  std::mutex lock_;  // every call, the held polls and the poll thread
  services::ImService service_;
  ImSessions sessions_;
  ImAskers askers_;
  ImGroupViews views_;
  ImHeldPolls polls_;
  std::condition_variable queued_;
  std::map<std::string, std::uint64_t> arrivals_;  // per member, rises with what is queued
  ImCallParts parts_;
  ImAccountCalls accounts_;
  ImGroupCalls groups_;
  ImMessageCalls messages_;
  std::map<std::string, ImCallParts::Route> routes_;  // by the call's name
};

}  // namespace sandbox
