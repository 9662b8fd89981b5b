#pragma once
// The account's own data in the sandbox store, for the account commands and
// for every area that checks a payment password (bids, withdrawals):
//
//   verifyCodes(mobileNbr, type, code, expiresAt, wrongTries, ofMember)
//       PRIMARY KEY (mobileNbr, type)
//       the last SMS code sent to a number for a road (`type` of
//       phoneVerifyCode); valid for ten minutes from its last request, used
//       up by the road's final command, void after bounds::kCodeTries wrong
//       tries; gone once expired
//   codesSent(mobileNbr, type, sentAt, ofMember)
//       each text of a code sent to a number for a road in the last day
//   wrongCodes(mobileNbr, sessionRoad, address, triedAt, ofMember)
//       each wrong try at a code of a number in the last day, and the address
//       it came from; sessionRoad 1 for a road whose final command only the
//       number's member reaches in his own session (4, 19, 40), 0 for the
//       roads open to anyone (1, 2, 3)
//   noMemberCodeBytes(id = 0, bytes)
//       what the rows above and the phones' inbox keep for numbers no
//       member held when each was written (their ofMember 0), in the bytes
//       of bounds::kDefaultNoMemberCodeBytes (countNoMemberRows)
//   wrongLogins(userId -> members, address, triedAt)
//       each wrong login password of the last day that was compared, and the
//       address it came from, since that address's last right one
//   loginAddresses(userId -> members, address, loggedInAt)
//       PRIMARY KEY (userId, address)
//       the member's login addresses: where he logged in with his password,
//       registered or set a new login password, the newest
//       bounds::kLoginAddresses
//   drawPasswords(userId PRIMARY KEY -> members, salt, hash)
//       payment passwords, kept as the login passwords are: salted
//       PBKDF2-HMAC-SHA256 of the MD5 digest, in either case
//   drawPasswordTries(userId PRIMARY KEY -> members, wrongInARow, lockedUntil)
//       wrong payment passwords in a row, and the end of the lock they led to
//
// Seed (sandbox/seed/account.json): "drawPasswords": [{"userId", "drawPassword"}]
// with the payment passwords in plain text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Bounds.h"
#include "shared/command/ReturnCodes.h"
#include "store/SandboxStore.h"

namespace sandbox::account {

// Whether the final command of road `type` takes its code only in the
// session of the number's own member (4, 19, 40).
bool isSessionRoad(int type);

// Each function of the codes and the login passwords takes `address`, the
// peer address of whoever asks (CommandRequest::peer): the bounds count per
// number and per address (Bounds.h).

// phoneVerifyCode's work for `mobileNbr` and `type` once the number and type
// are the road's: 0 when the road's code went to the number's phone, or is
// there already; kAccountRestricted when nothing went (Bounds.h: the gap since
// the road's last text, or the day's wrong tries at the number on roads of
// the kind of `type`, from `address` or from all addresses that are no login
// address of its member). The code goes as a text to the number's inbox
// (PhoneInbox.h) and nowhere else: phoneVerifyCode answers that it was sent,
// never the code. A live code is sent again as it is, its wrong tries kept,
// and lasts bounds::kCodeLifetime from then; otherwise a fresh six-digit code is made.
// Past the day's quota of texts, a request inside the gap while the code is
// live sends nothing and answers 0: that code is on the phone already, and
// also lasts bounds::kCodeLifetime from then.
int requestCode(SandboxStore& store, const std::string& mobileNbr, int type,
                const std::string& address);
// The seconds a text of a road waits after the last, once `sentToday` texts
// of that road went to the number in the last day.
std::int64_t codeGap(std::int64_t sentToday);
// 0 when `code` is the unexpired code last sent to `mobileNbr` for `type`;
// otherwise the answer of the road's final command. Once the day's wrong
// tries at the number on roads of the kind of `type` (isSessionRoad) are
// made, from `address` or from all addresses that are no login address of
// its member, every try of `address` there answers kAccountRestricted, the
// right code included. Any other code is a wrong try (kWrongCode): it counts
// against the code and against the number's and the address's tries of that
// kind; the bounds::kCodeTries-th voids the code, so that from then on
// nothing matches, the right code included, until a new one is sent. A try
// when no code is live cannot pass and counts against nothing. The caller of
// a session road has checked the session's member holds `mobileNbr`.
int codeRefusal(SandboxStore& store, const std::string& mobileNbr, int type,
                const std::string& code, const std::string& address);
// The code is spent once its road's command has succeeded.
void spendCode(SandboxStore& store, const std::string& mobileNbr, int type);
// The sandbox switch `--code-limit`: the most bytes the code tables keep for
// numbers no member holds (bounds::kDefaultNoMemberCodeBytes unless set).
// Past it requestCode for such a number answers kAccountRestricted and writes
// nothing, and so does codeRefusal, uncompared.
void setNoMemberCodeLimit(std::int64_t bytes);
// What the code tables keep now for numbers no member held when each row was
// written, in the bytes the bound counts.
std::int64_t noMemberCodeBytes(Database& db);
// Counts the rows of `table` whose `ofMember` is 0 in noMemberCodeBytes: each
// bounds::kCodeRowBytes and twice the bytes of its columns `texts`, added as
// it is written and taken as it goes, in the same statement (an upsert keeps
// the row and its count; REPLACE, which deletes without telling, is not used
// on these tables). What the table holds already is counted as it is called:
// the code tables' and the inbox's areas call it as they make their tables,
// or as they bring a store made before the count up to date.
void countNoMemberRows(Database& db, const std::string& table,
                       const std::vector<std::string>& texts);
// Moves the times every area names as its windows' (StoreExtension::
// windowTimes: the codes, their sends and wrong tries, the texts in the
// phones' inboxes, the wrong login passwords and the login addresses)
// `seconds` back, as if the sandbox's clock had gone on that far: the tests
// and the benchmarks pass the windows so rather than wait them out. `db` may
// be a connection of their own to the store's file.
void passCodeTime(Database& db, std::int64_t seconds);

// The login password `digest` (MD5 hex, either case) tried at `login` for
// member `userId` from `address`: 0 when it is his password, and `address`
// is one of his login addresses from then on; kAccountRestricted, uncompared,
// while the wait of the address's wrong passwords lasts, or while the wrong
// passwords of all addresses that are none of his login addresses are at
// their day's bound and `address` is none either (Bounds.h); otherwise
// `wrongCode`, and the wrong try counts.
int loginPasswordRefusal(SandboxStore& store, std::int64_t userId, const std::string& digest,
                         const std::string& address, int wrongCode);
// A session the member proved otherwise than at `login` (a registration, a
// new login password): `address` is one of his login addresses from then on.
void rememberLoginAddress(SandboxStore& store, std::int64_t userId, const std::string& address);
// A new login password (set with an SMS code, or changed in a session) from
// `address`: the wrong ones of every address are forgotten and their waits
// end, and `address` is one of his login addresses.
void newLoginPassword(SandboxStore& store, std::int64_t userId, const std::string& address);

// Payment passwords; `digest` is the MD5 hex the client sends, either case.
void setDrawPassword(SandboxStore& store, std::int64_t userId, const std::string& digest);
bool hasDrawPassword(SandboxStore& store, std::int64_t userId);
bool checkDrawPassword(SandboxStore& store, std::int64_t userId, const std::string& digest);

// A payment password tried by a command that pays or changes it, within
// the bounds of its wrong tries (Bounds.h: kDrawPasswordTries).
// 0 when `digest` is the member's payment password; otherwise the command's
// answer: `wrongCode` for a wrong password, kNoPayRight while locked.
int drawPasswordRefusal(SandboxStore& store, std::int64_t userId, const std::string& digest,
                        int wrongCode);

// A number the server takes: 11 digits beginning with 1.
bool isMobileNumber(const std::string& text);

// Whether a member other than `except` goes by `nickname`: a nickname names
// one member, at registration as at a rename.
bool nicknameTaken(SandboxStore& store, const std::string& nickname,
                   std::optional<std::int64_t> except = std::nullopt);

// Whether the member's real name is verified (isCheck 49, the character '1'):
// what investing, offering a transfer, binding a card and withdrawing ask.
bool isVerified(SandboxStore& store, std::int64_t userId);

// The sandbox switch `--approve-real-names`: a real-name application under
// review (isCheck 50) is approved (49) the next time the member's record is
// read.
void setApproveRealNames(bool approve);
// Applies the switch to the member's record in the store.
void reviewRealName(SandboxStore& store, std::int64_t userId);

}  // namespace sandbox::account
