#include "account/IMAccount.h"

#include <memory>
#include <utility>

#include "account/IMUserName.h"
#include "account/SessionKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/im/Im.h"

namespace haldren {

namespace {

using services::ChatUser;
using services::ImError;
using services::ImProfileChange;

// The account sequences (login, registration, logout) follow the platform
// login: the newest one stands, and an older one whose answers come late
// changes nothing. Each sequence has a number; its steps go on only while it
// is the newest.
struct ImLogin {
  std::string name;
  std::string secret;
};
struct Sequences {
  unsigned long newest = 0;
  std::optional<ImLogin> account;  // the newest sequence's (none after a logout)
};
Sequences& sequences() {
  static Sequences state;
  return state;
}

unsigned long beginSequence(std::optional<ImLogin> account) {
  auto& state = sequences();
  state.account = std::move(account);
  return ++state.newest;
}

bool isNewest(unsigned long sequence) {
  return sequence == sequences().newest;
}

void restoreNewestAccount();

// The answer of a superseded step. A login that went through late has put
// the client in the older member's account: the newest sequence's account is
// taken back.
void supersededAnswer(const std::string& what, bool loggedIn) {
  sys::Log::write("IM " + what + " answered after a newer login: ignored");
  if (loggedIn) restoreNewestAccount();
}

void logFailure(const std::string& what, const ImError& error) {
  sys::Log::write("IM " + what + " failed: " + std::to_string(error.code) + " " +
                  error.description);
}

// The nickname the service gets: a text as it is, a number in its "%@" form.
std::optional<std::string> nicknameOf(const sys::Value& member) {
  const sys::Value* name = sys::find(member, "userName");
  if (!name) return std::nullopt;
  if (name->is_string()) return name->get<std::string>();
  if (name->is_number()) return sys::describe(*name);
  return std::nullopt;
}

// The platform session of a login or registration answer (its `token`):
// the IM service opens the member's account only with it.
void usePlatformSession(const sys::Value& member) {
  services::Im::client().setPlatformSession(sys::stringAt(member, "token").value_or(""));
}

void setNickname(const std::string& nickname) {
  services::Im::client().updateMyInfo(
      ImProfileChange::nickname(nickname),
      [](const std::optional<ChatUser>&, const std::optional<ImError>& error) {
        if (error) {
          logFailure("nickname update", *error);
        } else {
          sys::Log::write("IM nickname updated");
        }
      });
}

void restoreNewestAccount() {
  const unsigned long sequence = sequences().newest;
  const auto& account = sequences().account;
  if (!account) {
    services::Im::client().logout([sequence](const std::optional<ImError>& error) {
      if (isNewest(sequence) && error) logFailure("logout", *error);
    });
    return;
  }
  const std::string name = account->name;
  services::Im::client().login(
      name, account->secret,
      [sequence, name](const std::optional<ChatUser>&, const std::optional<ImError>& error) {
        if (!isNewest(sequence)) return supersededAnswer("login of " + name, !error);
        if (error) {
          logFailure("login of " + name, *error);
        } else {
          sys::Log::write("IM logged in as " + name);
        }
      });
}

// A failed IM login leaves the login before it standing: before another
// member's login the one there ends, so a refused login never leaves the new
// member in the account of the member before.
void endOtherImLogin(const std::string& name) {
  auto& client = services::Im::client();
  const auto me = client.isLoggedIn() ? client.myInfo() : std::nullopt;
  if (!client.isLoggedIn() || (me && me->userName == name)) return;
  client.logout([](const std::optional<ImError>& error) {
    if (error) logFailure("logout before another login", *error);
  });
}

// Tells whoever waits for a sequence (a login made again) how it ended: the
// error of its last step, or nothing once the member is logged in or a newer
// sequence took its place.
void finish(const services::ImCompletion& done, const std::optional<ImError>& error) {
  if (done) done(error);
}

// Logs in with the pair; on success sets the nickname when one is given.
void loginThenSetNickname(unsigned long sequence, const std::string& name,
                          const std::string& secret, std::optional<std::string> nickname,
                          services::ImCompletion done = {}) {
  services::Im::client().login(
      name, secret,
      [sequence, name, nickname = std::move(nickname), done = std::move(done)](
          const std::optional<ChatUser>&, const std::optional<ImError>& error) {
        if (!isNewest(sequence)) {
          supersededAnswer("login of " + name, !error);
          return finish(done, std::nullopt);
        }
        if (error) {
          logFailure("login of " + name, *error);
          return finish(done, error);
        }
        sys::Log::write("IM logged in as " + name);
        if (nickname) {
          setNickname(*nickname);
        } else {
          sys::Log::write("IM nickname not set: the answer carries no userName");
        }
        finish(done, std::nullopt);
      });
}

// Registers the pair, then logs in and sets the nickname.
void registerThenLogin(unsigned long sequence, const std::string& name, const std::string& secret,
                       std::optional<std::string> nickname, services::ImCompletion done = {}) {
  services::Im::client().registerUser(
      name, secret,
      [sequence, name, secret, nickname = std::move(nickname), done = std::move(done)](
          const std::optional<ChatUser>&, const std::optional<ImError>& error) {
        if (!isNewest(sequence)) {
          supersededAnswer("registration of " + name, false);
          return finish(done, std::nullopt);
        }
        if (error) {
          logFailure("registration of " + name, *error);
          return finish(done, error);
        }
        sys::Log::write("IM account registered: " + name);
        loginThenSetNickname(sequence, name, secret, nickname, done);
      });
}

// The login sequence of a member: log in; an unknown user (801003) is
// registered, logged in and given `nickname`. `done` hears how it ended.
void loginSequence(const std::string& name, const std::string& secret,
                   std::optional<std::string> nickname, services::ImCompletion done = {}) {
  const unsigned long sequence = beginSequence(ImLogin{name, secret});
  services::Im::client().login(
      name, secret,
      [sequence, name, secret, nickname = std::move(nickname), done = std::move(done)](
          const std::optional<ChatUser>&, const std::optional<ImError>& error) {
        if (!isNewest(sequence)) {
          supersededAnswer("login of " + name, !error);
          return finish(done, std::nullopt);
        }
        if (!error) {
          sys::Log::write("IM logged in as " + name);
          return finish(done, std::nullopt);
        }
        logFailure("login of " + name, *error);
        // Members who registered on the platform by another road have no
        // IM account yet: make it now. Other errors leave the member
        // without an IM login until the next platform login.
        if (error->code == services::kImErrorUnknownUser)
          return registerThenLogin(sequence, name, secret, nickname, done);
        finish(done, error);
      });
}

}  // namespace

std::optional<std::string> IMAccount::memberId(const sys::Value& userId) {
  if (userId.is_number()) return sys::describe(userId);
  if (userId.is_string() && !userId.get<std::string>().empty()) return userId.get<std::string>();
  return std::nullopt;
}

std::string IMAccount::userName(const std::string& memberId) {
  return IMUserName::forMember(memberId);
}

std::string IMAccount::password(const std::string& memberId) {
  return memberId + sys::Settings::current().imPasswordSuffix;
}

void IMAccount::loginWithAnswer(const sys::Value& member) {
  const sys::Value* userId = sys::find(member, "userId");
  auto id = userId ? memberId(*userId) : std::nullopt;
  if (!id) {
    // Without a member id there is no account to log in to ("HDQ" alone
    // would name nobody's account).
    sys::Log::write("IM login skipped: the answer carries no userId");
    return;
  }
  const std::string name = userName(*id);
  const std::string secret = password(*id);
  auto nickname = nicknameOf(member);
  endOtherImLogin(name);
  usePlatformSession(member);
  loginSequence(name, secret, std::move(nickname));
}

void IMAccount::loginAgain(services::ImCompletion done) {
  auto& defaults = sys::UserDefaults::standard();
  const auto userId = defaults.objectForKey(SessionKeys::kUserId);
  const auto id = userId ? memberId(*userId) : std::nullopt;
  if (!id) {
    sys::Log::write("IM login not made again: no member id is stored");
    return finish(done, ImError{services::kImErrorNotLoggedIn,
                                "the platform login kept here names no member"});
  }
  // The nickname as the server last sent it, for an account made afresh.
  std::optional<std::string> nickname;
  if (const auto stored = defaults.objectForKey(SessionKeys::kNickName))
    nickname = nicknameOf(sys::Value{{"userName", *stored}});
  const std::string name = userName(*id);
  endOtherImLogin(name);
  loginSequence(name, password(*id), std::move(nickname), std::move(done));
}

void IMAccount::registerWithAnswer(const sys::Value& member, const std::string& escapedNickname) {
  const sys::Value* userId = sys::find(member, "userId");
  auto id = userId ? memberId(*userId) : std::nullopt;
  if (!id) {
    sys::Log::write("IM registration skipped: the answer carries no userId");
    return;
  }
  const std::string name = userName(*id);
  const std::string secret = password(*id);
  endOtherImLogin(name);
  usePlatformSession(member);
  registerThenLogin(beginSequence(ImLogin{name, secret}), name, secret, escapedNickname);
}

void IMAccount::updateNickname(const std::string& escapedNickname) {
  setNickname(escapedNickname);
}

void IMAccount::updateAvatar(const std::string& jpeg, AvatarCompletion done) {
  services::Im::client().updateMyInfo(
      ImProfileChange::avatar(jpeg), [done = std::move(done)](const std::optional<ChatUser>&,
                                                              const std::optional<ImError>& error) {
        if (error) logFailure("avatar update", *error);
        // The caller's work runs in a loop turn of its own, as screen work.
        sys::RunLoop::main().post([done, error] {
          if (done) done(error);
        });
      });
}

void IMAccount::logout() {
  services::Im::client().setPlatformSession("");
  const unsigned long sequence = beginSequence(std::nullopt);
  services::Im::client().logout([sequence](const std::optional<ImError>& error) {
    if (!isNewest(sequence)) return supersededAnswer("logout", false);
    if (error) {
      logFailure("logout", *error);
    } else {
      sys::Log::write("IM logged out");
    }
  });
}

}  // namespace haldren
