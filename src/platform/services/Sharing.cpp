#include "platform/services/Sharing.h"

#include <utility>
#include "platform/foundation/ResetList.h"

namespace services {

namespace {
std::shared_ptr<SharingClient>& installed() {
  static std::shared_ptr<SharingClient> client;
  return client;
}
}  // namespace

SharingClient& Sharing::client() {
  auto& client = installed();
  if (!client) client = std::make_shared<LocalSharingClient>();
  return *client;
}

void Sharing::install(std::shared_ptr<SharingClient> client) {
  installed() = std::move(client);
}

std::shared_ptr<LocalSharingClient> Sharing::installLocal() {
  auto local = std::make_shared<LocalSharingClient>();
  installed() = local;
  return local;
}

namespace {
// A fresh local client is made on next use.
const sys::ResetRegistration installedReset("sharing client", sys::ResetStage::services,
                                            [] { installed().reset(); });
}  // namespace

}  // namespace services
