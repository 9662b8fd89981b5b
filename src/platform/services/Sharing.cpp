/*
 * Holds the process-wide sharing client in one function-local shared pointer, which client() fills
 * with a LocalSharingClient whenever it finds it empty. install or installLocal replaces it, and a
 * reset at the services stage empties it for the next use.
 */
#include "platform/services/Sharing.h"

#include <utility>
#include "platform/foundation/ResetList.h"

namespace services {

namespace {
std::shared_ptr<SharingClient>& installedSharing() {
  static std::shared_ptr<SharingClient> client;
  return client;
}
}  // namespace

SharingClient& Sharing::client() {
  auto& client = installedSharing();
  if (!client) client = std::make_shared<LocalSharingClient>();
  return *client;
}

void Sharing::install(std::shared_ptr<SharingClient> client) {
  installedSharing() = std::move(client);
}

std::shared_ptr<LocalSharingClient> Sharing::installLocal() {
  auto local = std::make_shared<LocalSharingClient>();
  // The returned pointer and the holder share one client, so the caller sees every call made
  // through Sharing::client().
  installedSharing() = local;
  return local;
}

namespace {
// A fresh local client is made on next use.
const sys::ResetRegistration sharingClientReset("sharing client", sys::ResetStage::services,
                                                [] { installedSharing().reset(); });
}  // namespace

}  // namespace services
