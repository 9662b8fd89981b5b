/*
 * Holds the process-wide push client in one function-local shared pointer, which client() fills
 * with a LocalPushClient whenever it finds it empty. install and installLocal replace it outright,
 * and a reset at the services stage empties it.
 */
#include "platform/services/Push.h"

#include <utility>
#include "platform/foundation/ResetList.h"

namespace services {

namespace {
std::shared_ptr<PushClient>& installedPush() {
  static std::shared_ptr<PushClient> client;
  return client;
}
}  // namespace

PushClient& Push::client() {
  auto& client = installedPush();
  // An empty holder, whether after install(nullptr) or the reset, gets a fresh local client here,
  // so the returned reference never refers to null.
  if (!client) client = std::make_shared<LocalPushClient>();
  return *client;
}

void Push::install(std::shared_ptr<PushClient> client) {
  installedPush() = std::move(client);
}

std::shared_ptr<LocalPushClient> Push::installLocal() {
  auto local = std::make_shared<LocalPushClient>();
  installedPush() = local;
  return local;
}

namespace {
// A fresh local client is made on next use.
const sys::ResetRegistration pushClientReset("push client", sys::ResetStage::services,
                                             [] { installedPush().reset(); });
}  // namespace

}  // namespace services
