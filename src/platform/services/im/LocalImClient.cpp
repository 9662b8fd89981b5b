#include "platform/services/im/LocalImClient.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/services/im/InProcessImServer.h"

namespace services {

LocalImClient::LocalImClient(std::shared_ptr<ImService> service, std::filesystem::path historyFile)
    : service_(service ? std::move(service) : std::make_shared<ImService>()),
      server_(std::make_shared<InProcessImServer>(service_)),
      historyFile_(std::move(historyFile)) {
  server_->attach(this);
}

LocalImClient::LocalImClient(std::shared_ptr<ImServer> server, std::filesystem::path historyFile)
    : server_(std::move(server)), historyFile_(std::move(historyFile)) {
  if (!server_) {
    service_ = std::make_shared<ImService>();
    server_ = std::make_shared<InProcessImServer>(service_);
  }
  server_->attach(this);
}

LocalImClient::LocalImClient(std::shared_ptr<ImService> service, std::shared_ptr<ImServer> server,
                             std::filesystem::path historyFile)
    : service_(std::move(service)),
      server_(std::move(server)),
      historyFile_(std::move(historyFile)) {
  server_->attach(this);
}

LocalImClient::~LocalImClient() {
  // An upload thread touches nothing of the client but posts to the loop,
  // guarded by the client's lifetime: joining (with uploads_) only waits out
  // its last steps.
  server_->detach(this);
}

void LocalImClient::setup(const sys::Value& launchOptions, const std::string& appKey,
                          const std::string& channel, bool production,
                          const std::string& category) {
  setups_.push_back({launchOptions, appKey, channel, production, category});
  // The app key belongs to the operator's account: never in the log.
  sys::Log::write("IM client set up: app key ***, channel " + channel + ", production " +
                  (production ? "1" : "0"));
}

void LocalImClient::addDelegate(const std::shared_ptr<ImListener>& listener) {
  listeners_.add(listener);
}

void LocalImClient::addDelegate(ImListener* listener) {
  listeners_.add(listener);
}

void LocalImClient::removeDelegate(const ImListener* listener) {
  listeners_.remove(listener);
}

KeptImLogin::Device LocalImClient::keptLoginDevice() {
  return {
      .issuer = [this] { return server_->issuer(); },
      .member = [this] { return loggedInAs_; },
      .unready = [this] { return openHistory(); },
      .resume =
          [this](const std::string& userName, KeptImLogin::ResumeDone done) {
            // A try has its number among the logins and logouts: one that
            // came meanwhile takes its place.
            const std::uint64_t attempt = ++loginAttempt_;
            server_->resume(userName, sys::whileAlive(alive_, sys::checkOnly,
                                                      [this, attempt, done = std::move(done)](
                                                          const std::optional<ChatUser>&,
                                                          const std::optional<ImError>& error) {
                                                        done(error, attempt != loginAttempt_);
                                                      }));
          },
      .takenUp = [this](const std::string& userName) { takenUp(userName); },
      .platformSession = [this] { return !platformSession_.empty(); },
  };
}

void LocalImClient::setPlatformSession(const std::string& token) {
  platformSession_ = token;
  server_->setPlatformSession(token);
  kept_.platformSessionChanged();
}

void LocalImClient::takeUpKeptLogin(ImCompletion completion) {
  kept_.afterTry([this, completion = std::move(completion)] {
    std::optional<ImError> error;
    if (loggedInAs_.empty() && kept_.waits()) error = loginError(std::nullopt);
    post(completion, error);
  });
}

std::optional<ImError> LocalImClient::loginHeldBack() const {
  if (!loggedInAs_.empty()) return std::nullopt;
  if (auto why = kept_.heldBack()) return why;
  return historyError_;
}

void LocalImClient::takenUp(const std::string& userName) {
  loggedInAs_ = userName;
  ++session_;
  listeners_.claimUnowned(loggedInAs_);
  kept_.remember(loggedInAs_);
  refreshTargets();
  // Whatever lists the conversations shows them now.
  notifyConversationChanged();
}

void LocalImClient::withLogin(const std::optional<ImError>& failure,
                              std::function<void(const std::optional<ImError>& error)> work) {
  if (failure) return work(loginError(failure));
  kept_.afterTry([this, work = std::move(work)] { work(loginError(std::nullopt)); });
}

void LocalImClient::login(const std::string& userName, const std::string& password,
                          ImUserCompletion completion) {
  server_->heard({ImCall::Login, userName, password, std::nullopt});
  perform(ImCall::Login, [this, userName, password, completion = std::move(completion)](
                             const std::optional<ImError>& failure) {
    // A login takes the place of the one before it once it succeeds; a failed
    // one (a mistyped password) leaves the login that was there as it was.
    // The platform's account code logs out before it logs another member in,
    // so a failure never leaves one member acting in another's account.
    const std::uint64_t attempt = ++loginAttempt_;
    if (failure) {
      post(completion, std::optional<ChatUser>(), failure);
      return;
    }
    // Nobody logs in without a history to keep his messages in: what waits
    // for him stays at the service.
    if (auto unreadable = openHistory()) {
      post(completion, std::optional<ChatUser>(), unreadable);
      return;
    }
    // A kept login is not tried while this one is under way.
    kept_.loginStarted();
    server_->login(
        userName, password,
        sys::whileAlive(alive_, sys::checkOnly,
                        [this, attempt, userName, completion](const std::optional<ChatUser>& user,
                                                              const std::optional<ImError>& error) {
                          // A later login or logout stands, and a failed login
                          // changes nothing: either only answers.
                          const bool tookPlace = attempt == loginAttempt_ && !error;
                          kept_.loginAnswered(tookPlace);
                          if (!tookPlace) return post(completion, user, error);
                          const std::string before = loggedInAs_;
                          loggedInAs_ = userName;
                          ++session_;
                          if (before != userName) failUnsent(before);
                          listeners_.claimUnowned(loggedInAs_);
                          kept_.remember(loggedInAs_);
                          refreshTargets();
                          post(completion, user, error);
                        }));
  });
}

void LocalImClient::registerUser(const std::string& userName, const std::string& password,
                                 ImUserCompletion completion) {
  server_->heard({ImCall::Register, userName, password, std::nullopt});
  perform(ImCall::Register, [this, userName, password, completion = std::move(completion)](
                                const std::optional<ImError>& failure) {
    if (failure) return post(completion, std::optional<ChatUser>(), failure);
    server_->registerAccount(
        userName, password,
        [completion](const std::optional<ChatUser>& user, const std::optional<ImError>& error) {
          post(completion, user, error);
        });
  });
}

void LocalImClient::logout(ImCompletion completion) {
  server_->heard({ImCall::Logout, {}, {}, std::nullopt});
  perform(ImCall::Logout,
          [this, completion = std::move(completion)](const std::optional<ImError>& failure) {
            if (!failure) {
              // The device is logged out at once, whether or not the service hears
              // of it now.
              ++loginAttempt_;
              kept_.forget();
              const std::string before = loggedInAs_;
              loggedInAs_.clear();
              failUnsent(before);
              kept_.remember(loggedInAs_);
              server_->logout([](const std::optional<ImError>&) {});
            }
            post(completion, failure);
          });
}

void LocalImClient::updateMyInfo(const ImProfileChange& change, ImUserCompletion completion) {
  server_->heard({ImCall::UpdateMyInfo, {}, {}, change});
  performWithLogin(ImCall::UpdateMyInfo, [this, change, completion = std::move(completion)](
                                             std::optional<ImError> error) {
    if (error) return post(completion, std::optional<ChatUser>(), error);
    server_->updateProfile(change, [completion](const std::optional<ChatUser>& user,
                                                const std::optional<ImError>& answer) {
      post(completion, user, answer);
    });
  });
}

void LocalImClient::sessionRefused(const std::string& userName, bool served) {
  // Only the session of the member logged in here: one a later login
  // replaced has nobody to make again.
  if (userName.empty() || userName != loggedInAs_) return;
  kept_.sessionRefused(userName, served);
}

std::optional<ChatUser> LocalImClient::myInfo() const {
  if (loggedInAs_.empty()) return std::nullopt;
  return server_->knownUser(loggedInAs_);
}

}  // namespace services
