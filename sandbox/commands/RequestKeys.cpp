#include "commands/RequestKeys.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "Bounds.h"

namespace sandbox {

namespace {

// `profile`: the profile values a member sets, a text, a number or null.
enum class Kind { id, count, kind, text, profile };

struct KeyKind {
  std::string_view key;
  Kind kind;
  int code;  // answered when the value is not of the kind
};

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
  const std::size_t most =
      key == "contact" ? bounds::kMostContactBytes : bounds::kMostCommandTextBytes;
  return value.is_string() && value.get_ref<const std::string&>().size() <= most;
}

bool ofKind(const sys::Value& value, std::string_view key, Kind kind) {
  switch (kind) {
    case Kind::id:
      if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= bounds::kLargestId;
      return value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
             value.get<std::int64_t>() <= bounds::kLargestId;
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
