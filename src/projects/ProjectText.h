#pragma once
// What the project screens share when they turn a project record into text:
// printf-style formatting (the screens' formats are the platform's), the
// names of the product lines, times of the records in seconds, and the font
// size that fits a text into a width.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "shell/command/ReturnCode.h"
#include "shell/models/PZBaseModel.h"

namespace haldren::projecttext {

// The text of a printf format ("%.2f", "%.2d", "%2d", "%ld" ...).
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// The text of a printf format of one number, cut to its first 63 bytes.
std::string formatNumber(const char* pattern, double value);

// The product line's name by its number: 1 "Corvix", 2 "转让项目", 3 "Pellion",
// 4 "Sarvok", 5 and 6 "Dalmero"; absent for any other number.
std::optional<std::string> productLineName(long long projectType);
inline long long lineOf(const sys::Value& projectType) {
  return sys::integerValue(projectType);
}

// Seconds since 1970 (whole) of a record's time "yyyy-MM-dd HH:mm:ss" read
// as local time; 0 for a time that is missing or unreadable.
std::int64_t secondsOf(const sys::Value& time);
// The calendar time now in whole seconds.
std::int64_t nowSeconds();

// The first `count` characters of a value's text (all of it when shorter;
// nothing for a value of no kind shown: null, a list ...).
std::string prefix(const sys::Value& value, std::size_t count);

// The number of characters of a text (as the platform counts them: UTF-16 units).
std::size_t length(const std::string& text);

// The largest size from `largest` down to `smallest` in steps of `step` for
// which size × characters fits `width`; 0 when none does.
int fittingFontSize(const std::string& text, int largest, int smallest, int step, double width);

// A raise ratio (raised / applied for, single precision) that the screens
// show: above 1 counts as complete; absent when nothing was applied for.
std::optional<float> raiseRatio(const sys::Value& actualAmount, const sys::Value& applyAmount);

// The session keys as commands carry them: the stored `token` (the empty
// text when none) and `userId` (0 when none).
sys::Value sessionToken();
sys::Value sessionUserId();
// Whether a record's `userId` is the logged-in member's (numbers compared
// by value; a missing one is nobody's).
bool isMember(const sys::Value& userId);

// Exact money: the cents of a money text or number ("52300.00", "12.5", 300);
// absent for anything else (letters, more than two decimals, empty).
std::optional<std::int64_t> moneyCents(const sys::Value& amount);

// The bid limits of a product line, whole yuan: the least bid and the step.
// Lines 1, 3, 5 and 6 take them from the stored `controlLine` answer, the
// others (2, 4) from the settings. Absent when the stored answer is missing
// or names no usable limits for the line: then no bid can be taken.
struct BidLimits {
  sys::Value least;  // as stored (text or number), for the texts that show it
  sys::Value unit;
  long long leastAmount = 0;
  long long unitAmount = 0;
};
std::optional<BidLimits> bidLimits(long long projectType);

// Answers of the command server.
// Whether an answer may be used: present, with element 0 carrying the code 0
// (returnCodeOf(); `absent` says what an element 0 without one is).
bool answerSucceeded(const std::optional<sys::Value>& answer, AbsentCode absent);
// The alert of an answer that did not succeed: an absent answer shows the
// default text ("请求超时"), any other its code's; the alert table is given 0
// (nothing shows) when element 0 or its code is missing or unreadable.
void showRefusal(const std::optional<sys::Value>& answer);
// Element 1 when it is an object.
const sys::Value* recordOf(const std::optional<sys::Value>& answer);
// The objects from element `first` on, each a new record of type T; at most
// `most` elements are read (a list takes what its page shows).
template <class T = PZBaseModel>
std::vector<std::shared_ptr<PZBaseModel>> rowsFrom(
    const sys::Value& answer, std::size_t first, std::size_t most = static_cast<std::size_t>(-1)) {
  std::vector<std::shared_ptr<PZBaseModel>> rows;
  if (!answer.is_array()) return rows;
  const std::size_t end = first + std::min(most, answer.size() > first ? answer.size() - first : 0);
  for (std::size_t i = first; i < end; ++i) {
    if (!answer[i].is_object()) continue;
    auto row = std::make_shared<T>();
    row->setValuesForKeysWithDictionary(answer[i]);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace haldren::projecttext
