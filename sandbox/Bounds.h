#pragma once
// What a stranger may make the sandbox keep or spend, each bound named once
// with its figure. The routes and commands ask these; each is counted where
// the request is decoded, so no spelling of a request gets around it, and
// each refuses with the platform's own codes.
#include <cstddef>
#include <cstdint>

#include "platform/images/DecodingBounds.h"

namespace sandbox::bounds {

// ---- IM media and names ----

// A picture as a phone sends it (scaled down before it goes).
inline constexpr std::size_t kMostImPictureBytes = 5 * 1024 * 1024;
// The pixels (width times height) a picture may declare in its header, read
// before any pixel: what a phone camera makes, with room to spare. A picture
// that declares more is refused before the decoder is asked for it. It is the
// decoder's own bound: a larger one here would only let through pictures the
// thumbnail's decoding then refuses.
inline constexpr std::uint64_t kMostImPicturePixels = images::kMostDecodedPixels;
// A voice of a minute, with room to spare.
inline constexpr std::size_t kMostImVoiceBytes = 2 * 1024 * 1024;
inline constexpr int kMostImVoiceSeconds = 60;
// An avatar, which every member's list shows.
inline constexpr std::size_t kMostImAvatarBytes = 2 * 1024 * 1024;
// A text or a custom message's data.
inline constexpr std::size_t kMostImTextBytes = 16 * 1024;
// The media waiting for one receiver: some thirty phone pictures or voices
// of a minute; a member who never reads costs the store this much.
inline constexpr std::int64_t kMostMediaWaitingForReceiver = 64 << 20;
// The media one sender's messages keep waiting, each counted once however
// many receive it: the receivers he makes up do not multiply his share.
inline constexpr std::int64_t kMostMediaWaitingFromSender = 64 << 20;
// The media waiting for all receivers together (--media-limit sets it):
// the most pictures and voices strangers may make the store keep.
inline constexpr std::int64_t kDefaultMediaLimit = std::int64_t{1} << 30;
// The share of that limit that the media of senders of free names (below)
// may take together: such names cost nothing to make, so one stranger with
// many of them fills at most this share, and members' media keep the rest.
inline constexpr std::int64_t kFreeNamesMediaPercent = 50;
// IM names that are no platform member's (not "HDQ" and digits) kept: the
// stand-ins' and tests' names, each a receiver and a profile kept for good.
// Past it a stranger's new one is refused; a member's name never counts, and
// the run's own stand-ins (with its secret) are never refused.
inline constexpr std::int64_t kMostFreeImNames = 10000;
// The texts and custom messages of free names' senders waiting unread, all
// together, in the bytes the store keeps of them (a group's message once),
// with what free names' group changes tell the members (the group, the
// change's event): what strangers may make the store keep of messages that
// are no media. Past it a free name's message or group change is answered
// busy and nothing is stored (it may pass the bound by one message's
// envelope, or one change's news; leaving a group is never refused);
// members' never meet it.
inline constexpr std::int64_t kMostFreeNamesTextBytes = 64 << 20;
// What one row of a member's queue costs the store beside the text it may
// hold (the row, its indexes' entries, its count above): a free name's
// message or group change counts it in the bound above for each member it
// waits for. A group's text is kept once, but a row for it waits in each of
// up to a hundred queues (some 107 bytes each as measured, its indexes
// and count included): counted as text alone, those rows would keep beside
// the bound, uncounted, as much again as the texts or more.
inline constexpr std::int64_t kWaitingRowBytes = 128;
// The avatars of free names kept, all together (10 000 names of 2 MB each
// would be 20 GB). Past it a free name's new avatar is answered busy and
// nothing is stored; a member's avatar never meets it.
inline constexpr std::int64_t kMostFreeNamesAvatarBytes = 256 << 20;

// ---- IM calls' parameters ----

// Each parameter of an IM call is checked for its type and size before the
// service sees it (898003 otherwise), in bytes. A user name, a group's id,
// a message's target.
inline constexpr std::size_t kMostImName = 64;
// A password, of which the service keeps only a digest: no request makes it
// hash more.
inline constexpr std::size_t kMostImPassword = 128;
// A group's name, a profile text.
inline constexpr std::size_t kMostImTitle = 256;
// A group's description.
inline constexpr std::size_t kMostImDescription = 1024;
// A platform token or the run's backstage secret a login or registration
// carries.
inline constexpr std::size_t kMostImSecret = 128;

// ---- IM sessions, serials and sent ids ----

// The sessions one IM name keeps at once (its devices' logins). A login past
// it ends the name's oldest session: its next call is answered 401 (863004)
// and a poll it holds at once, empty. A free name's sessions never end of
// themselves, so without it each login of a stranger's would keep a row for
// good; with it the names' count bounds them (a member's end with his platform
// sessions too). Each session receives every message on its own
// acknowledgement: the service keeps a row of its place in what waits for
// the name, written and removed with the session's own, within this bound
// too.
inline constexpr std::int64_t kMostSessionsPerImName = 8;
// How long a session may stay silent (ask for nothing) and still hold what
// waits for its name, in seconds: a message leaves the store once every
// session of its receiver that asked within this time has it. A phone off
// overnight finds on its next start all that came meanwhile; one silent
// longer finds what the name's other devices have not all taken yet, and a
// session that never asks (a stranger's, or one left behind) keeps nothing
// waiting for longer than this. While no session of the name has asked
// within it, nothing goes but what an ended session took: what waits stays
// for the next one to ask.
inline constexpr std::int64_t kSilentImSessionSeconds = 24 * 60 * 60;
// The serials one session keeps: its login's and those of its resumes (each
// run of a device takes a fresh one), the newest. A message that failed in
// one of those runs may be sent again under its id; an older run's id is
// refused as another's. The serials of a session go with it when it ends
// (a logout, its platform session's end, the bound above).
inline constexpr std::int64_t kMostSerialsPerImSession = 4;
// The sessions the IM server holds known in memory between checks (each a
// few hundred bytes): past them it forgets them all and reads each again
// from the store as it is asked for.
inline constexpr std::size_t kMostKnownImSessions = 4096;
// How long the id of a message sent is remembered, in seconds: the window in
// which a message sent again (its answer lost, its member tapping its
// failure mark) is taken as done and reaches nobody twice. One sent again
// later is delivered again, and the receiver's device, which files a message
// once by its id, keeps one.
inline constexpr std::int64_t kSentIdSeconds = 60 * 60;
// The IM server removes what is past its age (the ids above, the sessions
// whose platform session ended) at start and every this many seconds, a short
// write at a time.
inline constexpr std::int64_t kImRowsSweepSeconds = 60;

// ---- IM groups ----

// The members of one group, its owner among them. Every change of a group
// brings each member the group with every member's profile (each avatar
// named, above), so what one change sends grows as the square of the group:
// with profile texts at their bound, a change of a group of 100 sends each
// member some 170 KB (the group in its event and alone), 17 MB to all of
// them. Past it a group made or grown is refused with 810009 ("超出群上限")
// and nothing changes. A change keeps one record for everyone it tells (the
// group by its members' names; their profiles are read when each member
// reads it), and a free name's change counts that record in
// kMostFreeNamesTextBytes above, as his group's text.
inline constexpr std::size_t kMostImGroupMembers = 100;
// The groups one IM member may own (--im-group-limit sets it).
inline constexpr std::int64_t kDefaultImGroupsPerMember = 100;
// The names one request may list. A request may name more members than a
// group may hold: the service answers those past the group's bound with its
// own code (810009), which a device shows; past this many the list is not
// read at all.
inline constexpr std::size_t kMostImNamesInRequest = 5 * kMostImGroupMembers;

// ---- IM answers ----
//
// What an IM answer may carry grows with what strangers store, so each
// answer that can grow is bounded in the bytes its reader receives. A view
// of many members (a group, a message's sender, a group's message or
// change) carries each profile with his avatar named by its digest
// (`avatarDigest`), never its bytes: a reader fetches an avatar he does not
// hold, once, by its name (`avatar`).

// One member's profile as a view carries it: his name (64 bytes, quotes
// escaped), three profile texts of 256 bytes each, every byte of them a
// control character at worst (6 bytes escaped), his avatar's address and
// digest and the keys.
inline constexpr std::size_t kMostNamedProfileBytes = 2 * kMostImName + 3 * kMostImTitle * 6 + 512;
// A group as an answer or an event carries it: its members' profiles, its
// name, description and owner (escaped at worst) and its keys.
inline constexpr std::size_t kMostGroupViewBytes =
    kMostImGroupMembers * kMostNamedProfileBytes + (64 << 10);
// `group` and every call that changes a group answer the group, at most
// this many bytes.
inline constexpr std::size_t kMostGroupAnswerBytes = 1 << 20;
static_assert(kMostGroupViewBytes <= kMostGroupAnswerBytes);
// `user`, `login`, `register`, `resume` and `profile` answer one profile
// with his avatar's bytes in Base64, and `avatar` the bytes alone: at most
// this many bytes.
inline constexpr std::size_t kMostUserAnswerBytes = 3 << 20;
static_assert(4 * ((kMostImAvatarBytes + 2) / 3) + kMostNamedProfileBytes <= kMostUserAnswerBytes);
// A poll's answer holds events up to this many bytes, stopping before the
// one that would take it past them (and at most kMostImPollEvents):
// what waits after it comes in the device's next poll. The largest event,
// a picture at its bound in a full group's message, fits alone: the
// picture and the server's thumbnail (of 200 pixels, well under 512 KiB) in
// Base64, text and custom data at their bound escaped at worst, the
// sender's profile and the group.
inline constexpr std::size_t kMostPollAnswerBytes = 8 << 20;
static_assert(4 * ((kMostImPictureBytes + 2) / 3) + (512 << 10) + 2 * 6 * kMostImTextBytes +
                      kMostNamedProfileBytes + kMostGroupViewBytes + (4 << 10) <=
                  kMostPollAnswerBytes,
              "the largest event fits a poll's answer alone");

// How long an event poll may wait for an event, in seconds (its `wait`
// asks for more in vain): what a device's poll holds of the server, a
// descriptor and a place among the held polls, while nothing comes.
inline constexpr int kMostImPollSeconds = 25;
// The events one poll's answer carries at most, whatever their bytes.
inline constexpr std::size_t kMostImPollEvents = 100;
// The changes' groups the IM server keeps written out (ImGroupViews), with
// their keys, all together at most this many bytes (the newest is kept
// whatever its size): what strangers' group changes may make it hold in
// memory.
inline constexpr std::size_t kMostKeptGroupViewBytes = 64 << 20;

// ---- Requests ----

// A request's body as it comes, and what a command's compressed body
// inflates to: the connection loop and the HTTP library each hold a body to
// it, and one declared longer is answered 413 unread.
inline constexpr std::size_t kMostRequestBodyBytes = 8 << 20;
static_assert(4 * ((kMostImPictureBytes + 2) / 3) + 6 * kMostImTextBytes + (4 << 10) <=
                  kMostRequestBodyBytes,
              "a picture at its bound, in Base64 in an IM send beside a text, fits a body");
// What a chunked body's framing (its size lines and the CRLFs after its
// data) may add to the body bound. The loop bounds such a body by the bytes
// that come, before the library counts its data: this is room to frame a
// body at its bound sent in chunks of a kilobyte or more.
inline constexpr std::size_t kChunkFramingBytes = 64 * 1024;
// A request's head through its blank line: one longer is answered 431 and
// its connection closed, whether it comes in one write or in pieces.
inline constexpr std::size_t kMostRequestHeadBytes = 64 * 1024;
// A connection that sends nothing for kRequestSilenceSeconds in the middle
// of a request, or whose request is still arriving kWholeRequestSeconds
// after its first byte, is answered 400: a stranger's idle or half-sent
// connections hold a descriptor and a buffer, never a worker, and not for
// long.
inline constexpr double kRequestSilenceSeconds = 1.0;
inline constexpr double kWholeRequestSeconds = 5.0;
// How long a connection may idle between requests, in seconds, costing a
// descriptor and a buffer: the loop closes it then, and the answers tell
// the peer so, that he opens a new one rather than send on one about to
// close.
inline constexpr int kKeepAliveSeconds = 3;

// A peer that reads none of his answer for this many seconds is closed, and
// the answer he held goes.
inline constexpr double kUnreadAnswerSeconds = 5.0;

// ---- Workers and lanes ----

// The workers that run the commands and the pages, whatever waits on the
// other lanes: only a request whose bytes are all there takes one.
inline constexpr std::size_t kCommandWorkers = 4;
// The threads of the lane of IM sends and uploads (a send may read a large
// picture or voice), and of those the media lane's, at a lower priority
// (its decoding yields the cores): however many a stranger sends, they
// never take a command's worker.
inline constexpr std::size_t kWaitingLaneThreads = 4;
inline constexpr std::size_t kMediaLaneThreads = 4;

// ---- Answers in flight ----

// The bytes of all answers the sandbox has built and not yet written to their
// peers, together: a peer that reads slowly, or not at all, keeps his answer
// held whole until he has read it (or is closed, reading none of it for
// ConnectionLimits::unreadAnswer). Past it an answer is replaced by a busy one (the IM server's
// 898030, 503 on the other routes), a few hundred bytes, which is always written; one larger than
// the room is written only when no other answer is in flight (so a member's poll is never stuck
// behind an event larger than the bound).
inline constexpr std::size_t kMostAnswerBytesInFlight = 64 << 20;
// Of those, what the IM server's calls and event polls may hold together
// (all but its sends and profiles, which are small answers on lanes of their
// own): however many slow readers of IM answers there are, the rest is left
// for the commands', the texts' and the pages' answers. It holds several
// poll answers at their bound.
inline constexpr std::size_t kMostImReadAnswerBytesInFlight = 48 << 20;
static_assert(kMostImReadAnswerBytesInFlight < kMostAnswerBytesInFlight,
              "the commands' answers keep a share of their own");
static_assert(kMostImReadAnswerBytesInFlight >= 2 * kMostPollAnswerBytes,
              "a poll answer at its bound fits beside another");
// Of those, what the answers of free names' sessions (and of calls that name
// no session) may hold together: such names cost nothing to make, so
// however many a stranger makes, on however many addresses, his slow readers
// leave the members the other half.
inline constexpr std::size_t kMostImReadAnswerBytesForFreeNames =
    kMostImReadAnswerBytesInFlight / 2;
static_assert(kMostImReadAnswerBytesForFreeNames >= 2 * kMostPollAnswerBytes &&
                  kMostImReadAnswerBytesInFlight - kMostImReadAnswerBytesForFreeNames >=
                      2 * kMostPollAnswerBytes,
              "free names' poll answer at its bound fits beside another, and so does members'");
// Of those, what one peer address's answers may hold while their asker (his
// session) holds some already: a stranger's slow readers leave the other half
// to everyone else's. Whoever holds room waits for it: while his answers
// leave none, his next call or poll is answered busy before it is built. An
// asker who holds none is answered whatever others behind his address hold
// (every client on loopback is one address), within the bounds above.
inline constexpr std::size_t kMostImReadAnswerBytesEachAddress = kMostImReadAnswerBytesInFlight / 2;
static_assert(kMostImReadAnswerBytesEachAddress >= 2 * kMostPollAnswerBytes,
              "an address's poll answer at its bound fits beside another");

// ---- The IM reads' lane ----

// The threads that build the IM server's call and poll answers, shared by
// every asker: a peer address, a session (the bearer token a request
// carries) and the name it is of, a platform member's or a free one
// (serving/FairQueue.h has the rule whole). Members' jobs go first: a
// member's session is bound to his platform session, while free names cost
// nothing to make, so a crowd of them (from one address or from many) may
// run at most all threads but one together, and a member's read never
// queues behind theirs. Then a waiting job goes to the address that runs
// the fewest, and within it to the session that runs the fewest, so that a
// member's session that runs nothing never waits behind a stranger's many
// jobs from his own address (every client on loopback, a carrier's members
// behind one NAT). No address runs more than all but one of the threads, so
// another address's poll never waits for a stranger's, and the free names of
// one address one fewer again, so that another address's free names keep a
// thread beside them; no session runs more than two (a device's poll beside
// one call). Past the jobs an asker may have waiting, his next is answered
// busy (898030) unbuilt: a session keeps room for a device's largest burst
// (the avatars of a group at its bound, its poll and calls, several times
// over), an address for many devices behind it (every client of a sandbox
// on loopback is one address). A job whose connection closed while it
// waited is dropped, not built.
inline constexpr std::size_t kImReadThreads = 4;
inline constexpr std::size_t kMostImReadThreadsEachAddress = kImReadThreads - 1;
inline constexpr std::size_t kMostImReadThreadsForFreeNames = kImReadThreads - 1;
inline constexpr std::size_t kMostImReadThreadsEachAddressForFreeNames =
    kMostImReadThreadsForFreeNames - 1;
inline constexpr std::size_t kMostImReadThreadsEachSession = 2;
inline constexpr std::size_t kMostImReadsWaitingEachSession = 512;
inline constexpr std::size_t kMostImReadsWaitingEachAddress = 2048;
static_assert(kMostImReadThreadsEachAddress >= 1 && kMostImReadThreadsEachAddress < kImReadThreads,
              "an address leaves a thread to the others");
static_assert(kMostImReadThreadsForFreeNames < kImReadThreads,
              "free names leave a thread to the members");
static_assert(kMostImReadThreadsEachAddressForFreeNames >= 1 &&
                  kMostImReadThreadsEachAddressForFreeNames < kMostImReadThreadsForFreeNames,
              "one address's free names leave a thread to the others'");
static_assert(kMostImReadThreadsEachSession <= kMostImReadThreadsEachAddress,
              "a session is within its address's share");
// The sessions the lane knows by name and kind (im/ImAskers.h), told of since
// its last turn; it keeps those of the turn before too, some 200 bytes each.
// A session it has forgotten is a free name's until its next call: an active
// device's poll tells of it again every few seconds.
inline constexpr std::size_t kMostImAskersKnown = 4096;
static_assert(kMostImReadsWaitingEachSession >= 4 * kMostImGroupMembers,
              "a device fetches a full group's avatars at once, several times over");
static_assert(kMostImReadsWaitingEachSession <= kMostImReadsWaitingEachAddress,
              "a session is within its address's share");

// ---- What waits for the lanes askers share ----

// A request to the IM server or an upload holds its bytes from its head's
// arrival until a lane's thread takes it (the commands' lane is not
// counted). Past one of these shares its asker's next request is answered
// busy (898030 from the IM server, 503 for an upload) before its body is
// read, and its connection closed. A session: eight bodies at the bound at
// once (an album pick sends up to nine pictures together, each well under
// it as the client scales them), so one session's asks keep the sandbox
// within some 100 MB of what it holds idle, however many he sends.
inline constexpr std::size_t kMostWaitingBytesEachSession = 8 * kMostRequestBodyBytes;
// An address: several devices behind it (every client on loopback).
inline constexpr std::size_t kMostWaitingBytesEachAddress = 16 * kMostRequestBodyBytes;
// Free names' (and requests of no session) together: however many names and
// addresses a stranger uses, members keep the rest of the bound below.
inline constexpr std::size_t kMostWaitingBytesForFreeNames = 24 * kMostRequestBodyBytes;
// All together.
inline constexpr std::size_t kMostWaitingBytes = 32 * kMostRequestBodyBytes;
static_assert(kMostWaitingBytesEachSession <= kMostWaitingBytesEachAddress &&
                  kMostWaitingBytesEachAddress <= kMostWaitingBytesForFreeNames &&
                  kMostWaitingBytesForFreeNames < kMostWaitingBytes,
              "a session within its address's share, an address within free names', and "
              "members keep a share of their own");

// What an IM call's body can carry, checked on its head (413 unread past
// it): a call of names and a few texts (a login, a profile or avatar read,
// a poll) a few kilobytes; a group's change its names at their bound,
// escaped at worst; a profile change an avatar at its bound in Base64; a
// send a picture at its bound (the body bound above).
inline constexpr std::size_t kMostImSmallCallBody = 16 << 10;
inline constexpr std::size_t kMostImGroupCallBody = 512 << 10;
inline constexpr std::size_t kMostImProfileCallBody =
    4 * ((kMostImAvatarBytes + 2) / 3) + (64 << 10);
static_assert(6 * (kMostImName + 2) + 6 * (2 * kMostImPassword + 2 * kMostImSecret) + 1024 <=
                  kMostImSmallCallBody,
              "a login's names, password and secrets, escaped at worst, fit a small call");
static_assert(kMostImNamesInRequest * 6 * (kMostImName + 2) +
                      6 * (kMostImTitle + kMostImDescription + kMostImName) + 1024 <=
                  kMostImGroupCallBody,
              "a group's change with its names at their bound, escaped at worst, fits");
static_assert(kMostImProfileCallBody <= kMostRequestBodyBytes);

// ---- Uploads (/center/uploadFile) ----

// The route asks for no session (the client sends none). The uploads in the
// uploads folder take at most this many bytes and files together; past
// either an upload is answered 503 ([{"returnCode": -1}], the route's
// answer while it cannot take a picture now) and nothing is stored.
inline constexpr std::uint64_t kMostUploadBytes = 256ull << 20;
inline constexpr std::uint64_t kMostUploads = 4096;
// An upload that no member's record names (his `headImg`) is removed once
// it is this old (seconds): a member names his new avatar moments after he
// uploads it. Swept before every upload and at start.
inline constexpr std::int64_t kUnnamedUploadSeconds = 3600;

// ---- Commands' keys and texts ----

// Ids stay within what a JSON number carries exactly in every client: a
// larger one is a wrong value before any handler sees it.
inline constexpr std::int64_t kLargestId = std::int64_t{1} << 53;
// Whatever a command stores, it stores within bounds: a text longer than this
// (in bytes) is refused before any handler sees it. Handlers bound their own
// texts more tightly where the platform has a rule (a nickname, a question,
// a moment).
inline constexpr std::size_t kMostCommandTextBytes = 8 * 1024;
// The uploaded address book is one text: a JSON object of at most
// kMostUploadedContacts numbers to names.
inline constexpr std::size_t kMostContactBytes = 2 * 1024 * 1024;
// The numbers one upload of the address book lists: a phone's address book
// with room to spare; past it the upload is a wrong value and nothing of it
// is kept.
inline constexpr std::size_t kMostUploadedContacts = 5000;
// A contact's name is stored with his match: bounded like every stored text.
inline constexpr std::size_t kMostContactNameBytes = 1024;
// The longest nickname kept, in bytes of UTF-8.
inline constexpr std::size_t kMostNickname = 30;
// A project a member offers for transfer is named (its projectName) in at
// most this many bytes: every member's list of transfers shows it.
inline constexpr std::size_t kMostTransferNameBytes = 200;
// A feedback message (leaveMessage's question), in bytes: past it the
// member is told his content is refused (1013), which he can mend.
inline constexpr std::size_t kMostQuestion = 2000;
// A moment's content, and each of its other texts (its title and labels),
// in characters: past them the moment is refused as content (1013).
inline constexpr std::size_t kMostMomentContentCharacters = 500;
inline constexpr std::size_t kMostMomentLabelCharacters = 100;

// ---- Pages of lists ----

// The rows one page of a list command may ask for (`size`): what one answer
// reads and writes out.
inline constexpr std::int64_t kMostPageSize = 100;
// The partner picker reads all of a member's follows as one page.
inline constexpr std::int64_t kMostFollowsPage = 10000;
// A page of the fund flow (fundFlow's `size`).
inline constexpr std::int64_t kMostFlowPageSize = 1000;

// ---- The log ----

// The most the log file (--log PATH) holds, in bytes (--log-limit sets it):
// a stranger's every request may write a line, and the file never grows past
// it (when full it becomes PATH.1, the one kept before going, and PATH
// starts again; LogFile.h).
inline constexpr std::uintmax_t kDefaultLogBytes = 32 * 1024 * 1024;
// The least --log-limit takes: a log line is cut at 16 KB, and a file holds
// a few of the longest at least.
inline constexpr std::uintmax_t kLeastLogBytes = 64 * 1024;

// ---- Platform sessions ----

// Every login writes a session (a token) that lasts the token's lifetime; an
// expired one goes as the next login is written, and a member keeps his
// newest kMostSessionsPerMember: a further login ends his oldest (its calls
// then answer as any ended session's, and the IM session tied to it ends).
// A phone, a second phone and the tests' clients are a few; whoever holds a
// member's password cannot make the store keep more.
inline constexpr int kMostSessionsPerMember = 32;
// How long a login's token lasts, in seconds (--token-lifetime sets it).
inline constexpr std::int64_t kDefaultTokenSeconds = 30 * 24 * 60 * 60;

// ---- SMS codes and login passwords ----

// What a stranger who knows a member's number may do with codes, however fast
// he asks (phoneVerifyCode carries no session, so he asks on every road).
// Who asks is the peer address the sandbox's socket sees, never a field of
// the command: the guesses are counted per number and per address, so a
// stranger at one address never keeps a member at another out, and per
// number across all addresses, looser, so that a stranger with many
// addresses gets no more guesses in all than the figures below. An address
// where the number's member has logged in with his password (a login
// address, below) is not held by other addresses' guesses at all.
//
// Texts. A road's code goes to a number at most once in kCodeInterval
// seconds (the client's count-down lets a member ask again after 60 s; the
// first request may have taken a few seconds longer on its way than the next)
// for its first kCodesPerDay texts of a day; past them each text waits twice
// as long as the last, from kCodeInterval up to kLongestCodeGap, rather than
// a day: about 40 texts a road in a stranger's first day, 24 a day after it.
// A request while the road's code is live sends that same code (and its wrong
// tries) again, so nobody's request voids a code a member holds; past the
// quota such a request is answered as sent even inside the gap, without a
// text, since that code is on the member's phone already: a stranger who asks
// the moment each gap ends still leaves the member a live code to go on with.
// So a stranger delays a member's own code by at most kLongestCodeGap.
//
// Guesses. An address may make kWrongCodesPerDay wrong tries in a day at a
// number's codes on the roads open to anyone (registration, the forgotten
// login password, a new number), whatever the roads and codes; all
// addresses together that are no login address of the number's member,
// kWrongCodesPerNumber. With one code in a million right, a stranger's day of
// guesses pays once in about 67 000 days from one address, once in 50 000
// from many. The roads whose final command only the member's own session
// reaches (the forgotten payment password, the real-name application, the
// payment password) count their wrong tries apart, with the same figures: a
// stranger cannot try there at all, so his guesses close the
// forgotten-login-password road for the day (what the bound is for) and never
// the member's own; and only to his own address, unless his addresses
// together reach kWrongCodesPerNumber, which closes it to every address but
// the member's login addresses. One address never reaches that (its own
// bound is lower by a code's kCodeTries), so once a stranger at one address
// has spent all of his, the member at another address still has his code's
// tries. Past a bound the answer is 19 and nothing is sent or compared; a day
// is the last kCodeDay seconds on the sandbox's clock.
inline constexpr std::int64_t kCodeInterval = 55;
inline constexpr int kCodesPerDay = 10;
inline constexpr std::int64_t kLongestCodeGap = 60 * 60;
inline constexpr int kWrongCodesPerDay = 15;
inline constexpr int kWrongCodesPerNumber = 20;
inline constexpr std::int64_t kCodeDay = 24 * 60 * 60;
// How long a code lasts, in seconds, from the request that sent it (or sent
// it again): the time a member takes to read a text and type it in.
inline constexpr std::int64_t kCodeLifetime = 10 * 60;
// Wrong tries that void a code: six digits are not to be guessed.
inline constexpr int kCodeTries = 5;
static_assert(kWrongCodesPerNumber - kWrongCodesPerDay >= kCodeTries,
              "one address's wrong tries must leave the member a code's tries elsewhere");

// Login passwords, guessed through `login` by whoever knows a number. From
// an address's kLoginTries-th wrong password at a number (in a row, within a
// day) that address's logins of the number wait, the first time
// kFirstLoginWait seconds, twice as long at each further wrong password, at
// most kLongestLoginWait; while a wait lasts the address's every login of
// the number is answered 19 and its password is not even compared. A right
// password after the wait starts the address's count again, and a new login
// password every address's. One address so gets at most 103 compared
// guesses in any day at a number (5 at once, 4 as the waits grow, then one
// each kLongestLoginWait), 96 a day after the first. All addresses that are
// no login address of the member together have kWrongLoginsPerNumber wrong
// passwords a day at the number; past them their logins of it are answered
// 19, uncompared, until the oldest is a day old. One address never reaches
// that, so a stranger at one address never keeps the member out at another;
// a stranger with many gets kWrongLoginsPerNumber compared a day, and closes
// the number's logins only to the addresses where the member never logged
// in: at a login address the member's right password passes whatever other
// addresses guessed.
inline constexpr int kLoginTries = 5;
inline constexpr std::int64_t kFirstLoginWait = 60;
inline constexpr std::int64_t kLongestLoginWait = 15 * 60;
inline constexpr int kWrongLoginsPerNumber = 120;
// Payment passwords, guessed by whoever holds a member's session (a phone
// left unlocked). kDrawPasswordTries wrong ones in a row lock the member's
// payment-password commands for kDrawPasswordLock seconds (the last answers
// the lock already); a right one before that starts the count again, and so
// does a new payment password. While the lock lasts, not even the right
// password passes.
inline constexpr int kDrawPasswordTries = 5;
inline constexpr std::int64_t kDrawPasswordLock = 3 * 60 * 60;
// The login addresses kept per member: where he logged in (or registered, or
// set a new login password) with proof, the newest so many.
inline constexpr int kLoginAddresses = 8;

// The texts a number's inbox keeps (the phones' inbox of the run that
// started the sandbox): the newest, the older going as each arrives, so
// codes asked for a number without end keep no more of its texts.
inline constexpr std::size_t kPhoneInboxTexts = 20;

// What the codes and guesses leave in the store goes with age, whatever
// numbers a stranger makes up: a code once it has expired, a text sent,
// a wrong code or a wrong password once it is a day old (a wait never
// outlasts it), a text in the inbox of a number no member held when it was
// sent once it is a day old (a member's inbox keeps its last texts).
//
// Ages alone bound nothing a flood of minutes reaches: made-up numbers have
// no quota of their own (each is fresh), and one address asking a code and
// trying a wrong one as fast as the sandbox answers (some 700 requests a
// second) would leave 14 GiB in the day the rows live. So what numbers no member holds keep in
// the code tables (their codes, the texts sent and in their inboxes, the
// wrong tries at their codes) is held, all together, within
// kDefaultNoMemberCodeBytes (--code-limit sets it), counted as each row is
// written and let go as it goes (its age, a code spent or void). Past it a
// request for such a number's code is answered 19 and nothing is written or
// sent, and a try at such a number's code is answered 19 uncompared, as the
// roads answer past their other bounds: a newcomer who meets it while a
// flood lasts is told so at once, never left waiting for a text that cannot
// come, and a full store is no way around the bounds on guesses. A number
// that is a member's is neither counted nor refused by it: his own roads
// never meet it. The bound is what a registration's rows cost many times
// over; it closes only to numbers of nobody, and only while a flood fills it
// (what it holds goes a day after it was written).
inline constexpr std::int64_t kDefaultNoMemberCodeBytes = 64 << 20;
// What one row of the code tables costs the store beside its texts, which
// it keeps twice (the row and an index that finds it by number or address):
// as measured some 70 to 100 bytes a row, indexes included, its pages' slack
// not.
inline constexpr std::int64_t kCodeRowBytes = 64;

}  // namespace sandbox::bounds
