/*
 * Implements the HDQ naming rule. forMember joins the prefix and an id, isUserName and memberIdOf
 * read a name back, and appearsIn and shown deal with texts that only contain the prefix.
 */
#include "account/IMUserName.h"

#include <cstdint>

namespace haldren {

std::string IMUserName::forMember(std::string_view memberId) {
  return std::string(kPrefix) + std::string(memberId);
}

bool IMUserName::isUserName(std::string_view text) {
  if (!text.starts_with(kPrefix) || text.size() == kPrefix.size()) return false;
  for (char c : text.substr(kPrefix.size())) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::int64_t> IMUserName::memberIdOf(std::string_view userName) {
  if (!isUserName(userName)) return std::nullopt;
  std::int64_t id = 0;
  for (char c : userName.substr(kPrefix.size())) {
    // id may be at most (INT64_MAX - digit) / 10 before the digit goes on, so id * 10 + digit
    // never passes INT64_MAX, and a longer number gives nothing.
    if (id > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
    id = id * 10 + (c - '0');
  }
  // "HDQ0" and "HDQ000" pass the digit check but read as 0, so they name no member.
  if (id == 0) return std::nullopt;
  return id;
}

bool IMUserName::appearsIn(std::string_view text) {
  return text.find(kPrefix) != std::string_view::npos;
}

std::string IMUserName::shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0;;) {
    const std::size_t found = text.find(kPrefix, at);
    if (found == std::string_view::npos) {
      out.append(text.substr(at));
      return out;
    }
    out.append(text.substr(at, found - at));
    out.append(kShownPrefix);
    at = found + kPrefix.size();
  }
}

}  // namespace haldren
