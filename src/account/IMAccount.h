#pragma once
// The member's account at the instant-messaging service, which mirrors the
// platform account: the chat works inside the IM login made here.
//
// The account of member 42 is "HDQ42"; its password is the member id followed
// by the setting imPasswordSuffix. The password never reaches the command
// server, the user defaults or the log. The IM client calls every completion
// on the main loop. Every failure is written to the log and is otherwise
// silent, except the avatar update, whose caller decides what to show.
//
// The IM service opens a member's account only with his platform session:
// the login and registration sequences hand the IM client the answer's
// `token` for their calls, and the logout takes it back.
//
// The sequences run on their own: the screen that started one may be gone
// when its completions arrive, and none of them touches a screen. A newer
// login, registration or logout supersedes the sequences before it: their
// later steps are not taken, and a login of theirs that goes through late is
// followed by the newest sequence's login (or logout) again, so the client
// stays in the newest member's account.
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/imwire/ImError.h"
#include "platform/services/im/ImClient.h"

namespace haldren {

class IMAccount {
 public:
  // The member id as the IM names use it: a number in decimal digits, a text
  // as it is; absent for a missing or null id or any other kind of value.
  static std::optional<std::string> memberId(const sys::Value& userId);
  // "HDQ" followed by the member id.
  static std::string userName(const std::string& memberId);
  // The member id followed by the fixed suffix of the settings.
  static std::string password(const std::string& memberId);

  // After a platform login, with element 1 of the `login` answer: log in; an
  // unknown user (801003) is registered, logged in and given the answer's
  // `userName` as nickname. Any other login error ends the sequence.
  static void loginWithAnswer(const sys::Value& member);

  // The member's chat login made again from the platform session the app
  // holds (its stored `userId`; the session itself is the IM client's, as
  // the app gave it), after the IM service refused his login (the one the
  // device kept, or the session of this run): the login sequence above,
  // without an answer. `done` hears how it ended: nothing once logged in
  // (or when a newer login or logout took its place), else the error of its
  // last step.
  static void loginAgain(services::ImCompletion done);

  // After a platform registration, with element 1 of the `register` answer
  // and the percent-escaped nickname the registration sent as `userName`:
  // register, log in, set the nickname.
  static void registerWithAnswer(const sys::Value& member, const std::string& escapedNickname);

  // After a nickname change: the own profile's nickname, percent-escaped as
  // it was sent to the command server. Nobody waits for it.
  static void updateNickname(const std::string& escapedNickname);

  // After an avatar upload: the own profile's avatar as JPEG data. `done`
  // runs on the main loop, in a turn of its own after the IM client's answer,
  // with the error or nothing when the avatar is set.
  using AvatarCompletion = std::function<void(const std::optional<services::ImError>& error)>;
  static void updateAvatar(const std::string& jpeg, AvatarCompletion done);

  // After a platform logout. Nobody waits for it.
  static void logout();
};

}  // namespace haldren
