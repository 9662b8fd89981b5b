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
  ImRelogin relogin;
};
Installed& installedIm() {
  static Installed state;
  return state;
}
// Makes `client` the installed one, with the app's road back into the chat.
void adopt(std::shared_ptr<ImClient> client) {
  auto& state = installedIm();
  if (client && state.relogin) client->setRelogin(state.relogin);
  state.client = std::move(client);
}
}  // namespace

std::shared_ptr<ImService> Im::service() {
  auto& state = installedIm();
  if (!state.service) state.service = std::make_shared<ImService>();
  return state.service;
}

ImClient& Im::client() {
  auto& state = installedIm();
  if (!state.client) adopt(std::make_shared<LocalImClient>(service()));
  return *state.client;
}

void Im::install(std::shared_ptr<ImClient> client) {
  adopt(std::move(client));
}

void Im::setRelogin(ImRelogin relogin) {
  auto& state = installedIm();
  state.relogin = std::move(relogin);
  if (state.client) state.client->setRelogin(state.relogin);
}

std::shared_ptr<LocalImClient> Im::installLocal(std::shared_ptr<ImService> service) {
  auto& state = installedIm();
  state.service = service ? std::move(service) : std::make_shared<ImService>();
  auto local = std::make_shared<LocalImClient>(state.service);
  adopt(local);
  return local;
}

void Im::useServer(const std::string& serverURL, const std::filesystem::path& folder) {
  auto server = std::make_shared<NetworkImServer>(serverURL);
  server->keepSessionsIn(&sys::Keychain::standard());
  auto local =
      std::make_shared<LocalImClient>(std::shared_ptr<ImServer>(server), folder / "history.db");
  adopt(local);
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
