#pragma once
// The process-wide instant-messaging client and its in-process service,
// shared by the application delegate, the account screens, the chat and the
// tests.
#include <filesystem>
#include <memory>

#include "platform/imcore/ImService.h"
#include "platform/services/im/ImClient.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/services/im/ScriptedImServer.h"

namespace services {

class Im {
 public:
  // The installed client; a LocalImClient on service() is installed on first
  // use.
  static ImClient& client();
  // The in-process service that local clients made here talk to.
  static std::shared_ptr<ImService> service();
  // Installs `client` for the whole process (null: a fresh local one on next
  // use).
  static void install(std::shared_ptr<ImClient> client);
  // Installs a fresh local client on `service`, or on a fresh service when
  // none is given (which then becomes service()); returns it (tests).
  static std::shared_ptr<LocalImClient> installLocal(std::shared_ptr<ImService> service = nullptr);
  // The client as a member's phone runs it without an IM server: a fresh
  // service() keeps its data in `folder`/service.db and a fresh local client
  // its login in `folder`/session.json, so a login lasts from one run to the
  // next.
  static void keepBetweenRuns(const std::filesystem::path& folder);
  // The client as a member's phone runs it against the IM server at
  // `serverURL`: a fresh local client keeps its history in
  // `folder`/history.db, its login in `folder`/session.json and the
  // session's token in the keychain stand-in.
  static void useServer(const std::string& serverURL, const std::filesystem::path& folder);
  // The server that stands in for the service under the installed client,
  // where a test or the text front end refuses, holds or delays its calls:
  // every client made here reaches the service through one (it takes each
  // call up at once until told otherwise); null for a client installed
  // with install().
  static ScriptedImServer* scripted();
  // How every client installed from now on, and the one installed now, makes
  // a refused login again (ImClient::setRelogin): the app's road back into
  // the chat, which outlives a client made anew.
  static void setRelogin(ImRelogin relogin);
  // The recorder that the server under every client made here from now on
  // (scripted()), and under the one installed now, tells of the calls the
  // app makes: a test's, which keeps what the test reads of them. The app
  // installs none, so the shipped client keeps no record of what it sends.
  // Null: none. A clean run (the reset list) drops it.
  static void recordCallsWith(std::shared_ptr<ImCallRecorder> recorder);
};

}  // namespace services
