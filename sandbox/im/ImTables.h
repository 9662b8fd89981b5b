#pragma once
// The IM server's tables in the sandbox's store, made and brought up to date
// as every area's are (the store's extension "im", its version in the
// schema stamp): the service's own (accounts, groups, counters, waiting
// rows, media, records, sent ids), the sessions and their serials, and the
// counts the bounds read beside what they count, kept by triggers in the
// same writes:
//
//   imSessions(tokenHash PRIMARY KEY, userName, serial, issuedAt,
//              platformTokenHash)   '' for a session opened without one
//   imSerials(serial PRIMARY KEY, userName, session)
//       the serials of a live session's login and runs, and whose they are
//   imMediaBytes(media PRIMARY KEY, bytes, sender)
//       what each kept media weighs (its picture, thumbnail and voice) and
//       whose it is: summing the media's own lengths would read them whole
//   imMediaSenders(sender PRIMARY KEY, bytes)   each sender's sum of those
//   imFreeTexts(kept, id, bytes)   what a free name's message or group
//       change keeps waiting: a row for each waiting row it puts in a
//       member's queue ('waiting', its seq: its text and the row's own
//       cost) and for each group record holding it ('record', its id)
//   imFreeTextBytes(id = 0, bytes)   their sum
//   imFreeAvatars(userName PRIMARY KEY, bytes)   free names' avatars
//
// and the service's own place of each session in what waits for its member
// (imReceivers, ImReceivers.h), a row for each row of imSessions, written
// and removed in the same writes.
#include "store/SandboxStore.h"

namespace sandbox::imtables {

// What the counts hold is made again from what they count: a weight or a
// free name's row whose kept item went goes, and the sums are summed again
// from the rows. Run as the IM server starts, so what the bounds read never
// lags what is kept (the caller's transaction).
void settleCounts(Database& db);
// Each session has its place in what waits, and nothing else has one: a
// session without (kept from before places were kept) starts at the
// beginning of what waits for its member. Run as the IM server starts (the
// caller's transaction).
void settleReceivers(Database& db);

}  // namespace sandbox::imtables
