#pragma once
// The kinds of the keys commands read from `secondDic`, checked once for
// every command before its handler runs: a key of the wrong kind or out of
// range is an input error (kBadParameter), or a session error (kSessionExpired) for the session's
// own keys (`token`, `userId`), as a wrong value of them is. A key that is absent is left to the
// handler; JSON null counts as present and wrong.
//
//   ids (`projectId`, `shareId`, `momentId`, ...)   a JSON integer, 0 to 2^53
//   `page`, `size`                                  a JSON integer
//   kinds (`sts`, `type`, `amountType`, ...)        an integer, or a text of digits
//   `projectType`, `orderType`                      an integer, or a text of digits
//                                                   ("" for every kind)
//   free texts and secrets                          a text of at most 8 KiB
//                                                   (`contact`, the address book: 2 MiB)
//   profile values (`marital`, `address`, ...)      a text, when it is one, as above
#include <optional>

#include "platform/foundation/Value.h"
#include "shared/command/ReturnCodes.h"

namespace sandbox {

// The code to answer for `secondDic` before any handler runs, or absent when
// every key it carries is of its kind.
std::optional<int> refusedKeys(const sys::Value& secondDic);

}  // namespace sandbox
