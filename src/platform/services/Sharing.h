#pragma once
// The process-wide sharing client.
#include <memory>

#include "platform/services/LocalSharingClient.h"
#include "platform/services/SharingClient.h"

namespace services {

class Sharing {
 public:
  // The installed client; a LocalSharingClient is installed on first use.
  static SharingClient& client();
  static void install(std::shared_ptr<SharingClient> client);
  // Installs a fresh local client and returns it (tests).
  static std::shared_ptr<LocalSharingClient> installLocal();
};

}  // namespace services
