// The IM server's calls of groups: a group read by its members, made,
// renamed, grown, shrunk and left, each change in one write.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Bounds.h"
#include "im/ImCallParts.h"
#include "im/ImServerRoutes.h"
#include "shared/im/ImWire.h"

namespace sandbox {

using Reply = ImServerRoutes::Reply;
using services::ImError;

void ImServerRoutes::addGroupRoutes() {
  auto groupAnswer = [this](std::optional<services::ChatGroup> group) -> Reply {
    if (!group) return imcalls::refused(services::kImErrorNoSuchGroup, "no such group");
    // Its members' profiles are read and written out once the lock is let go.
    return Reply::writtenLater([this, group = std::move(*group)] {
      const std::string written = views_.groupText(group);
      std::string text;
      text.reserve(written.size() + 10);
      text += "{\"group\":";
      text += written;
      text += '}';
      return text;
    });
  };
  auto groupReply = [this, groupAnswer](const std::string& groupId, const std::string& viewer,
                                        const std::optional<ImError>& error) -> Reply {
    if (error) return imcalls::refused(*error);
    return groupAnswer(service_.groupByNames(groupId, viewer));
  };
  routes_["group"] = locked(
      "group", true, [this, groupAnswer](const Session* caller, const sys::Value& p) -> Reply {
        auto groupId = imcalls::boundedText(p, "groupId", imcalls::kMostName);
        if (!groupId) return imcalls::invalid("groupId");
        // A group, its members and their profiles are its members' to read.
        auto group = service_.groupByNames(*groupId, caller->userName);
        if (group && !group->isMember)
          return imcalls::refused(services::kImErrorNotGroupMember, "not a member of the group");
        return groupAnswer(std::move(group));
      });
  routes_["createGroup"] = locked(
      "createGroup", true, [this, groupReply](const Session* caller, const sys::Value& p) -> Reply {
        auto name = imcalls::boundedText(p, "name", imcalls::kMostTitle, false);
        auto description = imcalls::boundedText(p, "description", imcalls::kMostDescription, false);
        auto members = imcalls::nameList(p, "members");
        if (!name || !description || !members)
          return imcalls::invalid("name, description and members");
        std::string groupId;
        auto error = changeGroup(*caller, [&] {
          return service_.createGroup(caller->userName, *name, *description, *members, groupId);
        });
        return groupReply(groupId, caller->userName, error);
      });
  routes_["updateGroup"] = locked(
      "updateGroup", true, [this, groupReply](const Session* caller, const sys::Value& p) -> Reply {
        auto groupId = imcalls::boundedText(p, "groupId", imcalls::kMostName);
        auto name = imcalls::boundedText(p, "name", imcalls::kMostTitle, false);
        auto description = imcalls::boundedText(p, "description", imcalls::kMostDescription, false);
        if (!groupId || !name || !description)
          return imcalls::invalid("groupId, name and description");
        auto error = changeGroup(*caller, [&] {
          return service_.updateGroup(caller->userName, *groupId, *name, *description);
        });
        return groupReply(*groupId, caller->userName, error);
      });
  auto membersCall = [this, groupReply](bool add) {
    return [this, groupReply, add](const Session* caller, const sys::Value& p) -> Reply {
      auto groupId = imcalls::boundedText(p, "groupId", imcalls::kMostName);
      auto members = imcalls::nameList(p, "members");
      if (!groupId || !members || members->empty()) return imcalls::invalid("groupId and members");
      auto error = changeGroup(*caller, [&] {
        return add ? service_.addMembers(caller->userName, *groupId, *members)
                   : service_.removeMembers(caller->userName, *groupId, *members);
      });
      return groupReply(*groupId, caller->userName, error);
    };
  };
  routes_["addMembers"] = locked("addMembers", true, membersCall(true));
  routes_["removeMembers"] = locked("removeMembers", true, membersCall(false));
  routes_["leaveGroup"] =
      locked("leaveGroup", true, [this](const Session* caller, const sys::Value& p) -> Reply {
        auto groupId = imcalls::boundedText(p, "groupId", imcalls::kMostName);
        if (!groupId) return imcalls::invalid("groupId");
        // Leaving takes from what the group keeps
        // sending: it is never imcalls::refused for the bound.
        if (auto error = changeGroup(
                *caller, [&] { return service_.leaveGroup(caller->userName, *groupId); }, false))
          return imcalls::refused(*error);
        return {200, sys::Value::object()};
      });
}

std::optional<ImError> ImServerRoutes::changeGroup(
    const Session& caller, const std::function<std::optional<ImError>()>& change, bool mayRefuse) {
  const bool freeName = !ImSessions::platformMemberOf(caller.userName);
  store::Transaction changing(db_, true);
  const std::int64_t before = freeName ? freeTextsKept() : 0;
  std::optional<ImError> refusal;
  {
    imcalls::CountingFreeTexts counting(countingFreeTexts_, freeName);
    refusal = change();
  }
  if (refusal) return refusal;
  // Counted as it was written: a change that takes the count past the bound
  // is undone.
  if (freeName && mayRefuse) {
    const std::int64_t after = freeTextsKept();
    if (after > before && after > bounds::kMostFreeNamesTextBytes)
      return ImError{services::kImErrorServerTimeout,
                     "the server holds too many unread changes of names of no member"};
  }
  changing.commit();
  return std::nullopt;
}

}  // namespace sandbox
