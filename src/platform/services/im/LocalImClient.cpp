#include "platform/services/im/LocalImClient.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/services/im/InProcessImServer.h"

namespace services {

namespace {
void postUserAnswer(ImUserCompletion completion, std::optional<ChatUser> user,
                    std::optional<ImError> error) {
  if (!completion) return;
  sys::RunLoop::main().post([completion = std::move(completion), user = std::move(user),
                             error = std::move(error)] { completion(user, error); });
}
}  // namespace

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

LocalImClient::~LocalImClient() {
  takeUpRetry_.cancel();
  // An upload thread touches nothing of the client but posts to the loop,
  // guarded by the client's lifetime: joining only waits out its last steps.
  for (auto& upload : uploads_) upload.thread.join();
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

void LocalImClient::keepSessionIn(const std::filesystem::path& file) {
  sessionFile_ = file;
  std::string bytes;
  const sys::Value stored =
      sys::readFile(file, bytes) ? sys::Value::parse(bytes, nullptr, false) : sys::Value();
  const std::string userName = sys::stringAt(stored, "userName").value_or("");
  if (userName.empty() || !loggedInAs_.empty()) {
    rememberSession();
    return;
  }
  const std::string issuer = sys::stringAt(stored, "issuer").value_or(server_->issuer());
  if (issuer != server_->issuer()) {
    // Only the service that issued it may end it: this one is not asked.
    elsewhereUser_ = userName;
    elsewhereIssuer_ = issuer;
    sys::Log::write("IM login of " + userName + " kept for the " + issuer +
                    "; no chat login with this run's " + server_->issuer());
    return;
  }
  keptUser_ = userName;
  keptError_.reset();
  takeUpDelay_ = kFirstTakeUpRetry;
  takeUp();
}

void LocalImClient::takeUp() {
  takeUpRetry_.cancel();
  if (keptUser_.empty() || !loggedInAs_.empty() || takingUp_ || loginsUnderWay_ > 0) return;
  if (auto unreadable = openHistory()) {
    // A file of the device's: the service is not asked, and the login stays
    // kept; a call or a chat screen that needs it tries again.
    keptError_ = unreadable;
    afterTakeUpTry();
    return;
  }
  takingUp_ = true;
  const std::uint64_t attempt = ++loginAttempt_;
  const std::string userName = keptUser_;
  server_->resume(userName,
                  ui::whileAlive(alive_, ui::checkOnly,
                                 [this, attempt, userName](const std::optional<ChatUser>&,
                                                           const std::optional<ImError>& error) {
                                   takingUp_ = false;
                                   if (attempt == loginAttempt_) {
                                     takenUp(userName, error);
                                   } else {
                                     // A login or logout came meanwhile; after a
                                     // login that failed, the kept login is
                                     // tried again.
                                     takeUp();
                                   }
                                   afterTakeUpTry();
                                 }));
}

void LocalImClient::afterTakeUpTry() {
  // The calls that waited for this try go on, whatever it answered.
  auto waiting = std::exchange(afterTakeUp_, {});
  for (auto& then : waiting) then();
}

void LocalImClient::takeUpKeptLogin(ImCompletion completion) {
  auto answer = [this, completion = std::move(completion)] {
    if (!completion) return;
    std::optional<ImError> error;
    if (loggedInAs_.empty() && !keptUser_.empty()) error = loginError(std::nullopt);
    sys::RunLoop::main().post([completion, error] { completion(error); });
  };
  if (!keptLoginWaits() || loginsUnderWay_ > 0) return answer();
  afterTakeUp_.push_back(std::move(answer));
  takeUp();
}

std::optional<ImError> LocalImClient::loginHeldBack() const {
  if (!loggedInAs_.empty()) return std::nullopt;
  if (!keptUser_.empty() && keptError_) return keptError_;
  if (!elsewhereUser_.empty()) {
    return ImError{kImErrorNotLoggedIn, "the chat login kept here, " + elsewhereUser_ +
                                            ", is for the " + elsewhereIssuer_ +
                                            ", not for this run's " + server_->issuer()};
  }
  return historyError_;
}

void LocalImClient::takenUp(const std::string& userName, const std::optional<ImError>& error) {
  if (!error) {
    forgetKeptLogin();
    loggedInAs_ = userName;
    listeners_.claimUnowned(loggedInAs_);
    sys::Log::write("IM login of " + userName + " taken up from the last run");
    rememberSession();
    refreshTargets();
    // Whatever lists the conversations shows them now.
    notifyConversationChanged();
    return;
  }
  if (error->code == kImErrorNotLoggedIn || error->code == kImErrorUnknownUser) {
    // The service refused it: it no longer knows the session or the account.
    forgetKeptLogin();
    sys::Log::write("IM login of " + userName + " not taken up: " + error->description);
    rememberSession();
    return;
  }
  // The service could not be reached (or could not answer): the login stays
  // kept, and is tried again.
  keptError_ = error;
  sys::Log::write("IM login of " + userName + " not taken up yet (" + error->description +
                  "); tried again in " + std::to_string(static_cast<int>(takeUpDelay_)) + " s");
  takeUpRetry_ = sys::RunLoop::main().after(
      takeUpDelay_, ui::whileAlive(alive_, ui::checkOnly, [this] { takeUp(); }));
  takeUpDelay_ = std::min(takeUpDelay_ * 2, kLongestTakeUpRetry);
}

void LocalImClient::forgetKeptLogin() {
  keptUser_.clear();
  keptError_.reset();
  elsewhereUser_.clear();
  elsewhereIssuer_.clear();
  takeUpRetry_.cancel();
}

void LocalImClient::withLogin(const std::optional<ImError>& failure,
                              std::function<void(const std::optional<ImError>& error)> work) {
  if (failure || keptUser_.empty() || !loggedInAs_.empty() || loginsUnderWay_ > 0)
    return work(loginError(failure));
  // A kept login waits for the service: it is tried now rather than at its
  // retry's time, and the call goes on with its answer.
  afterTakeUp_.push_back([this, work = std::move(work)] { work(loginError(std::nullopt)); });
  takeUp();
}

void LocalImClient::rememberSession() const {
  if (sessionFile_.empty()) return;
  std::error_code ec;
  if (loggedInAs_.empty()) {
    std::filesystem::remove(sessionFile_, ec);
    return;
  }
  std::filesystem::create_directories(sessionFile_.parent_path(), ec);
  const sys::Value kept = {{"userName", loggedInAs_}, {"issuer", server_->issuer()}};
  if (!sys::writeFileAtomically(sessionFile_, kept.dump()))
    sys::Log::write("IM login could not be kept in " + sessionFile_.string());
}

void LocalImClient::login(const std::string& userName, const std::string& password,
                          ImUserCompletion completion) {
  scripts_.record({ImCall::Login, userName, password, std::nullopt});
  perform(ImCall::Login, [this, userName, password, completion = std::move(completion)](
                             const std::optional<ImError>& failure) {
    // A login takes the place of the one before it once it succeeds; a failed
    // one (a mistyped password) leaves the login that was there as it was.
    // The platform's account code logs out before it logs another member in,
    // so a failure never leaves one member acting in another's account.
    const std::uint64_t attempt = ++loginAttempt_;
    if (failure) {
      postUserAnswer(completion, std::nullopt, failure);
      return;
    }
    // Nobody logs in without a history to keep his messages in: what waits
    // for him stays at the service.
    if (auto unreadable = openHistory()) {
      postUserAnswer(completion, std::nullopt, unreadable);
      return;
    }
    // A kept login is not tried while this one is under way.
    ++loginsUnderWay_;
    takeUpRetry_.cancel();
    server_->login(
        userName, password,
        ui::whileAlive(alive_, ui::checkOnly,
                       [this, attempt, userName, completion](const std::optional<ChatUser>& user,
                                                             const std::optional<ImError>& error) {
                         --loginsUnderWay_;
                         // A later login or logout stands, and a failed login
                         // changes nothing: either only answers, and a kept
                         // login still waiting is tried again.
                         if (attempt != loginAttempt_ || error) {
                           takeUp();
                           return postUserAnswer(completion, user, error);
                         }
                         forgetKeptLogin();
                         const std::string before = loggedInAs_;
                         loggedInAs_ = userName;
                         if (before != userName) failUnsent(before);
                         listeners_.claimUnowned(loggedInAs_);
                         rememberSession();
                         refreshTargets();
                         postUserAnswer(completion, user, error);
                       }));
  });
}

void LocalImClient::registerUser(const std::string& userName, const std::string& password,
                                 ImUserCompletion completion) {
  scripts_.record({ImCall::Register, userName, password, std::nullopt});
  perform(ImCall::Register, [this, userName, password, completion = std::move(completion)](
                                const std::optional<ImError>& failure) {
    if (failure) return postUserAnswer(completion, std::nullopt, failure);
    server_->registerAccount(
        userName, password,
        [completion](const std::optional<ChatUser>& user, const std::optional<ImError>& error) {
          postUserAnswer(completion, user, error);
        });
  });
}

void LocalImClient::logout(ImCompletion completion) {
  scripts_.record({ImCall::Logout, {}, {}, std::nullopt});
  perform(ImCall::Logout,
          [this, completion = std::move(completion)](const std::optional<ImError>& failure) {
            if (!failure) {
              // The device is logged out at once, whether or not the service hears
              // of it now.
              ++loginAttempt_;
              forgetKeptLogin();
              const std::string before = loggedInAs_;
              loggedInAs_.clear();
              failUnsent(before);
              rememberSession();
              server_->logout([](const std::optional<ImError>&) {});
            }
            if (!completion) return;
            sys::RunLoop::main().post([completion, failure] { completion(failure); });
          });
}

void LocalImClient::updateMyInfo(const ImProfileChange& change, ImUserCompletion completion) {
  scripts_.record({ImCall::UpdateMyInfo, {}, {}, change});
  performWithLogin(ImCall::UpdateMyInfo, [this, change, completion = std::move(completion)](
                                             std::optional<ImError> error) {
    if (error) return postUserAnswer(completion, std::nullopt, error);
    server_->updateProfile(change, [completion](const std::optional<ChatUser>& user,
                                                const std::optional<ImError>& answer) {
      postUserAnswer(completion, user, answer);
    });
  });
}

std::optional<ChatUser> LocalImClient::myInfo() const {
  if (loggedInAs_.empty()) return std::nullopt;
  return server_->knownUser(loggedInAs_);
}

}  // namespace services
