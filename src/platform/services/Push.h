#pragma once
// The process-wide push client, shared by the application delegate, the
// screens and the tests.
#include <memory>

#include "platform/services/LocalPushClient.h"
#include "platform/services/PushClient.h"

namespace services {

class Push {
 public:
  // The installed client; a LocalPushClient is installed on first use.
  static PushClient& client();
  // Installs `client` for the whole process (null: back to a fresh local one
  // on next use).
  static void install(std::shared_ptr<PushClient> client);
  // Installs a fresh local client and returns it (tests).
  static std::shared_ptr<LocalPushClient> installLocal();
};

}  // namespace services
