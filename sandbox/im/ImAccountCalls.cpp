#include "im/ImAccountCalls.h"

#include <memory>
#include <string>
#include <utility>

#include "Bounds.h"
#include "im/ImMedia.h"
#include "platform/crypto/Base64.h"
#include "platform/foundation/JsonText.h"
#include "platform/imwire/ImWire.h"

namespace sandbox {

using Reply = ImCallParts::Reply;
using services::ImWire;

namespace {

// The answer to a member's IM name whose member the platform does not know.
Reply noMember(const std::string& userName) {
  return ImCallParts::refused(
      services::kImErrorUnknownUser,
      "the platform has no member " + ImSessions::platformMemberOf(userName).value_or(userName));
}

// What may open a member's name (his platform session, the run's secret),
// read as every parameter is before the sessions weigh it: left out it
// opens nothing, and a null or any value that is no text within its bound
// is refused as a parameter of the wrong type, never taken for one left out.
bool openersRead(const sys::Value& p) {
  return ImCallParts::boundedText(p, "platformToken", bounds::kMostImSecret, false) &&
         ImCallParts::boundedText(p, "backstageSecret", bounds::kMostImSecret, false);
}

}  // namespace

Reply ImAccountCalls::registerName(const sys::Value& p) {
  auto userName = ImCallParts::boundedText(p, "userName", bounds::kMostImName);
  auto password = ImCallParts::boundedText(p, "password", bounds::kMostImPassword);
  if (!userName || !password) return ImCallParts::invalid("userName and password");
  if (!openersRead(p)) return ImCallParts::invalid("platformToken and backstageSecret");
  // A member's name is his alone: taken only with his platform
  // session, refused as a password the service does not take; and
  // none is made for a member the platform does not know.
  if (!sessions_.platformSessionFor(*userName, p))
    return ImCallParts::refused(services::kImErrorInvalidPassword, "invalid password");
  if (sessions_.namesNoMember(*userName)) return noMember(*userName);
  // Free names are bounded in number; the run's own
  // stand-ins (with its secret) and members never meet it.
  if (!ImSessions::platformMemberOf(*userName) && !sessions_.carriesBackstage(p) &&
      !service_.hasAccount(*userName) && !freeNameLeft())
    return ImCallParts::refused(services::kImErrorServerTimeout, "no more names are kept");
  if (auto error = service_.registerAccount(*userName, *password))
    return ImCallParts::refused(*error);
  return {200, {{"user", ImWire::user(*service_.user(*userName))}}};
}

Reply ImAccountCalls::login(const sys::Value& p) {
  auto userName = ImCallParts::boundedText(p, "userName", bounds::kMostImName);
  auto password = ImCallParts::boundedText(p, "password", bounds::kMostImPassword);
  if (!userName || !password) return ImCallParts::invalid("userName and password");
  if (!openersRead(p)) return ImCallParts::invalid("platformToken and backstageSecret");
  // The password of a member's name is no secret: his platform
  // session is what opens it, and the IM session ends with it. A name
  // of no member opens with nothing (one made before this check stays
  // closed).
  auto platformToken = sessions_.platformSessionFor(*userName, p);
  if (!platformToken)
    return ImCallParts::refused(services::kImErrorWrongPassword, "wrong password");
  if (sessions_.namesNoMember(*userName)) return noMember(*userName);
  if (auto error = service_.authenticate(*userName, *password)) return ImCallParts::refused(*error);
  const std::int64_t serial = sessions_.newSerialFor(*userName);
  const std::string token = sessions_.open(*userName, serial, *platformToken);
  parts_.opened(token, *userName);
  // A poll of a session the login ended is answered, and what that session
  // held for itself alone goes.
  polls_.markDue(*userName);
  polls_.acknowledgementsNoted(service_.notedAcknowledgements(), ImHeldPolls::Clock::now());
  return loggedIn(*userName, token, serial);
}

Reply ImAccountCalls::resume(const Session& caller, const sys::Value& p) {
  auto userName = ImCallParts::boundedText(p, "userName", bounds::kMostImName);
  if (!userName) return ImCallParts::invalid("userName");
  // A kept session serves only its own member.
  if (*userName != caller.userName || !service_.hasAccount(*userName)) {
    return ImCallParts::refused(services::kImErrorNotLoggedIn, "not logged in");
  }
  // A fresh serial for every run of the device: its message ids start anew
  // without meeting those of its runs before.
  const std::int64_t serial = sessions_.newSerialFor(*userName);
  sessions_.setSerial(caller, serial);
  return loggedIn(*userName, {}, serial);
}

Reply ImAccountCalls::logout(const Session& caller, const sys::Value& p) {
  const sys::Value* ack = ImCallParts::given(p, "ack");
  if (ack && (!ack->is_number_integer() || ack->get<std::int64_t>() < 0))
    return ImCallParts::invalid("ack");
  // What this device took goes with its session unless another of the name's
  // sessions still needs it; the rest of what waits stays for them.
  if (ack) service_.acknowledgeLater(caller.userName, caller.tokenHash, ack->get<std::int64_t>());
  sessions_.end(caller);
  queued_.notify_all();
  // Its held polls end, empty.
  polls_.markDue(caller.userName);
  polls_.acknowledgementsNoted(service_.notedAcknowledgements(), ImHeldPolls::Clock::now());
  return {200, sys::Value::object()};
}

// Any session's member may read any member's profile (`user` below), so
// his avatar too; but only by his name and the digest of the avatar he
// has now: no digest fetches a picture that is not some member's current
// avatar, and the caller must know whose it is.
Reply ImAccountCalls::avatar(const sys::Value& p) {
  auto userName = ImCallParts::boundedText(p, "userName", bounds::kMostImName);
  auto digest = ImCallParts::boundedText(p, "avatarDigest", 64);
  if (!userName || !digest) return ImCallParts::invalid("userName and avatarDigest");
  auto bytes = service_.avatar(*userName, *digest);
  if (!bytes) return ImCallParts::refused(services::kImErrorDownloadFailed, "no such avatar");
  // Written out once the lock is let go.
  return Reply::writtenLater(
      [bytes = std::make_shared<const std::string>(std::move(*bytes)), digest = *digest] {
        return ImWire::text({{"avatar", crypto::base64Encode(*bytes)}, {"avatarDigest", digest}});
      });
}

Reply ImAccountCalls::user(const sys::Value& p) {
  auto userName = ImCallParts::boundedText(p, "userName", bounds::kMostImName);
  if (!userName) return ImCallParts::invalid("userName");
  auto user = service_.user(*userName);
  if (!user) return ImCallParts::refused(services::kImErrorUnknownUser, "user not registered");
  return {200, {{"user", ImWire::user(*user)}}};
}

Reply ImAccountCalls::profile(const std::string& token, const std::string& body) {
  const auto parameters = sys::JsonText::read(body);
  const sys::Value* value =
      parameters && parameters->is_object() ? sys::find(*parameters, "change") : nullptr;
  const auto change = value ? ImWire::readChange(*value) : std::nullopt;
  if (change && change->field == services::ImProfileField::Avatar) {
    // An avatar is shown by every member's list: it must be a picture they
    // can decode within the bounds, judged (a bounded decoding) before the
    // lock is taken, and one of a member's at a time.
    std::string userName;
    {
      std::lock_guard guard(parts_.lock());
      auto caller = parts_.session(token);
      if (!caller) return ImCallParts::noSessionReply();
      userName = caller->userName;
    }
    // Past its bound it is refused unread: no decoding is spent on it.
    if (change->data.size() > bounds::kMostImAvatarBytes) return ImCallParts::invalid("avatar");
    auto turn = parts_.takeDecodingTurn(userName);
    if (!turn)
      return ImCallParts::refused(services::kImErrorServerTimeout,
                                  "busy reading your other picture");
    switch (ImMedia::judgePicture(change->data)) {
      case ImMedia::PictureVerdict::Taken:
        break;
      case ImMedia::PictureVerdict::Refused:
        return ImCallParts::invalid("avatar");
      case ImMedia::PictureVerdict::Busy:
        return ImCallParts::refused(services::kImErrorServerTimeout, "busy reading other pictures");
    }
  }
  Database& db = parts_.db();
  return parts_.atOwnPriority([&] {
    return parts_.underLock(
        "profile", token, true,
        [&](const Session* caller, const sys::Value&) -> Reply {
          if (!change || change->text.size() > bounds::kMostImTitle)
            return ImCallParts::invalid("change");
          // Free names' avatars together are bounded: such names cost nothing
          // to make. A member's never meets the bound.
          const bool freeAvatar = change->field == services::ImProfileField::Avatar &&
                                  !ImSessions::platformMemberOf(caller->userName);
          const auto bytes = static_cast<std::int64_t>(change->data.size());
          if (freeAvatar) {
            auto others =
                db.query("SELECT coalesce(sum(bytes), 0) FROM imFreeAvatars WHERE userName <> ?",
                         {caller->userName});
            if (others.step() && others.integer(0) + bytes > bounds::kMostFreeNamesAvatarBytes)
              return ImCallParts::refused(services::kImErrorServerTimeout,
                                          "no more avatars of names of no member are kept");
          }
          // The avatar and its weight in one write.
          store::Transaction changing(db, true);
          if (auto error = service_.updateProfile(caller->userName, *change))
            return ImCallParts::refused(*error);
          if (freeAvatar)
            db.run(
                "INSERT INTO imFreeAvatars (userName, bytes) VALUES (?, ?) ON CONFLICT (userName) "
                "DO "
                "UPDATE SET bytes = excluded.bytes",
                {caller->userName, bytes});
          changing.commit();
          return {200, {{"user", ImWire::user(*service_.user(caller->userName))}}};
        },
        parameters);
  });
}

Reply ImAccountCalls::loggedIn(const std::string& userName, const std::string& token,
                               std::int64_t serial) {
  sys::Value body = {{"user", ImWire::user(*service_.user(userName))}, {"serial", serial}};
  if (!token.empty()) body["token"] = token;
  return {200, std::move(body)};
}

bool ImAccountCalls::freeNameLeft() {
  static const std::string freeNames =
      "SELECT count(*) FROM imAccounts WHERE " + ImSessions::freeNameSql("userName");
  auto row = parts_.db().query(freeNames);
  return row.step() && row.integer(0) < bounds::kMostFreeImNames;
}

}  // namespace sandbox
