#pragma once
// The instant-messaging client of this build: a client of one device talking
// to an in-process ImService. It records what the app told it, and lets a test
// act as the service: make a call fail with any code, hold its answer until
// released, or answer after a delay on the loop's clock.
//
// A call's work (on the service and on the client's own login state) is done
// when its answer is produced: at once for a plain call, on release or when
// the delay ends for a held or delayed one; a failed call does nothing,
// except that a failed login leaves the client logged out. The completion is
// then posted to the main loop.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/ImClient.h"
#include "platform/services/ImService.h"

namespace services {

enum class ImCall { Login, Register, Logout, UpdateMyInfo };

// How the service answers a call.
struct ImCallScript {
  std::optional<ImError> failure;  // answer this error and do nothing
  bool hold = false;               // keep the answer until releaseHeld()
  double delay = 0;                // answer after this many seconds on the clock
};

class LocalImClient : public ImClient {
 public:
  struct SetupCall {
    sys::Value launchOptions;
    std::string appKey;
    std::string channel;
    bool production = false;
    std::string category;
  };
  // One call as the app made it.
  struct CallRecord {
    ImCall call = ImCall::Login;
    std::string userName;                   // login and register
    std::string password;                   // login and register
    std::optional<ImProfileChange> change;  // updateMyInfo
  };

  explicit LocalImClient(std::shared_ptr<ImService> service);
  ~LocalImClient() override;
  LocalImClient(const LocalImClient&) = delete;
  LocalImClient& operator=(const LocalImClient&) = delete;

  void setup(const sys::Value& launchOptions, const std::string& appKey, const std::string& channel,
             bool production, const std::string& category) override;
  void addDelegate(const std::shared_ptr<ImListener>& listener) override;
  void addDelegate(ImListener* listener) override;
  void removeDelegate(const ImListener* listener) override;
  void login(const std::string& userName, const std::string& password,
             ImUserCompletion completion) override;
  void registerUser(const std::string& userName, const std::string& password,
                    ImUserCompletion completion) override;
  void logout(ImCompletion completion) override;
  void updateMyInfo(const ImProfileChange& change, ImUserCompletion completion) override;
  std::optional<ChatUser> myInfo() const override;
  bool isLoggedIn() const override { return !loggedInAs_.empty(); }

  ImService& service() { return *service_; }
  const std::shared_ptr<ImService>& sharedService() const { return service_; }

  // What the app told it.
  const std::vector<SetupCall>& setupCalls() const { return setups_; }
  const std::vector<CallRecord>& calls() const { return calls_; }
  std::vector<ImCall> callKinds() const;
  // Listeners registered for all conversations and still alive.
  std::size_t delegateCount() const;
  bool hasDelegate(const ImListener* listener) const;

  // The service's side.
  // The next call of `call` answers as `script` says (scripts queue up, one
  // per call, in order).
  void scriptNext(ImCall call, ImCallScript script);
  // Every call of `call` answers as `script` says, once the queued ones are
  // used, until clearScripts().
  void scriptAll(ImCall call, ImCallScript script);
  void failNext(ImCall call, int code, std::string description = "scripted failure");
  void holdNext(ImCall call);
  void clearScripts();
  // Held answers, oldest first.
  std::size_t heldCount() const { return held_.size(); }
  // Produces the oldest held answer; false when none is held.
  bool releaseNextHeld();
  void releaseHeld();

 private:
  struct Pending;
  struct Listener {
    const ImListener* key;
    std::weak_ptr<ImListener> life;
    bool weak;
  };
  ImCallScript scriptFor(ImCall call);
  void dispatch(ImCall call, std::shared_ptr<Pending> pending);
  void answer(const std::shared_ptr<Pending>& pending);

  std::shared_ptr<ImService> service_;
  std::string loggedInAs_;
  std::vector<SetupCall> setups_;
  std::vector<CallRecord> calls_;
  std::vector<Listener> listeners_;
  struct Scripts {
    std::deque<ImCallScript> next;
    std::optional<ImCallScript> all;
  };
  Scripts scripts_[4];
  std::deque<std::shared_ptr<Pending>> held_;
  std::vector<sys::TimerHandle> timers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace services
