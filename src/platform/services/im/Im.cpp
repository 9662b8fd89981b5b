#include "platform/services/im/Im.h"

#include <utility>
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResetList.h"
#include "platform/services/im/NetworkImServer.h"
#include "platform/store/Database.h"

namespace services {

namespace {
struct Installed {
  std::shared_ptr<ImService> service;
  std::shared_ptr<ImClient> client;
};
Installed& installedIm() {
  static Installed state;
  return state;
}
}  // namespace

std::shared_ptr<ImService> Im::service() {
  auto& state = installedIm();
  if (!state.service) state.service = std::make_shared<ImService>();
  return state.service;
}

ImClient& Im::client() {
  auto& state = installedIm();
  if (!state.client) state.client = std::make_shared<LocalImClient>(service());
  return *state.client;
}

void Im::install(std::shared_ptr<ImClient> client) {
  installedIm().client = std::move(client);
}

std::shared_ptr<LocalImClient> Im::installLocal(std::shared_ptr<ImService> service) {
  auto& state = installedIm();
  state.service = service ? std::move(service) : std::make_shared<ImService>();
  auto local = std::make_shared<LocalImClient>(state.service);
  state.client = local;
  return local;
}

void Im::useServer(const std::string& serverURL, const std::filesystem::path& folder) {
  auto server = std::make_shared<NetworkImServer>(serverURL);
  server->keepSessionsIn(&sys::Keychain::standard());
  auto local =
      std::make_shared<LocalImClient>(std::shared_ptr<ImServer>(server), folder / "history.db");
  installedIm().client = local;
  local->keepSessionIn(folder / "session.json");
}

void Im::keepBetweenRuns(const std::filesystem::path& folder) {
  std::shared_ptr<ImService> service;
  try {
    service = std::make_shared<ImService>(folder / "service.db");
  } catch (const store::DatabaseError& error) {
    // The app goes on without the chat's data: the client cannot open its
    // history there either, so nobody logs in to this empty service, and
    // the files are left as they are.
    sys::Log::write(std::string("IM service cannot open its store: ") + error.what());
    service = std::make_shared<ImService>();
  }
  auto local = installLocal(std::move(service));
  local->keepSessionIn(folder / "session.json");
}

namespace {
// A fresh local client and service are made on next use.
const sys::ResetRegistration imClientReset("IM client", sys::ResetStage::services,
                                           [] { installedIm() = Installed{}; });
}  // namespace

}  // namespace services
