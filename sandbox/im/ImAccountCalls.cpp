// The IM server's calls of accounts and profiles: registering a name,
// logging in and out, taking up a session in a later run, a member's
// profile and avatar read and changed.
#include <memory>
#include <string>
#include <utility>

#include "Bounds.h"
#include "im/ImCallParts.h"
#include "im/ImServerRoutes.h"
#include "platform/crypto/Base64.h"
#include "platform/foundation/JsonText.h"
#include "shared/im/ImWire.h"

namespace sandbox {

using Reply = ImServerRoutes::Reply;
using services::ImWire;

namespace {

// The answer to a member's IM name whose member the platform does not know.
Reply noMember(const std::string& userName) {
  return imcalls::refused(
      services::kImErrorUnknownUser,
      "the platform has no member " + ImSessions::platformMemberOf(userName).value_or(userName));
}

}  // namespace

void ImServerRoutes::addAccountRoutes() {
  routes_["register"] =
      locked("register", false, [this](const Session*, const sys::Value& p) -> Reply {
        auto userName = imcalls::boundedText(p, "userName", imcalls::kMostName);
        auto password = imcalls::boundedText(p, "password", imcalls::kMostPassword);
        if (!userName || !password) return imcalls::invalid("userName and password");
        // A member's name is his alone: taken only with his platform
        // session, refused as a password the service does not take; and
        // none is made for a member the platform does not know.
        if (!sessions_.platformSessionFor(*userName, p))
          return imcalls::refused(services::kImErrorInvalidPassword, "invalid password");
        if (sessions_.namesNoMember(*userName)) return noMember(*userName);
        // Free names are bounded in number; the run's own
        // stand-ins (with its secret) and members never meet it.
        if (!ImSessions::platformMemberOf(*userName) && !sessions_.carriesBackstage(p) &&
            !service_.hasAccount(*userName) && !freeNameLeft())
          return imcalls::refused(services::kImErrorServerTimeout, "no more names are kept");
        if (auto error = service_.registerAccount(*userName, *password))
          return imcalls::refused(*error);
        return {200, {{"user", ImWire::user(*service_.user(*userName))}}};
      });
  routes_["login"] = locked("login", false, [this](const Session*, const sys::Value& p) -> Reply {
    auto userName = imcalls::boundedText(p, "userName", imcalls::kMostName);
    auto password = imcalls::boundedText(p, "password", imcalls::kMostPassword);
    if (!userName || !password) return imcalls::invalid("userName and password");
    // The password of a member's name is no secret: his platform
    // session is what opens it, and the IM session ends with it. A name
    // of no member opens with nothing (one made before this check stays
    // closed).
    auto platformToken = sessions_.platformSessionFor(*userName, p);
    if (!platformToken) return imcalls::refused(services::kImErrorWrongPassword, "wrong password");
    if (sessions_.namesNoMember(*userName)) return noMember(*userName);
    if (auto error = service_.authenticate(*userName, *password)) return imcalls::refused(*error);
    const std::int64_t serial = sessions_.newSerialFor(*userName);
    const std::string token = sessions_.open(*userName, serial, *platformToken);
    // A poll of a session the login ended is answered.
    polls_.markDue(*userName);
    return loggedIn(*userName, token, serial);
  });
  routes_["resume"] =
      locked("resume", true, [this](const Session* caller, const sys::Value& p) -> Reply {
        auto userName = imcalls::boundedText(p, "userName", imcalls::kMostName);
        if (!userName) return imcalls::invalid("userName");
        // A kept session serves only its own member.
        if (*userName != caller->userName || !service_.hasAccount(*userName)) {
          return imcalls::refused(services::kImErrorNotLoggedIn, "not logged in");
        }
        // A fresh serial for every run of the device: its message ids start anew
        // without meeting those of its runs before.
        const std::int64_t serial = sessions_.newSerialFor(*userName);
        sessions_.setSerial(*caller, serial);
        return loggedIn(*userName, {}, serial);
      });
  routes_["logout"] =
      locked("logout", true, [this](const Session* caller, const sys::Value& p) -> Reply {
        const sys::Value* ack = imcalls::given(p, "ack");
        if (ack && (!ack->is_number_integer() || ack->get<std::int64_t>() < 0))
          return imcalls::invalid("ack");
        if (ack) service_.acknowledge(caller->userName, ack->get<std::int64_t>());
        sessions_.end(*caller);
        queued_.notify_all();
        // Its held polls end, empty.
        polls_.markDue(caller->userName);
        return {200, sys::Value::object()};
      });
  routes_["profile"] = [this](const std::string& token, const std::string& body) {
    return profile(token, body);
  };
  // Any session's member may read any member's profile (`user` above), so
  // his avatar too; but only by his name and the digest of the avatar he
  // has now: no digest fetches a picture that is not some member's current
  // avatar, and the caller must know whose it is.
  routes_["avatar"] = locked("avatar", true, [this](const Session*, const sys::Value& p) -> Reply {
    auto userName = imcalls::boundedText(p, "userName", imcalls::kMostName);
    auto digest = imcalls::boundedText(p, "avatarDigest", 64);
    if (!userName || !digest) return imcalls::invalid("userName and avatarDigest");
    auto bytes = service_.avatar(*userName, *digest);
    if (!bytes) return imcalls::refused(services::kImErrorDownloadFailed, "no such avatar");
    // Written out once the lock is let go.
    return Reply::writtenLater(
        [bytes = std::make_shared<const std::string>(std::move(*bytes)), digest = *digest] {
          return ImWire::text({{"avatar", crypto::base64Encode(*bytes)}, {"avatarDigest", digest}});
        });
  });
  routes_["user"] = locked("user", true, [this](const Session*, const sys::Value& p) -> Reply {
    auto userName = imcalls::boundedText(p, "userName", imcalls::kMostName);
    if (!userName) return imcalls::invalid("userName");
    auto user = service_.user(*userName);
    if (!user) return imcalls::refused(services::kImErrorUnknownUser, "user not registered");
    return {200, {{"user", ImWire::user(*user)}}};
  });
}

Reply ImServerRoutes::profile(const std::string& token, const std::string& body) {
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
      std::lock_guard guard(lock_);
      auto caller = session(token);
      if (!caller) return imcalls::noSessionReply();
      userName = caller->userName;
    }
    // Past its bound it is imcalls::refused unread: no decoding is spent on it.
    if (change->data.size() > bounds::kMostImAvatarBytes) return imcalls::invalid("avatar");
    auto turn = takeDecodingTurn(userName);
    if (!turn)
      return imcalls::refused(services::kImErrorServerTimeout, "busy reading your other picture");
    switch (judgePicture(change->data)) {
      case PictureVerdict::Taken:
        break;
      case PictureVerdict::Refused:
        return imcalls::invalid("avatar");
      case PictureVerdict::Busy:
        return imcalls::refused(services::kImErrorServerTimeout, "busy reading other pictures");
    }
  }
  return atOwnPriority([&] {
    return underLock(
        "profile", token, true,
        [&](const Session* caller, const sys::Value&) -> Reply {
          if (!change || change->text.size() > imcalls::kMostTitle)
            return imcalls::invalid("change");
          // Free names' avatars together are bounded: such names cost nothing
          // to make. A member's never meets the bound.
          const bool freeAvatar = change->field == services::ImProfileField::Avatar &&
                                  !ImSessions::platformMemberOf(caller->userName);
          const auto bytes = static_cast<std::int64_t>(change->data.size());
          if (freeAvatar) {
            auto others =
                db_.query("SELECT coalesce(sum(bytes), 0) FROM imFreeAvatars WHERE userName <> ?",
                          {caller->userName});
            if (others.step() && others.integer(0) + bytes > bounds::kMostFreeNamesAvatarBytes)
              return imcalls::refused(services::kImErrorServerTimeout,
                                      "no more avatars of names of no member are kept");
          }
          // The avatar and its weight in one write.
          store::Transaction changing(db_, true);
          if (auto error = service_.updateProfile(caller->userName, *change))
            return imcalls::refused(*error);
          if (freeAvatar)
            db_.run(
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

Reply ImServerRoutes::loggedIn(const std::string& userName, const std::string& token,
                               std::int64_t serial) {
  sys::Value body = {{"user", ImWire::user(*service_.user(userName))}, {"serial", serial}};
  if (!token.empty()) body["token"] = token;
  return {200, std::move(body)};
}

bool ImServerRoutes::freeNameLeft() {
  static const std::string freeNames =
      "SELECT count(*) FROM imAccounts WHERE " + ImSessions::freeNameSql("userName");
  auto row = db_.query(freeNames);
  return row.step() && row.integer(0) < bounds::kMostFreeImNames;
}

}  // namespace sandbox
