#include "platform/services/Push.h"

#include <utility>
#include "platform/foundation/ResetList.h"

namespace services {

namespace {
std::shared_ptr<PushClient>& installed() {
  static std::shared_ptr<PushClient> client;
  return client;
}
}  // namespace

PushClient& Push::client() {
  auto& client = installed();
  if (!client) client = std::make_shared<LocalPushClient>();
  return *client;
}

void Push::install(std::shared_ptr<PushClient> client) {
  installed() = std::move(client);
}

std::shared_ptr<LocalPushClient> Push::installLocal() {
  auto local = std::make_shared<LocalPushClient>();
  installed() = local;
  return local;
}

namespace {
// A fresh local client is made on next use.
const sys::ResetRegistration installedReset("push client", sys::ResetStage::services,
                                            [] { installed().reset(); });
}  // namespace

}  // namespace services
