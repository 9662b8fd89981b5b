#include "platform/services/im/Im.h"

#include <utility>
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResetList.h"
#include "platform/services/im/InProcessImServer.h"
#include "platform/services/im/NetworkImServer.h"
#include "platform/store/Database.h"

namespace services {

namespace {
struct Installed {
  std::shared_ptr<ImService> service;
  std::shared_ptr<ImClient> client;
  // The server standing in for the service under a client made here.
  std::shared_ptr<ScriptedImServer> scripted;
  ImRelogin relogin;
  // A test's recorder of the calls (none in the app).
  std::shared_ptr<ImCallRecorder> recorder;
};
Installed& installedIm() {
  static Installed state;
  return state;
}
// Makes `client` the installed one, with the app's road back into the chat;
// `scripted` is the server it reaches the service through, when made here.
void adopt(std::shared_ptr<ImClient> client, std::shared_ptr<ScriptedImServer> scripted = nullptr) {
  auto& state = installedIm();
  if (client && state.relogin) client->setRelogin(state.relogin);
  if (scripted) scripted->setRecorder(state.recorder);
  state.client = std::move(client);
  state.scripted = std::move(scripted);
}
// A fresh local client on the service in process `service`, installed.
std::shared_ptr<LocalImClient> adoptLocal(const std::shared_ptr<ImService>& service) {
  auto scripted = std::make_shared<ScriptedImServer>(std::make_shared<InProcessImServer>(service));
  auto local = std::make_shared<LocalImClient>(service, scripted);
  adopt(local, std::move(scripted));
  return local;
}
}  // namespace

std::shared_ptr<ImService> Im::service() {
  auto& state = installedIm();
  if (!state.service) state.service = std::make_shared<ImService>();
  return state.service;
}

ImClient& Im::client() {
  auto& state = installedIm();
  if (!state.client) adoptLocal(service());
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

void Im::recordCallsWith(std::shared_ptr<ImCallRecorder> recorder) {
  auto& state = installedIm();
  state.recorder = std::move(recorder);
  if (state.scripted) state.scripted->setRecorder(state.recorder);
}

std::shared_ptr<LocalImClient> Im::installLocal(std::shared_ptr<ImService> service) {
  auto& state = installedIm();
  state.service = service ? std::move(service) : std::make_shared<ImService>();
  return adoptLocal(state.service);
}

ScriptedImServer* Im::scripted() {
  return installedIm().scripted.get();
}

void Im::useServer(const std::string& serverURL, const std::filesystem::path& folder) {
  auto server = std::make_shared<NetworkImServer>(serverURL);
  server->keepSessionsIn(&sys::Keychain::standard());
  auto scripted = std::make_shared<ScriptedImServer>(std::move(server));
  auto local =
      std::make_shared<LocalImClient>(std::shared_ptr<ImServer>(scripted), folder / "history.db");
  adopt(local, std::move(scripted));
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
