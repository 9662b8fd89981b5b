#include "platform/services/im/KeptImLogin.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"

namespace services {

KeptImLogin::KeptImLogin(Device device) : device_(std::move(device)) {}

KeptImLogin::~KeptImLogin() {
  retry_.cancel();
}

void KeptImLogin::keepIn(const std::filesystem::path& file) {
  file_ = file;
  std::string bytes;
  const sys::Value stored =
      sys::readFile(file, bytes) ? sys::Value::parse(bytes, nullptr, false) : sys::Value();
  const std::string userName = sys::stringAt(stored, "userName").value_or("");
  const std::string member = device_.member();
  if (userName.empty() || !member.empty()) {
    remember(member);
    return;
  }
  const std::string issuer = device_.issuer();
  const std::string issuedBy = sys::stringAt(stored, "issuer").value_or(issuer);
  if (issuedBy != issuer) {
    // Only the service that issued it may end it: this one is not asked.
    elsewhereUser_ = userName;
    elsewhereIssuer_ = issuedBy;
    sys::Log::write("IM login of " + userName + " kept for the " + issuedBy +
                    "; no chat login with this run's " + issuer);
    return;
  }
  user_ = userName;
  error_.reset();
  delay_ = kFirstRetry;
  tryNow();
}

void KeptImLogin::remember(const std::string& userName) const {
  if (file_.empty()) return;
  std::error_code ec;
  if (userName.empty()) {
    std::filesystem::remove(file_, ec);
    return;
  }
  std::filesystem::create_directories(file_.parent_path(), ec);
  const sys::Value kept = {{"userName", userName}, {"issuer", device_.issuer()}};
  if (!sys::writeFileAtomically(file_, kept.dump()))
    sys::Log::write("IM login could not be kept in " + file_.string());
}

std::optional<ImError> KeptImLogin::heldBack() const {
  if (waits() && error_) return error_;
  if (!elsewhereUser_.empty()) {
    return ImError{kImErrorNotLoggedIn, "the chat login kept here, " + elsewhereUser_ +
                                            ", is for the " + elsewhereIssuer_ +
                                            ", not for this run's " + device_.issuer()};
  }
  if (!refusedUser_.empty()) {
    return ImError{kImErrorNotLoggedIn,
                   "the " + device_.issuer() + " no longer knows the chat login kept here, " +
                       refusedUser_ +
                       "; the chat logs in again once the app has checked its platform login"};
  }
  if (refusedAgain_) {
    return ImError{refusedAgain_->code,
                   "the " + device_.issuer() +
                       " no longer knew the chat login kept here, and logging in again with the "
                       "platform login was refused too: " +
                       std::to_string(refusedAgain_->code) + " " + refusedAgain_->description};
  }
  return std::nullopt;
}

void KeptImLogin::tryNow() {
  retry_.cancel();
  if (!waits() || !device_.member().empty() || trying_ || loginsUnderWay_ > 0) return;
  if (auto unready = device_.unready()) {
    // A file of the device's: the service is not asked, and the login stays
    // kept; a call or a chat screen that needs it tries again.
    error_ = unready;
    runWaiting();
    return;
  }
  trying_ = true;
  const std::string userName = user_;
  device_.resume(userName, [this, userName](const std::optional<ImError>& error, bool replaced) {
    trying_ = false;
    if (replaced) {
      // A login or logout came meanwhile; after a login that failed, the
      // kept login is tried again.
      tryNow();
    } else {
      answered(userName, error);
    }
    // A refused login made again keeps the calls waiting for its answer.
    if (!relogging_) runWaiting();
  });
}

void KeptImLogin::answered(const std::string& userName, const std::optional<ImError>& error) {
  if (!error) {
    forget();
    sys::Log::write("IM login of " + userName + " taken up from the last run");
    device_.takenUp(userName);
    return;
  }
  if (error->code == kImErrorNotLoggedIn || error->code == kImErrorUnknownUser) {
    // The service refused it: it no longer knows the session or the account.
    forget();
    sys::Log::write("IM login of " + userName + " not taken up: " + error->description);
    if (!relogin_) {
      remember(device_.member());
      return;
    }
    // The member is still the app's: his chat logs in again as his platform
    // login makes it. The file names him until a login takes its place, so
    // a start before that, or after it was refused too, tries again.
    refusedUser_ = userName;
    relogin();
    return;
  }
  // The service could not be reached (or could not answer): the login stays
  // kept, and is tried again.
  error_ = error;
  sys::Log::write("IM login of " + userName + " not taken up yet (" + error->description +
                  "); tried again in " + std::to_string(static_cast<int>(delay_)) + " s");
  retry_ = sys::RunLoop::main().after(
      delay_, sys::whileAlive(alive_.token(), sys::checkOnly, [this] { tryNow(); }));
  delay_ = std::min(delay_ * 2, kLongestRetry);
}

void KeptImLogin::relogin() {
  if (refusedUser_.empty() || relogging_ || !device_.member().empty()) return;
  if (!device_.platformSession || !device_.platformSession()) {
    // Made once the app has checked its platform login (or dropped when it
    // finds none); meanwhile a call is told so rather than kept waiting.
    sys::Log::write("IM login of " + refusedUser_ +
                    " is made again once the device holds its platform session");
    runWaiting();
    return;
  }
  const std::string userName = std::exchange(refusedUser_, {});
  sys::Log::write("IM login of " + userName +
                  " refused; logging in again from the platform session");
  loginAgain(userName, ImReloginCause::KeptLoginRefused,
             [this](const ImError& error) { refusedAgain_ = error; });
}

void KeptImLogin::sessionRefused(const std::string& userName, bool served) {
  // One at a time; a login under way on the device takes its place.
  if (!relogin_ || relogging_ || loginsUnderWay_ > 0) return;
  if (!served) {
    sys::Log::write("IM session of " + userName +
                    " refused before the service served it: not made again");
    return;
  }
  if (!device_.platformSession || !device_.platformSession()) {
    sys::Log::write("IM session of " + userName +
                    " refused; no platform session to log in again with");
    return;
  }
  sys::Log::write("IM session of " + userName +
                  " refused; logging in again from the platform session");
  // Refused too, the session there is stays: the calls refused in it fail.
  loginAgain(userName, ImReloginCause::SessionRefused, [](const ImError&) {});
}

void KeptImLogin::loginAgain(const std::string& userName, ImReloginCause cause,
                             std::function<void(const ImError& error)> refused) {
  const std::uint64_t round = round_;
  relogging_ = true;
  relogin_(userName, cause,
           sys::whileAlive(
               alive_.token(), sys::checkOnly,
               [this, round, refused = std::move(refused)](const std::optional<ImError>& error) {
                 relogging_ = false;
                 // After a login or a logout since, theirs stands.
                 if (round == round_ && error) {
                   sys::Log::write("IM login made again refused: " + std::to_string(error->code) +
                                   " " + error->description);
                   refused(*error);
                 }
                 runWaiting();
               }));
}

void KeptImLogin::platformSessionChanged() {
  if (device_.platformSession && device_.platformSession()) {
    // On a turn of its own: a platform login that gave the session goes on
    // to log the chat in itself, which takes this one's place.
    sys::RunLoop::main().post(
        sys::whileAlive(alive_.token(), sys::checkOnly, [this] { relogin(); }));
    return;
  }
  // No platform login: the chat is plainly logged out, as the app is, and
  // a refused login no longer waits to be made again at a later start.
  if (!refusedUser_.empty() || refusedAgain_) remember(device_.member());
  refusedUser_.clear();
  refusedAgain_.reset();
  if (!relogging_) runWaiting();
}

void KeptImLogin::afterTry(std::function<void()> then) {
  if (relogging_) {
    // The refused login is being made again: `then` goes on with its answer.
    waiting_.push_back(std::move(then));
    return;
  }
  if (!waits() || !device_.member().empty() || loginsUnderWay_ > 0) return then();
  // A kept login waits for the service: it is tried now rather than at its
  // retry's time, and `then` goes on with its answer.
  waiting_.push_back(std::move(then));
  tryNow();
}

void KeptImLogin::runWaiting() {
  // The calls that waited for this try go on, whatever it answered.
  auto waiting = std::exchange(waiting_, {});
  for (auto& then : waiting) then();
}

void KeptImLogin::loginStarted() {
  ++loginsUnderWay_;
  // A login on the device takes the place of a refused one made again.
  refusedUser_.clear();
  retry_.cancel();
}

void KeptImLogin::loginAnswered(bool tookPlace) {
  --loginsUnderWay_;
  if (tookPlace) {
    forget();
  } else {
    tryNow();
  }
}

void KeptImLogin::forget() {
  user_.clear();
  error_.reset();
  elsewhereUser_.clear();
  elsewhereIssuer_.clear();
  refusedUser_.clear();
  refusedAgain_.reset();
  ++round_;
  retry_.cancel();
}

}  // namespace services
