#pragma once
// Element 0's `returnCode`: the one reading of an answer's code that every
// screen and service asks. What an element 0 without the code means is not
// the same everywhere (most screens take it for a failure, a few count it
// as code 0), so the caller states it where it asks, with AbsentCode.
//
// An answer is read so:
// - absent (no answer), not an array, or an element 0 that is there but no
//   object: unreadable, whatever AbsentCode says;
// - no element 0, or an element 0 without `returnCode` (or with a null
//   one): AbsentCode::countsAsZero reads code 0, AbsentCode::isFailure
//   unreadable;
// - a code that is a number or a text: its integer by the platform's number
//   reading (sys::integerValue: "0" is 0, " 12abc" is 12, 2.9 is 2, a text
//   without leading digits is 0);
// - a code of another kind (true, an array, an object): unreadable.
#include <optional>

#include "platform/foundation/Value.h"

namespace haldren {

enum class AbsentCode {
  isFailure,     // an element 0 without `returnCode` is unreadable
  countsAsZero,  // an element 0 without `returnCode`, or none, reads as code 0
};

// The code as above; nothing when the answer is unreadable.
std::optional<long long> returnCodeOf(const std::optional<sys::Value>& answer, AbsentCode absent);
std::optional<long long> returnCodeOf(const sys::Value& answer, AbsentCode absent);

}  // namespace haldren
