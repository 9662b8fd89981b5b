#pragma once
// Who the sessions are that the IM server has met, for the lane its reads
// share (ConnectionLimits::sessionKind): the name each is of, and whether
// that name is a platform member's (a member's name opens only with his
// platform session, or the run's own secret) or a free one. Told as a call
// finds its session and as a login opens one; asked, from any thread and
// without the IM server's lock, by the Authorization a request carries.
//
// What it holds is bounded (Bounds.h): once it has been told of that many
// sessions, it forgets those it has not been told of since. A session it
// does not know (forgotten, or not met since the sandbox started) counts as
// a free name's until its next call finds it.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sandbox {

class ImAskers {
 public:
  struct Kind {
    std::string name;
    bool member = false;
  };

  // The session of `tokenHash` (SandboxStore::tokenHash) is `userName`'s.
  void note(const std::string& tokenHash, const std::string& userName);
  // Whose the session `authorization` names ("Bearer " and its token) is;
  // nothing when it names none this knows.
  std::optional<Kind> find(std::string_view authorization) const;

 private:
  mutable std::mutex mutex_;
  // Told of since the last turn, and in the turn before it.
  std::unordered_map<std::string, Kind> newer_, older_;
};

}  // namespace sandbox
