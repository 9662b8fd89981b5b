#include "commands/RequestKeys.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sandbox {

namespace {

// `profile`: the profile values a member sets, a text, a number or null.
enum class Kind { id, count, kind, text, profile };

struct KeyKind {
  std::string_view key;
  Kind kind;
  int code;  // answered when the value is not of the kind
};

// Ids stay within what a JSON number carries exactly in every client.
constexpr std::int64_t kLargestId = std::int64_t{1} << 53;
// Whatever a command stores, it stores within bounds: a text longer than this
// (in bytes) is refused before any handler sees it. Handlers bound their own
// texts more tightly where the platform has a rule (a nickname, a question,
// a moment).
constexpr std::size_t kMostTextBytes = 8 * 1024;
// The uploaded address book is one text: a JSON object of at most 5000
// numbers to names.
constexpr std::size_t kMostContactBytes = 2 * 1024 * 1024;

constexpr KeyKind kKeys[] = {
    {"token", Kind::text, kSessionExpired},      {"userId", Kind::id, kSessionExpired},
    {"shareId", Kind::id, kBadParameter},        {"shareUserId", Kind::id, kBadParameter},
    {"projectId", Kind::id, kBadParameter},      {"relateProjectId", Kind::id, kBadParameter},
    {"momentId", Kind::id, kBadParameter},       {"page", Kind::count, kBadParameter},
    {"size", Kind::count, kBadParameter},        {"sts", Kind::kind, kBadParameter},
    {"type", Kind::kind, kBadParameter},         {"amountType", Kind::kind, kBadParameter},
    {"pswdType", Kind::kind, kBadParameter},     {"idType", Kind::kind, kBadParameter},
    {"shareType", Kind::kind, kBadParameter},    {"projectType", Kind::kind, kBadParameter},
    {"orderType", Kind::kind, kBadParameter},    {"mobileNbr", Kind::text, kBadParameter},
    {"newMobileNbr", Kind::text, kBadParameter}, {"password", Kind::text, kBadParameter},
    {"drawPswd", Kind::text, kBadParameter},     {"oldPswd", Kind::text, kBadParameter},
    {"newPswd", Kind::text, kBadParameter},      {"phoneVerifyCode", Kind::text, kBadParameter},
    {"realName", Kind::text, kBadParameter},     {"idCard", Kind::text, kBadParameter},
    {"userName", Kind::text, kBadParameter},     {"bankAccount", Kind::text, kBadParameter},
    {"bankCode", Kind::text, kBadParameter},     {"parameter", Kind::text, kBadParameter},
    {"question", Kind::text, kBadParameter},     {"content", Kind::text, kBadParameter},
    {"title", Kind::text, kBadParameter},        {"projectName", Kind::text, kBadParameter},
    {"listId", Kind::text, kBadParameter},       {"contact", Kind::text, kBadParameter},
    {"image", Kind::text, kBadParameter},        {"fromTime", Kind::text, kBadParameter},
    {"toTime", Kind::text, kBadParameter},       {"marital", Kind::profile, kBadParameter},
    {"address", Kind::profile, kBadParameter},   {"educate", Kind::profile, kBadParameter},
    {"industry", Kind::profile, kBadParameter},  {"occupation", Kind::profile, kBadParameter},
    {"income", Kind::profile, kBadParameter},    {"openAdress", Kind::text, kBadParameter},
    {"key1", Kind::text, kBadParameter},         {"key2", Kind::text, kBadParameter},
    {"key3", Kind::text, kBadParameter},         {"value1", Kind::text, kBadParameter},
    {"value2", Kind::text, kBadParameter},       {"value3", Kind::text, kBadParameter},
};

// A kind sent as a text: digits that a 64-bit integer holds.
bool isKindDigits(const std::string& text) {
  return text.size() <= 18 && sys::isDigits(text);
}

bool withinTextBound(const sys::Value& value, std::string_view key) {
  const std::size_t most = key == "contact" ? kMostContactBytes : kMostTextBytes;
  return value.is_string() && value.get_ref<const std::string&>().size() <= most;
}

bool ofKind(const sys::Value& value, std::string_view key, Kind kind) {
  switch (kind) {
    case Kind::id:
      if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= kLargestId;
      return value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
             value.get<std::int64_t>() <= kLargestId;
    case Kind::count:
      return value.is_number_integer();
    case Kind::kind:
      if (value.is_number_integer()) return true;
      if (!value.is_string()) return false;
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
  if (!secondDic.is_object()) return kBadParameter;
  // A session error outranks an input error, as the handlers check the session first.
  std::optional<int> refused;
  for (const auto& [key, kind, code] : kKeys) {
    auto it = secondDic.find(std::string(key));
    if (it == secondDic.end() || ofKind(*it, key, kind)) continue;
    if (code == kSessionExpired) return code;
    refused = code;
  }
  return refused;
}

}  // namespace sandbox
