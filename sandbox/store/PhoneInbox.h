#pragma once
// The members' phones: the texts the server sends (the SMS codes of the
// account's roads) reach no network; each lands in the inbox of its number,
// where the front end's `sms inbox` reads it as the member would on his phone.
//
//   smsInbox(messageId PRIMARY KEY, mobileNbr, type, code, sentAt, ofMember)
//       the last bounds::kPhoneInboxTexts texts of each number, oldest first by messageId;
//       a text to a number no member held when it was sent (ofMember 0) goes
//       once it is kNoMemberTextAge old, and counts in the code tables'
//       bound for such numbers (AccountStore.h, noMemberCodeBytes)
//
//   GET /phone/sms?number=N    header X-Haldren-Phone: the run's secret
//       {"number": N, "messages": [{"sentAt", "time", "type", "road", "code",
//       "text"}, ...]}, oldest first: that number's inbox and nothing of any
//       other number's. The route exists only when the sandbox was started
//       with a secret (the environment's HALDREN_SMS_INBOX_SECRET, made by
//       scripts/run for its run): without one it answers 404, so nobody reads
//       codes off a sandbox that was not started for it. A missing or wrong
//       secret answers 403, a number that is not 11 digits beginning with 1
//       answers 400.
//
// The codes are secrets: the log says a text went to a number, never the code.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "Bounds.h"
#include "platform/foundation/Value.h"
#include "store/SandboxStore.h"

namespace httplib {
class Server;
}

namespace sandbox::phone {

inline constexpr std::int64_t kNoMemberTextAge = bounds::kCodeDay;
inline constexpr const char* kSecretHeader = "X-Haldren-Phone";
inline constexpr const char* kSecretVariable = "HALDREN_SMS_INBOX_SECRET";

// Puts the text carrying `code` (for the road `type` of phoneVerifyCode) into
// the inbox of `mobileNbr`, dropping the oldest beyond bounds::kPhoneInboxTexts; `ofMember`:
// whether the number is a member's (a text to any other counts in the code
// tables' bound for numbers of no member, and goes once kNoMemberTextAge old).
void deliver(SandboxStore& store, const std::string& mobileNbr, int type, const std::string& code,
             bool ofMember);
// Removes the texts to numbers of no member that are kNoMemberTextAge old by
// `now`: anyone may have codes sent to numbers he makes up, and what they
// keep goes with age, whichever number is written next.
void forgetPast(SandboxStore& store, std::int64_t now);
// The inbox of `mobileNbr` as the route answers it.
sys::Value inbox(SandboxStore& store, const std::string& mobileNbr);

// Installs GET /phone/sms on `http`, reading the store under `mutex`; nothing
// when `secret` is empty.
void installRoute(httplib::Server& http, SandboxStore& store, std::mutex& mutex,
                  const std::string& secret);

}  // namespace sandbox::phone
