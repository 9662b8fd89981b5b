#pragma once
// The IM server's calls of groups: a group read by its members, made,
// renamed, grown, shrunk and left, each change in one write. Each runs
// under the IM server's lock (ImCallParts::locked); a group answered is
// written out with its members' profiles once the lock is let go.
#include <functional>
#include <optional>
#include <string>

#include "im/ImCallParts.h"
#include "im/ImGroupViews.h"
#include "platform/foundation/Value.h"
#include "platform/imcore/ImService.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImError.h"

namespace sandbox {

class ImGroupCalls {
 public:
  using Reply = ImCallParts::Reply;
  using Session = ImCallParts::Session;

  ImGroupCalls(ImCallParts& parts, services::ImService& service, ImGroupViews& views)
      : parts_(parts), service_(service), views_(views) {}
  ImGroupCalls(const ImGroupCalls&) = delete;
  ImGroupCalls& operator=(const ImGroupCalls&) = delete;

  // The store's lock held, the parameters read.
  Reply group(const Session& caller, const sys::Value& p);
  Reply createGroup(const Session& caller, const sys::Value& p);
  Reply updateGroup(const Session& caller, const sys::Value& p);
  // addMembers (`add`) and removeMembers.
  Reply changeMembers(const Session& caller, const sys::Value& p, bool add);
  Reply leaveGroup(const Session& caller, const sys::Value& p);

 private:
  // The group as `group` reads it, written out once the lock is let go.
  Reply groupAnswer(std::optional<services::ChatGroup> group);
  // The group `groupId` as `viewer` sees it after a change, or the
  // change's refusal.
  Reply groupReply(const std::string& groupId, const std::string& viewer,
                   const std::optional<services::ImError>& error);
  // A change of a group by the session's member (`change` makes it), in one
  // write: what a free name's change keeps is counted in the free names'
  // share of waiting texts as it is written, and past the bound the change
  // is refused and nothing of it kept (unless `mayRefuse` is false: a
  // leave). A member's changes are not counted.
  std::optional<services::ImError> changeGroup(
      const Session& caller, const std::function<std::optional<services::ImError>()>& change,
      bool mayRefuse = true);

  ImCallParts& parts_;
  services::ImService& service_;
  ImGroupViews& views_;
};

}  // namespace sandbox
