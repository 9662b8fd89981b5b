#pragma once
// What the circle's command files share about moments: a moment's answer row
// (author, project, texts with their backslash-u escapes, time).
#include "SandboxStore.h"
#include "platform/foundation/Value.h"

namespace sandbox::circle {

// Appends to `result` the answer row of each stored moment `rows` yields
// (columns momentId, userId, shareTime, record).
void appendMomentRows(SandboxStore& store, Statement& rows, sys::Value& result);

}  // namespace sandbox::circle
