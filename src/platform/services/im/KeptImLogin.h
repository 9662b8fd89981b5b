#pragma once
// The chat login a device keeps between runs, as a real client keeps it: the
// file it is kept in, the account and the service that issued it, and its
// taking up at a start.
//
// A login written before is taken up when the service that issued it still
// knows the account and, over the network, the session. It ends only when
// that service refuses it: while the service cannot be reached it stays kept
// and is tried again, after kFirstRetry seconds on the loop's clock and at
// doubling waits up to kLongestRetry, and at once when a call needs the login
// (the call waits for that try's answer). One another service issued is
// neither taken up nor ended by this one: the device has no chat login in
// this run, and the file stays for a run on its own service. A login or a
// logout on the device still replaces it (the device keeps one chat login).
//
// A refused login is made again where the device can (Device::relogin: the
// app logs its member in from his platform session), once the device holds
// that session: calls that need the login wait for its answer as they wait
// for a try. Refused too, the device stays logged out, and why is told
// (heldBack) until a login or a logout on the device, or the end of the
// platform session; the file still names the member, so the next start
// tries again.
//
// The session of this run is made again the same way each time the service
// refuses it (sessionRefused) while the device holds its platform session:
// once for each refusal, and not for a session the service refused before it
// served it (a service that took every login and refused each session would
// otherwise be asked for ever). The device keeps the session it has until a
// login takes its place: a refused login made again leaves it, for a server
// that did not issue it may be the one refusing.
//
// The file names the account and the service that issued the login
// (ImServer::issuer); a file that names none is taken for this service's.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Lifetime.h"
#include "platform/foundation/RunLoop.h"
#include "platform/imwire/ImError.h"
#include "platform/services/im/ImClient.h"

namespace services {

class KeptImLogin {
 public:
  // The answer of a try: the service's error, if any, and whether a login or
  // a logout on the device came meanwhile and took the try's place.
  using ResumeDone = std::function<void(const std::optional<ImError>& error, bool replaced)>;

  // What the kept login needs of the device that keeps it.
  struct Device {
    // The service this run talks to, as it names itself.
    std::function<std::string()> issuer;
    // Who is logged in on the device now; empty for nobody.
    std::function<std::string()> member;
    // Why the device cannot take a login now (its own files), if so: the
    // service is not asked then.
    std::function<std::optional<ImError>()> unready;
    // Asks the service to take up `userName`'s login.
    std::function<void(const std::string& userName, ResumeDone done)> resume;
    // The service took the login up: `userName` is logged in on the device.
    std::function<void(const std::string& userName)> takenUp;
    // Whether the device holds its member's platform session now.
    std::function<bool()> platformSession;
  };
  // Logs the device's member in again after the service refused
  // `userName`'s login (`cause`: the one kept from before, or the session
  // of this run); `done` gets why that failed too, if it did.
  using Relogin = std::function<void(const std::string& userName, ImReloginCause cause,
                                     std::function<void(const std::optional<ImError>&)> done)>;

  static constexpr double kFirstRetry = 1;
  static constexpr double kLongestRetry = 30;

  explicit KeptImLogin(Device device);
  ~KeptImLogin();
  KeptImLogin(const KeptImLogin&) = delete;
  KeptImLogin& operator=(const KeptImLogin&) = delete;

  // How a refused login is made again (none: it ends, and nobody logs in
  // again by himself).
  void setRelogin(Relogin relogin) { relogin_ = std::move(relogin); }

  // Keeps the login in `file` from now on; a login written there before is
  // tried now, unless somebody is logged in on the device already.
  void keepIn(const std::filesystem::path& file);
  // Writes `userName`'s login with this run's service to the file, or
  // removes the file for nobody; nothing without a file.
  void remember(const std::string& userName) const;

  // Whether a login kept from before waits to be taken up.
  bool waits() const { return !user_.empty(); }
  // Whether a login kept from before is under way: it waits to be taken up,
  // or, refused, it is being made again.
  bool underWay() const { return waits() || relogging_; }
  // While it waits: why its last try failed (none before its first try has
  // been answered, and once it is taken up or ended).
  const std::optional<ImError>& waitingError() const { return error_; }
  // Why the kept login gives the device no chat login now: its last try
  // failed, another service issued it, or the service refused it and it
  // waits to be made again or was refused again; nothing otherwise.
  std::optional<ImError> heldBack() const;

  // Tries the kept login now, unless none waits, somebody is logged in, or a
  // try or a login on the device is under way.
  void tryNow();
  // Runs `then` once the kept login has been tried: at once when none waits,
  // somebody is logged in, or a login on the device is under way (a try
  // waits for it); else after the answer of the try under way, or of one
  // started now.
  void afterTry(std::function<void()> then);

  // A login on the device is under way: no kept login is tried meanwhile.
  void loginStarted();
  // It was answered. One that took place ends the wait of the kept login;
  // after one that failed, or that a later one replaced, the kept login is
  // tried again.
  void loginAnswered(bool tookPlace);
  // Ends the wait (a logout replaced it): it is tried no more.
  void forget();
  // The device's platform session began or ended: a refused login waiting
  // for one is made again now, or, with none, is not made again.
  void platformSessionChanged();
  // The service refused the session `userName` is logged in with on the
  // device (`served`: after serving it): it is made again now, when the
  // device can and none is being made. Calls that need the login wait for
  // its answer meanwhile (afterTry).
  void sessionRefused(const std::string& userName, bool served);

 private:
  void answered(const std::string& userName, const std::optional<ImError>& error);
  // Makes the refused login again once the device can.
  void relogin();
  // Makes `userName`'s login again now, on a turn of its own; `refused`
  // gets why that failed too, if it did and nothing took its place.
  void loginAgain(const std::string& userName, ImReloginCause cause,
                  std::function<void(const ImError& error)> refused);
  // Runs the calls that waited for a try.
  void runWaiting();

  Device device_;
  Relogin relogin_;
  std::filesystem::path file_;  // empty: the login lasts for this run
  // A login kept from before that the service has not taken up yet, because
  // it could not be reached (error_: why, once a try has failed).
  std::string user_;
  std::optional<ImError> error_;
  // A login kept from before that another service issued, and that service.
  std::string elsewhereUser_;
  std::string elsewhereIssuer_;
  // A login the service refused, to be made again (relogin); the refusal
  // of the last time it was made again.
  std::string refusedUser_;
  bool relogging_ = false;
  std::optional<ImError> refusedAgain_;
  // Each login, logout or login kept from before that ends the wait has its
  // own number: a login made again that one of them replaced tells nothing.
  std::uint64_t round_ = 0;
  bool trying_ = false;
  int loginsUnderWay_ = 0;
  double delay_ = kFirstRetry;
  sys::TimerHandle retry_;
  std::vector<std::function<void()>> waiting_;
  sys::Lifetime alive_;
};

}  // namespace services
