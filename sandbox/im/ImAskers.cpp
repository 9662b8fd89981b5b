/*
 * Maps token hashes to names in two generations: note writes into `newer_`, and a full `newer_`
 * becomes `older_`. find hashes the bearer token and looks in `newer_` first, then `older_`.
 */
#include "im/ImAskers.h"

#include <utility>

#include "Bounds.h"
#include "im/ImSessions.h"
#include "store/SandboxStore.h"

namespace sandbox {

void ImAskers::note(const std::string& tokenHash, const std::string& userName) {
  std::lock_guard lock(mutex_);
  const auto known = newer_.find(tokenHash);
  // Skips the write only when `newer_` already has this name. A session known only in `older_` is
  // copied forward, so it survives the next turn.
  if (known != newer_.end() && known->second.name == userName) return;
  // At the bound, whatever only `older_` held is forgotten.
  if (newer_.size() >= bounds::kMostImAskersKnown) older_ = std::exchange(newer_, {});
  newer_[tokenHash] = Kind{userName, ImSessions::platformMemberOf(userName).has_value()};
}

std::optional<ImAskers::Kind> ImAskers::find(std::string_view authorization) const {
  constexpr std::string_view kBearer = "Bearer ";
  if (authorization.substr(0, kBearer.size()) != kBearer) return std::nullopt;
  const std::string hash =
      SandboxStore::tokenHash(std::string(authorization.substr(kBearer.size())));
  std::lock_guard lock(mutex_);
  for (const auto* known : {&newer_, &older_}) {
    const auto found = known->find(hash);
    if (found != known->end()) return found->second;
  }
  return std::nullopt;
}

}  // namespace sandbox
