#include "commands/RequestKeys.h"

#include <algorithm>
#include <cctype>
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
    {"token", Kind::text, kSessionErrorCode},      {"userId", Kind::id, kSessionErrorCode},
    {"shareId", Kind::id, kInputErrorCode},        {"shareUserId", Kind::id, kInputErrorCode},
    {"projectId", Kind::id, kInputErrorCode},      {"relateProjectId", Kind::id, kInputErrorCode},
    {"momentId", Kind::id, kInputErrorCode},       {"page", Kind::count, kInputErrorCode},
    {"size", Kind::count, kInputErrorCode},        {"sts", Kind::kind, kInputErrorCode},
    {"type", Kind::kind, kInputErrorCode},         {"amountType", Kind::kind, kInputErrorCode},
    {"pswdType", Kind::kind, kInputErrorCode},     {"idType", Kind::kind, kInputErrorCode},
    {"shareType", Kind::kind, kInputErrorCode},    {"projectType", Kind::kind, kInputErrorCode},
    {"orderType", Kind::kind, kInputErrorCode},    {"mobileNbr", Kind::text, kInputErrorCode},
    {"newMobileNbr", Kind::text, kInputErrorCode}, {"password", Kind::text, kInputErrorCode},
    {"drawPswd", Kind::text, kInputErrorCode},     {"oldPswd", Kind::text, kInputErrorCode},
    {"newPswd", Kind::text, kInputErrorCode},      {"phoneVerifyCode", Kind::text, kInputErrorCode},
    {"realName", Kind::text, kInputErrorCode},     {"idCard", Kind::text, kInputErrorCode},
    {"userName", Kind::text, kInputErrorCode},     {"bankAccount", Kind::text, kInputErrorCode},
    {"bankCode", Kind::text, kInputErrorCode},     {"parameter", Kind::text, kInputErrorCode},
    {"question", Kind::text, kInputErrorCode},     {"content", Kind::text, kInputErrorCode},
    {"title", Kind::text, kInputErrorCode},        {"projectName", Kind::text, kInputErrorCode},
    {"listId", Kind::text, kInputErrorCode},       {"contact", Kind::text, kInputErrorCode},
    {"image", Kind::text, kInputErrorCode},        {"fromTime", Kind::text, kInputErrorCode},
    {"toTime", Kind::text, kInputErrorCode},       {"marital", Kind::profile, kInputErrorCode},
    {"address", Kind::profile, kInputErrorCode},   {"educate", Kind::profile, kInputErrorCode},
    {"industry", Kind::profile, kInputErrorCode},  {"occupation", Kind::profile, kInputErrorCode},
    {"income", Kind::profile, kInputErrorCode},    {"openAdress", Kind::text, kInputErrorCode},
    {"key1", Kind::text, kInputErrorCode},         {"key2", Kind::text, kInputErrorCode},
    {"key3", Kind::text, kInputErrorCode},         {"value1", Kind::text, kInputErrorCode},
    {"value2", Kind::text, kInputErrorCode},       {"value3", Kind::text, kInputErrorCode},
};

bool isDigits(const std::string& text) {
  return !text.empty() && text.size() <= 18 && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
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
             isDigits(value.get_ref<const std::string&>());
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
  if (!secondDic.is_object()) return kInputErrorCode;
  // A session error outranks an input error, as the handlers check the session first.
  std::optional<int> refused;
  for (const auto& [key, kind, code] : kKeys) {
    auto it = secondDic.find(std::string(key));
    if (it == secondDic.end() || ofKind(*it, key, kind)) continue;
    if (code == kSessionErrorCode) return code;
    refused = code;
  }
  return refused;
}

}  // namespace sandbox
