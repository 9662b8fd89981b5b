#pragma once
// What the circle's command files share: a moment's answer row (author,
// project, texts with their backslash-u escapes, time) and a member's counts
// of follows and fans.
#include <cstdint>

#include "platform/foundation/Value.h"
#include "store/SandboxStore.h"

namespace sandbox::circle {

// Appends to `result` the answer row of each stored moment `rows` yields
// (columns momentId, userId, shareTime, record).
void appendMomentRows(SandboxStore& store, Statement& rows, sys::Value& result);

// Sets the member's `subNum` (members he follows) and `subedNum` (his fans)
// in his record from the follows table, as every change of a follow does.
void recountFollows(SandboxStore& store, std::int64_t userId);

}  // namespace sandbox::circle
