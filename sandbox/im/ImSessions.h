#pragma once
// The IM server's sessions: who a bearer token speaks for, the serials of a
// member's logins (the ids of what he sends under them are his while the
// session lives) and the tie of a platform member's IM session to the
// platform session it opened with.
//
// A platform member's IM name ("HDQ" and his id) opens only with his live
// platform session, and its IM session ends with that platform session (the
// platform's logout, a new login password, the token's expiry). What logins
// keep is bounded (Bounds.h): the sessions of a name, the serials of a
// session, which go with it. Not thread-safe: used under the IM server's
// lock.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/Contract.h"
#include "platform/foundation/Value.h"
#include "store/SandboxStore.h"

namespace services {
class ImService;
}

namespace sandbox {

class ImSessions {
 public:
  struct Session {
    std::string tokenHash;
    std::string userName;
    std::int64_t serial = 0;
  };

  // Reads and writes the tables (ImTables.h) on `db`, the IM server's
  // connection to `store`'s file.
  ImSessions(SandboxStore& store, Database& db, services::ImService& service);

  // The session of `token`, when it lives.
  std::optional<Session> find(const std::string& token);
  // The time (the store's clock) its platform session ends at; 0 when it was
  // opened without one or is not known.
  std::int64_t platformExpiresAt(const std::string& tokenHash) const;
  // A new session of `userName` carrying the platform session it opened
  // with, `serial` its own: its token. Past the sessions a name keeps, his
  // oldest ends (the caller answers its held polls).
  std::string open(const std::string& userName, std::int64_t serial,
                   const std::string& platformToken);
  // Ends it (an IM logout), its serials with it.
  void end(const Session& session);
  // A session's login serial changed (a resume): `serial` is the session's
  // too, and past the serials a session keeps, its oldest goes.
  void setSerial(const Session& session, std::int64_t serial);
  // Ends the sessions whose platform session ended without a call of theirs
  // seeing it (a token's expiry, a logout), their serials with them.
  void removeEnded();
  // How many sessions are held known between checks (bounded).
  std::size_t sessionsKnown() const { return known_.size(); }

  // The secret of the run that started the sandbox (empty: none): see
  // ImServerRoutes::openBackstage.
  void openBackstage(std::string secret) { backstageSecret_ = std::move(secret); }
  // Whether `parameters` carry the run's backstage secret.
  bool carriesBackstage(const sys::Value& parameters) const;
  // The platform session (`platformToken` of `parameters`) that opens
  // `userName`: empty for a name that is no platform member's (or for any
  // name with the run's backstage secret), the token for a member's name
  // with his live session, nothing (refused) otherwise.
  std::optional<std::string> platformSessionFor(const std::string& userName,
                                                const sys::Value& parameters);
  // Whether `userName` is a platform member's IM name (platformMemberOf)
  // whose member the platform does not know: nobody opens or makes it, the
  // run's backstage included.
  bool namesNoMember(const std::string& userName);

  // A serial for a login of `userName`, remembered as his: the ids of what
  // he sends under it stay his in the session's later runs, while it lives.
  std::int64_t newSerialFor(const std::string& userName);
  // Whether a message id is one of the caller's sessions', this one or an
  // earlier one's.
  bool isOwnMessageId(const std::string& id, const Session& caller);

  // The serial of a message id a device gives ("m<serial>.<number>"),
  // absent for any other form.
  static std::optional<std::int64_t> messageIdSerial(const std::string& id);
  // The member id a platform member's IM name carries ("HDQ" and digits):
  // such a name opens only with that member's platform session. Every name
  // of that form is his, written with leading zeros or not, so none is left
  // for anyone else to take.
  static std::optional<std::string> platformMemberOf(const std::string& userName);
  // The SQL test that the name in `column` is no platform member's: what
  // platformMemberOf() finds no member in, in the store's terms.
  static std::string freeNameSql(std::string_view column);

 private:
  // Sessions read from the store, by token hash: every call and poll of a
  // member checks his session, and a text makes three such checks. One is
  // read again once the platform may have ended a session
  // (SandboxStore::endedSessions moved), once its platform token's time is
  // up, and after anything here changed it.
  struct KnownSession {
    Session session;
    std::int64_t platformExpiresAt = 0;  // 0: opened without a platform session
    std::uint64_t endedSessions = 0;     // the store's count when it was read
  };

  // Removes the session of `tokenHash` and its serials (inside the
  // caller's write).
  void remove(const std::string& tokenHash);

  SandboxStore& store_;
  Database& db_;
  services::ImService& service_;
  std::string backstageSecret_;
  std::unordered_map<std::string, KnownSession> known_;
  // The IM server's lock is what keeps the calls one at a time: checked
  // builds stop at a second thread inside.
  mutable sys::OneThreadAtATime oneThread_;
};

}  // namespace sandbox
