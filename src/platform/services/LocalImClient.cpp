/*
 * Implements the account side of the in-process IM client and the machinery every call goes
 * through. Each public call records itself in calls_, wraps its work in a Pending and hands it to
 * dispatch, which takes the next script for that call kind and runs the work at once, queues it in
 * held_ until a release, or runs it after a timer. The work receives the scripted failure and,
 * without one, calls the server, posting the completion to the main loop. loginAttempt_ numbers
 * logins and logouts so a late server answer cannot overwrite a newer state, and alive_ lets
 * posted callbacks detect a destroyed client.
 */
#include "platform/services/LocalImClient.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/services/InProcessImServer.h"

namespace services {

// dispatch fills failure from the script before run is called, and answer passes it in; the shared
// pointer keeps the work alive across holds and timers.
struct LocalImClient::Pending {
  std::optional<ImError> failure;
  // Does the call's work unless `failure` is set, and posts the completion.
  std::function<void(const std::optional<ImError>& failure)> run;
};

namespace {
// Every user completion arrives on a later main-loop turn, even when the answer is already known;
// a null completion is dropped.
void postUserAnswer(ImUserCompletion completion, std::optional<ChatUser> user,
                    std::optional<ImError> error) {
  if (!completion) return;
  sys::RunLoop::main().post([completion = std::move(completion), user = std::move(user),
                             error = std::move(error)] { completion(user, error); });
}
}  // namespace

// A null service is replaced with a new one, and the server wraps that same service, so service()
// and the server share one state.
LocalImClient::LocalImClient(std::shared_ptr<ImService> service, std::filesystem::path historyFile)
    : service_(service ? std::move(service) : std::make_shared<ImService>()),
      server_(std::make_shared<InProcessImServer>(service_)),
      historyFile_(std::move(historyFile)) {
  // Paired with detach in the destructor; both constructors attach.
  server_->attach(this);
}

// When a server is given, service_ stays null, and receiveAs then refuses to run; only with no
// server is an in-process server over a new service built, as in the other constructor.
LocalImClient::LocalImClient(std::shared_ptr<ImServer> server, std::filesystem::path historyFile)
    : server_(std::move(server)), historyFile_(std::move(historyFile)) {
  if (!server_) {
    service_ = std::make_shared<ImService>();
    server_ = std::make_shared<InProcessImServer>(service_);
  }
  server_->attach(this);
}

// alive_ is cleared first so any callback already posted, or arriving from a timer or a server
// answer, finds it false and returns without touching the client.
LocalImClient::~LocalImClient() {
  *alive_ = false;
  // An upload thread touches nothing of the client but posts to the loop,
  // which checks `alive_`: joining only waits out its last steps.
  for (auto& upload : uploads_) upload.thread.join();
  server_->detach(this);
  // Pending timers are cancelled last; one that fires anyway sees alive_ false.
  for (auto& timer : timers_) timer.cancel();
}

void LocalImClient::setup(const sys::Value& launchOptions, const std::string& appKey,
                          const std::string& channel, bool production,
                          const std::string& category) {
  // Each call is appended, so repeated setups all show in setupCalls.
  setups_.push_back({launchOptions, appKey, channel, production, category});
  // The app key belongs to the operator's account: never in the log.
  sys::Log::write("IM client set up: app key ***, channel " + channel + ", production " +
                  (production ? "1" : "0"));
}

// Owned listeners are held weakly and keyed by raw address; hasDelegate ignores expired entries,
// so a new listener at an expired one's address is added again.
void LocalImClient::addDelegate(const std::shared_ptr<ImListener>& listener) {
  if (!listener || hasDelegate(listener.get())) return;
  listeners_.push_back({listener.get(), listener, true});
}

// Raw listeners have no lifetime tracking: they count as present until removeDelegate.
void LocalImClient::addDelegate(ImListener* listener) {
  if (!listener || hasDelegate(listener)) return;
  listeners_.push_back({listener, {}, false});
}

// Removes every entry with that address, expired or not.
void LocalImClient::removeDelegate(const ImListener* listener) {
  std::erase_if(listeners_, [listener](const Listener& entry) { return entry.key == listener; });
}

// Expired weak entries stay in the list but are not counted.
std::size_t LocalImClient::delegateCount() const {
  return static_cast<std::size_t>(
      std::count_if(listeners_.begin(), listeners_.end(),
                    [](const Listener& entry) { return !entry.weak || !entry.life.expired(); }));
}

bool LocalImClient::hasDelegate(const ImListener* listener) const {
  return std::any_of(listeners_.begin(), listeners_.end(), [listener](const Listener& entry) {
    return entry.key == listener && (!entry.weak || !entry.life.expired());
  });
}

// Restores a login saved by rememberSession. With no stored name, or with a login already made,
// the file is only rewritten to match the current state. Otherwise the server is asked to resume
// under a new attempt number, so a login or logout made meanwhile wins over the late answer.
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
  std::weak_ptr<bool> alive = alive_;
  const std::uint64_t attempt = ++loginAttempt_;
  server_->resume(userName, [this, alive, attempt, userName](const std::optional<ChatUser>&,
                                                             const std::optional<ImError>& error) {
    auto living = alive.lock();
    if (!living || !*living || attempt != loginAttempt_) return;
    // A failed resume leaves the client logged out, and the rememberSession that follows removes
    // the stored name.
    if (!error && loggedInAs_.empty()) {
      loggedInAs_ = userName;
      claimUnownedListeners();
      sys::Log::write("IM login of " + userName + " taken up from the last run");
      refreshTargets();
    }
    rememberSession();
  });
}

// The file mirrors loggedInAs_: removed when that is empty, otherwise holding only the user name;
// with no file chosen nothing is kept.
void LocalImClient::rememberSession() const {
  if (sessionFile_.empty()) return;
  std::error_code ec;
  if (loggedInAs_.empty()) {
    std::filesystem::remove(sessionFile_, ec);
    return;
  }
  std::filesystem::create_directories(sessionFile_.parent_path(), ec);
  if (!sys::writeFileAtomically(sessionFile_, sys::Value{{"userName", loggedInAs_}}.dump()))
    sys::Log::write("IM login could not be kept in " + sessionFile_.string());
}

void LocalImClient::login(const std::string& userName, const std::string& password,
                          ImUserCompletion completion) {
  // Calls are recorded at once, before scripts or server answers, so calls() shows what the app
  // asked for even while the answer is held.
  calls_.push_back({ImCall::Login, userName, password, std::nullopt});
  auto pending = std::make_shared<Pending>();
  pending->run = [this, userName, password,
                  completion = std::move(completion)](const std::optional<ImError>& failure) {
    // A login takes the place of the one before it once it succeeds; a failed
    // one (a mistyped password) leaves the login that was there as it was.
    // The platform's account code logs out before it logs another member in,
    // so a failure never leaves one member acting in another's account.
    const std::uint64_t attempt = ++loginAttempt_;
    // The attempt is counted even for a scripted failure, so a failed login still outdates any
    // resume or earlier login whose answer is pending.
    if (failure) {
      postUserAnswer(completion, std::nullopt, failure);
      return;
    }
    std::weak_ptr<bool> alive = alive_;
    server_->login(userName, password,
                   [this, alive, attempt, userName, completion](
                       const std::optional<ChatUser>& user, const std::optional<ImError>& error) {
                     auto living = alive.lock();
                     if (!living || !*living) return;
                     // A later login or logout stands: this one only answers.
                     if (attempt != loginAttempt_) return postUserAnswer(completion, user, error);
                     if (error) return postUserAnswer(completion, user, error);
                     const std::string before = loggedInAs_;
                     loggedInAs_ = userName;
                     // Switching to another member fails the previous member's unsent messages;
                     // logging in again as the same member keeps them.
                     if (before != userName) failUnsent(before);
                     claimUnownedListeners();
                     rememberSession();
                     refreshTargets();
                     postUserAnswer(completion, user, error);
                   });
  };
  dispatch(ImCall::Login, std::move(pending));
}

void LocalImClient::registerUser(const std::string& userName, const std::string& password,
                                 ImUserCompletion completion) {
  calls_.push_back({ImCall::Register, userName, password, std::nullopt});
  auto pending = std::make_shared<Pending>();
  pending->run = [this, userName, password,
                  completion = std::move(completion)](const std::optional<ImError>& failure) {
    // Registering only creates the account: loggedInAs_ and the session file are left as they are.
    if (failure) return postUserAnswer(completion, std::nullopt, failure);
    server_->registerAccount(
        userName, password,
        [completion](const std::optional<ChatUser>& user, const std::optional<ImError>& error) {
          postUserAnswer(completion, user, error);
        });
  };
  dispatch(ImCall::Register, std::move(pending));
}

void LocalImClient::logout(ImCompletion completion) {
  calls_.push_back({ImCall::Logout, {}, {}, std::nullopt});
  auto pending = std::make_shared<Pending>();
  pending->run = [this, completion = std::move(completion)](const std::optional<ImError>& failure) {
    if (!failure) {
      // The device is logged out at once, whether or not the service hears
      // of it now.
      ++loginAttempt_;
      // The attempt bumped above makes any login still waiting on the server only answer its
      // completion, leaving the client logged out.
      const std::string before = loggedInAs_;
      loggedInAs_.clear();
      failUnsent(before);
      rememberSession();
      // The server's answer is ignored; the completion reports only the scripted failure.
      server_->logout([](const std::optional<ImError>&) {});
    }
    if (!completion) return;
    sys::RunLoop::main().post([completion, failure] { completion(failure); });
  };
  dispatch(ImCall::Logout, std::move(pending));
}

void LocalImClient::updateMyInfo(const ImProfileChange& change, ImUserCompletion completion) {
  calls_.push_back({ImCall::UpdateMyInfo, {}, {}, change});
  auto pending = std::make_shared<Pending>();
  pending->run = [this, change,
                  completion = std::move(completion)](const std::optional<ImError>& failure) {
    std::optional<ImError> error = failure;
    // Login is checked when the work runs, not when the call is made, so a held update sees the
    // login state at release time.
    if (!error && loggedInAs_.empty()) error = ImError{kImErrorNotLoggedIn, "not logged in"};
    if (error) return postUserAnswer(completion, std::nullopt, error);
    server_->updateProfile(change, [completion](const std::optional<ChatUser>& user,
                                                const std::optional<ImError>& answer) {
      postUserAnswer(completion, user, answer);
    });
  };
  dispatch(ImCall::UpdateMyInfo, std::move(pending));
}

// Logged-out clients have no profile; otherwise the server's known record for the current name is
// given.
std::optional<ChatUser> LocalImClient::myInfo() const {
  if (loggedInAs_.empty()) return std::nullopt;
  return server_->knownUser(loggedInAs_);
}

std::vector<ImCall> LocalImClient::callKinds() const {
  std::vector<ImCall> kinds;
  for (const auto& record : calls_) kinds.push_back(record.call);
  return kinds;
}

// The array index is the enumerator's value, so each call kind has its own queue and default.
void LocalImClient::scriptNext(ImCall call, ImCallScript script) {
  scripts_[static_cast<int>(call)].next.push_back(std::move(script));
}

void LocalImClient::scriptAll(ImCall call, ImCallScript script) {
  scripts_[static_cast<int>(call)].all = std::move(script);
}

// A failure with no hold or delay: the call is answered at once with the error.
void LocalImClient::failNext(ImCall call, int code, std::string description) {
  scriptNext(call, ImCallScript{ImError{code, std::move(description)}, false, 0});
}

void LocalImClient::holdNext(ImCall call) {
  scriptNext(call, ImCallScript{std::nullopt, true, 0});
}

void LocalImClient::clearScripts() {
  for (auto& scripts : scripts_) scripts = Scripts{};
}

// Queued scripts are used once each, oldest first; after them the scriptAll default applies, and
// without one a default script with no failure, hold or delay.
ImCallScript LocalImClient::scriptFor(ImCall call) {
  Scripts& scripts = scripts_[static_cast<int>(call)];
  if (!scripts.next.empty()) {
    ImCallScript script = std::move(scripts.next.front());
    scripts.next.pop_front();
    return script;
  }
  return scripts.all.value_or(ImCallScript{});
}

// The failure is fixed when the call is made, even for held or delayed calls, so a later
// clearScripts does not change their answer.
void LocalImClient::dispatch(ImCall call, std::shared_ptr<Pending> pending) {
  ImCallScript script = scriptFor(call);
  pending->failure = script.failure;
  if (script.hold) {
    held_.push_back(std::move(pending));
  } else if (script.delay > 0) {
    // Finished timers are pruned here so timers_ does not grow with every delayed call.
    std::erase_if(timers_, [](const sys::TimerHandle& timer) { return !timer.active(); });
    std::weak_ptr<bool> alive = alive_;
    // The callback checks alive_ like the other posted work, so a timer that fires after
    // destruction does nothing.
    timers_.push_back(sys::RunLoop::main().after(script.delay, [this, alive, pending] {
      if (auto living = alive.lock(); living && *living) answer(pending);
    }));
  } else {
    answer(pending);
  }
}

// Lets the chat calls wrap a plain function in a Pending and go through the same scripting.
void LocalImClient::perform(ImCall call, std::function<void(const std::optional<ImError>&)> work) {
  auto pending = std::make_shared<Pending>();
  pending->run = std::move(work);
  dispatch(call, std::move(pending));
}

void LocalImClient::answer(const std::shared_ptr<Pending>& pending) {
  pending->run(pending->failure);
}

// The pending is taken out of held_ before it runs, so work that holds a new call or releases
// again sees a consistent queue.
bool LocalImClient::releaseNextHeld() {
  if (held_.empty()) return false;
  auto pending = std::move(held_.front());
  held_.pop_front();
  answer(pending);
  return true;
}

// Releases until the queue is empty, including calls that were held by work a release itself ran.
void LocalImClient::releaseHeld() {
  while (releaseNextHeld()) {
  }
}

}  // namespace services
