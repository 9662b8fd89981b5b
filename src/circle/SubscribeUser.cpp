/*
 * Sends one follow or unfollow request through PZDataService and, when the answer is accepted,
 * writes the new state into the registered-contacts store. Both public calls go through `send`,
 * whose two callbacks share the completion and a strong reference to this object, so the object
 * outlives the request. Accepted or not, each callback ends by telling the completion, when one
 * was given.
 */
#include "circle/SubscribeUser.h"

#include "circle/CircleSupport.h"
#include "platform/foundation/Log.h"
#include "shell/command/PZDataService.h"

namespace haldren {

void SubscribeUser::subscribeUser(std::int64_t shareUserId, Completion completion) {
  send(true, shareUserId, std::move(completion));
}

void SubscribeUser::unSubscribeUser(std::int64_t shareUserId, Completion completion) {
  send(false, shareUserId, std::move(completion));
}

void SubscribeUser::send(bool follow, std::int64_t shareUserId, Completion completion) {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  secondDic["shareUserId"] = shareUserId;
  // shared_from_this needs this object to be owned by a shared_ptr already; the captured reference
  // keeps it alive until one of the callbacks has run.
  auto self = shared_from_this();
  // The completion is moved into one shared holder because both callbacks capture it; a
  // default-constructed (empty) completion is tested before each call.
  auto done = std::make_shared<Completion>(std::move(completion));
  PZDataService::send(
      follow ? Command::subscribeUser : Command::unSubscribeUser, secondDic,
      [self, follow, shareUserId, done](const std::optional<sys::Value>& answer) {
        // Only a follow logs its answer, with secrets masked; an absent answer is logged as
        // "(null)".
        if (follow) {
          sys::Log::write("recieved:" + (answer ? sys::describe(sys::maskSecrets(*answer))
                                                : std::string("(null)")));
        }
        // AbsentCode::isFailure is passed here and to showFailure, so an answer without a code is
        // handled as a refusal.
        const bool accepted = CircleSupport::returnCode(answer, AbsentCode::isFailure) == 0;
        if (accepted) {
          // State 1 is written for a follow and 0 for an unfollow.
          self->updateData(follow ? 1 : 0, shareUserId);
        } else {
          CircleSupport::showFailure(answer, AbsentCode::isFailure);
        }
        if (*done) (*done)(accepted);
      },
      [self, done](const net::Error& error) {
        sys::Log::write("error:" + error.message);
        CircleSupport::showConnectionFailure();
        if (*done) (*done)(false);
      });
}

void SubscribeUser::openStoreMedia() {
  // Each call replaces `context_` with a newly opened store.
  context_ = RegisteredContactsStore::openStoreMedia();
}

void SubscribeUser::updateData(std::int64_t state, std::int64_t userId) {
  openStoreMedia();
  // The logged-in member's id comes from CircleSupport::userId() turned into an integer by
  // integerValue.
  context_->updateData(sys::integerValue(CircleSupport::userId()), state, userId);
}

}  // namespace haldren
