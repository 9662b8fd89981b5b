#pragma once
// The follow service: one follow (`subscribeUser`, 6415) or unfollow
// (`unSubscribeUser`, 6416) of another member. A caller makes a new one per
// tap and drops it; the request in flight keeps it alive until its answer has
// been handled.
//
// Only an answer whose element 0 carries `returnCode` 0 counts: then the new
// state is written into the logged-in member's registered-contacts records of
// that member and the completion is told true. A refusal shows its code's
// alert, an unreadable answer or a failed connection the default one; the
// store is not touched and the completion is told false, so the caller puts
// its button back.
#include <cstdint>
#include <functional>
#include <memory>

#include "circle/RegisteredContactsStore.h"
#include "platform/foundation/Value.h"

namespace haldren {

class SubscribeUser : public std::enable_shared_from_this<SubscribeUser> {
 public:
  // Whether the server took the change.
  using Completion = std::function<void(bool accepted)>;

  void subscribeUser(std::int64_t shareUserId, Completion completion = {});
  void unSubscribeUser(std::int64_t shareUserId, Completion completion = {});
  // Opens the store and writes the state into the logged-in member's records
  // of `userId`.
  void updateData(std::int64_t state, std::int64_t userId);
  void openStoreMedia();

 private:
  void send(bool follow, std::int64_t shareUserId, Completion completion);
  std::shared_ptr<RegisteredContactsStore> context_;
};

}  // namespace haldren
