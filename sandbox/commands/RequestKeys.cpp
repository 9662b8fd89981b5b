/*
 * Checks the known keys of a command's `secondDic` against the kind that a table gives each one,
 * and yields the return code to answer or nothing. `refusedKeys` walks `kKeys` in order and skips
 * keys that are absent. It asks `ofKind` whether each present value fits. `ofKind` switches on the
 * kind, and hands texts to `withinTextBound` and digit texts to `isKindDigits`. Keys that are not
 * in the table are never looked at.
 */
#include "commands/RequestKeys.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "Bounds.h"

namespace sandbox {

namespace {

// `profile`: the profile values a member sets, a text, a number or null.
enum class Kind { id, count, kind, text, profile };

// One row of `kKeys`: the key as it appears in `secondDic`, the kind its value must have, and the
// code refusing it.
struct KeyKind {
  std::string_view key;
  Kind kind;
  int code;  // answered when the value is not of the kind
};

// `token` and `userId` are the only session rows and come first, so a bad session key is met
// before any input error; every other row answers `kBadParameter`, so their order does not change
// the result.
constexpr KeyKind kKeys[] = {
    {"token", Kind::text, returncode::kSessionExpired},
    {"userId", Kind::id, returncode::kSessionExpired},
    {"shareId", Kind::id, returncode::kBadParameter},
    {"shareUserId", Kind::id, returncode::kBadParameter},
    {"projectId", Kind::id, returncode::kBadParameter},
    {"relateProjectId", Kind::id, returncode::kBadParameter},
    {"momentId", Kind::id, returncode::kBadParameter},
    {"page", Kind::count, returncode::kBadParameter},
    {"size", Kind::count, returncode::kBadParameter},
    {"sts", Kind::kind, returncode::kBadParameter},
    {"type", Kind::kind, returncode::kBadParameter},
    {"amountType", Kind::kind, returncode::kBadParameter},
    {"pswdType", Kind::kind, returncode::kBadParameter},
    {"idType", Kind::kind, returncode::kBadParameter},
    {"shareType", Kind::kind, returncode::kBadParameter},
    {"projectType", Kind::kind, returncode::kBadParameter},
    {"orderType", Kind::kind, returncode::kBadParameter},
    {"mobileNbr", Kind::text, returncode::kBadParameter},
    {"newMobileNbr", Kind::text, returncode::kBadParameter},
    {"password", Kind::text, returncode::kBadParameter},
    {"drawPswd", Kind::text, returncode::kBadParameter},
    {"oldPswd", Kind::text, returncode::kBadParameter},
    {"newPswd", Kind::text, returncode::kBadParameter},
    {"phoneVerifyCode", Kind::text, returncode::kBadParameter},
    {"realName", Kind::text, returncode::kBadParameter},
    {"idCard", Kind::text, returncode::kBadParameter},
    {"userName", Kind::text, returncode::kBadParameter},
    {"bankAccount", Kind::text, returncode::kBadParameter},
    {"bankCode", Kind::text, returncode::kBadParameter},
    {"parameter", Kind::text, returncode::kBadParameter},
    {"question", Kind::text, returncode::kBadParameter},
    {"content", Kind::text, returncode::kBadParameter},
    {"title", Kind::text, returncode::kBadParameter},
    {"projectName", Kind::text, returncode::kBadParameter},
    {"listId", Kind::text, returncode::kBadParameter},
    {"contact", Kind::text, returncode::kBadParameter},
    {"image", Kind::text, returncode::kBadParameter},
    {"fromTime", Kind::text, returncode::kBadParameter},
    {"toTime", Kind::text, returncode::kBadParameter},
    {"marital", Kind::profile, returncode::kBadParameter},
    {"address", Kind::profile, returncode::kBadParameter},
    {"educate", Kind::profile, returncode::kBadParameter},
    {"industry", Kind::profile, returncode::kBadParameter},
    {"occupation", Kind::profile, returncode::kBadParameter},
    {"income", Kind::profile, returncode::kBadParameter},
    {"openAdress", Kind::text, returncode::kBadParameter},
    {"key1", Kind::text, returncode::kBadParameter},
    {"key2", Kind::text, returncode::kBadParameter},
    {"key3", Kind::text, returncode::kBadParameter},
    {"value1", Kind::text, returncode::kBadParameter},
    {"value2", Kind::text, returncode::kBadParameter},
    {"value3", Kind::text, returncode::kBadParameter},
};

// A kind sent as a text: digits that a 64-bit integer holds.
bool isKindDigits(const std::string& text) {
  // Eighteen digits always fit: 999,999,999,999,999,999 is below 2^63−1 (about 9.22×10^18), while
  // nineteen digits may not.
  return text.size() <= 18 && sys::isDigits(text);
}

bool withinTextBound(const sys::Value& value, std::string_view key) {
  // Only `contact` takes the larger bound; every other text key shares the command bound.
  const std::size_t most =
      key == "contact" ? bounds::kMostContactBytes : bounds::kMostCommandTextBytes;
  // A non-text, JSON null included, fails here.
  return value.is_string() && value.get_ref<const std::string&>().size() <= most;
}

bool ofKind(const sys::Value& value, std::string_view key, Kind kind) {
  switch (kind) {
    case Kind::id:
      // An unsigned JSON number is compared as `uint64_t`, so a value above the signed range
      // cannot wrap negative; a signed one must also be at least 0, so -1 fails.
      if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= bounds::kLargestId;
      return value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
             value.get<std::int64_t>() <= bounds::kLargestId;
    case Kind::count:
      // Any integer passes, negative ones included; a float or a text fails.
      return value.is_number_integer();
    case Kind::kind:
      if (value.is_number_integer()) return true;
      if (!value.is_string()) return false;
      // With `type`, 49 and "49" pass, and so does "", while "4a" and 4.5 fail.
      return value.get_ref<const std::string&>().empty() ||
             isKindDigits(value.get_ref<const std::string&>());
    case Kind::text:
      return withinTextBound(value, key);
    case Kind::profile:
      // The handler keeps texts, numbers and null and skips other kinds; a
      // text is bounded like any other.
      return !value.is_string() || withinTextBound(value, key);
  }
  return false;
}

}  // namespace

std::optional<int> refusedKeys(const sys::Value& secondDic) {
  // A null or array `secondDic` is refused before any key is read.
  if (!secondDic.is_object()) return returncode::kBadParameter;
  // A session error outranks an input error, as the handlers check the session first.
  std::optional<int> refused;
  for (const auto& [key, kind, code] : kKeys) {
    auto it = secondDic.find(std::string(key));
    if (it == secondDic.end() || ofKind(*it, key, kind)) continue;
    if (code == returncode::kSessionExpired) return code;
    // The walk goes on after an input error, in case a session key fails later.
    refused = code;
  }
  // Absent when every present key fits, as for an empty object.
  return refused;
}

}  // namespace sandbox
