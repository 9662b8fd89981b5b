/*
 * Each call checks its parameters with the ImCallParts readers and then reads or changes the group
 * through the ImService. Every change passes through changeGroup, which runs it in one store
 * transaction. For a free name, it measures freeTextsKept before and after, with counting switched
 * on, and returns before commit when the change grew the count past the bound. A change that went
 * through is answered by reading the group again as the caller sees it. The answer's text is made
 * later by the views, once the lock is released.
 */
#include "im/ImGroupCalls.h"

#include <utility>

#include "Bounds.h"

namespace sandbox {

using Reply = ImCallParts::Reply;
using services::ImError;

Reply ImGroupCalls::groupAnswer(std::optional<services::ChatGroup> group) {
  // A missing group is answered at once; nothing is deferred.
  if (!group) return ImCallParts::refused(services::kImErrorNoSuchGroup, "no such group");
  // Its members' profiles are read and written out once the lock is let go.
  return Reply::writtenLater([this, group = std::move(*group)] {
    const std::string written = views_.groupText(group);
    std::string text;
    // The 10 extra bytes are the nine of `{"group":` and the closing brace.
    text.reserve(written.size() + 10);
    text += "{\"group\":";
    text += written;
    text += '}';
    return text;
  });
}

Reply ImGroupCalls::groupReply(const std::string& groupId, const std::string& viewer,
                               const std::optional<ImError>& error) {
  if (error) return ImCallParts::refused(*error);
  return groupAnswer(service_.groupByNames(groupId, viewer));
}

Reply ImGroupCalls::group(const Session& caller, const sys::Value& p) {
  auto groupId = ImCallParts::boundedText(p, "groupId", bounds::kMostImName);
  if (!groupId) return ImCallParts::invalid("groupId");
  // A group, its members and their profiles are its members' to read.
  auto group = service_.groupByNames(*groupId, caller.userName);
  // A group that does not exist falls through to groupAnswer, which refuses it as no such group.
  if (group && !group->isMember)
    return ImCallParts::refused(services::kImErrorNotGroupMember, "not a member of the group");
  return groupAnswer(std::move(group));
}

Reply ImGroupCalls::createGroup(const Session& caller, const sys::Value& p) {
  auto name = ImCallParts::boundedText(p, "name", bounds::kMostImTitle, false);
  auto description = ImCallParts::boundedText(p, "description", bounds::kMostImDescription, false);
  auto members = ImCallParts::nameList(p, "members");
  if (!name || !description || !members)
    return ImCallParts::invalid("name, description and members");
  // Filled by the service when it creates the group. On a refusal, groupReply returns the error
  // without using it.
  std::string groupId;
  auto error = changeGroup(caller, [&] {
    return service_.createGroup(caller.userName, *name, *description, *members, groupId);
  });
  return groupReply(groupId, caller.userName, error);
}

Reply ImGroupCalls::updateGroup(const Session& caller, const sys::Value& p) {
  auto groupId = ImCallParts::boundedText(p, "groupId", bounds::kMostImName);
  auto name = ImCallParts::boundedText(p, "name", bounds::kMostImTitle, false);
  auto description = ImCallParts::boundedText(p, "description", bounds::kMostImDescription, false);
  if (!groupId || !name || !description)
    return ImCallParts::invalid("groupId, name and description");
  auto error = changeGroup(
      caller, [&] { return service_.updateGroup(caller.userName, *groupId, *name, *description); });
  return groupReply(*groupId, caller.userName, error);
}

Reply ImGroupCalls::changeMembers(const Session& caller, const sys::Value& p, bool add) {
  auto groupId = ImCallParts::boundedText(p, "groupId", bounds::kMostImName);
  auto members = ImCallParts::nameList(p, "members");
  // Unlike createGroup, adding or removing needs at least one name.
  if (!groupId || !members || members->empty()) return ImCallParts::invalid("groupId and members");
  auto error = changeGroup(caller, [&] {
    return add ? service_.addMembers(caller.userName, *groupId, *members)
               : service_.removeMembers(caller.userName, *groupId, *members);
  });
  return groupReply(*groupId, caller.userName, error);
}

Reply ImGroupCalls::leaveGroup(const Session& caller, const sys::Value& p) {
  auto groupId = ImCallParts::boundedText(p, "groupId", bounds::kMostImName);
  if (!groupId) return ImCallParts::invalid("groupId");
  // Leaving takes from what the group keeps
  // sending: it is never refused for the bound.
  if (auto error = changeGroup(
          caller, [&] { return service_.leaveGroup(caller.userName, *groupId); }, false))
    return ImCallParts::refused(*error);
  // A leave answers an empty object, not the group, since the caller is no longer in it.
  return {200, sys::Value::object()};
}

std::optional<ImError> ImGroupCalls::changeGroup(
    const Session& caller, const std::function<std::optional<ImError>()>& change, bool mayRefuse) {
  const bool freeName = !ImSessions::platformMemberOf(caller.userName);
  store::Transaction changing(parts_.db(), true);
  // Read inside the same transaction, so the difference is this change's alone.
  const std::int64_t before = freeName ? parts_.freeTextsKept() : 0;
  std::optional<ImError> refusal;
  {
    // The flag is on only for the service's write, and the scope resets it before the second
    // count.
    ImCallParts::CountingFreeTexts counting(parts_, freeName);
    refusal = change();
  }
  // A service refusal returns before commit.
  if (refusal) return refusal;
  // Counted as it was written: a change that takes the count past the bound
  // is undone.
  if (freeName && mayRefuse) {
    const std::int64_t after = parts_.freeTextsKept();
    // Only growth past the bound refuses. With bound B, a change from B+100 to B+50 passes, while
    // one from B-10 to B+5 is refused.
    if (after > before && after > bounds::kMostFreeNamesTextBytes)
      return ImError{services::kImErrorServerTimeout,
                     "the server holds too many unread changes of names of no member"};
  }
  changing.commit();
  return std::nullopt;
}

}  // namespace sandbox
