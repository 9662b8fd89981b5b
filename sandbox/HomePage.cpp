/*
 * Builds a member's public home page as HTML from the store's record. homePageUserId accepts only
 * a query of 1 to 12 digits as an id, and memberHomePage returns nullopt when no record exists for
 * that id. Every record value printed as text is escaped, and the avatar is shown only when its
 * name passes isPictureName.
 */
#include "HomePage.h"

#include <cctype>

#include "SandboxStore.h"
#include "platform/foundation/Value.h"

namespace sandbox {

namespace {

// Text placed into the page: the five characters HTML gives a meaning.
std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string field(const sys::Value& record, const char* key) {
  const sys::Value* value = sys::find(record, key);
  // A missing key and a null value both give an empty string, so later steps always get text.
  if (!value || value->is_null()) return "";
  return sys::describe(*value);
}

// A stored avatar name the server serves (letters, digits, ".", "_", "-").
bool isPictureName(const std::string& name) {
  // Refuses "..", even though each of its characters is allowed on its own.
  if (name.empty() || name.find("..") != std::string::npos) return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace

std::optional<std::int64_t> homePageUserId(const std::string& query) {
  // At most 12 digits keeps stoll in range: the largest, 999999999999, fits easily in int64.
  if (query.empty() || query.size() > 12) return std::nullopt;
  for (unsigned char c : query) {
    if (!std::isdigit(c)) return std::nullopt;
  }
  return std::stoll(query);
}

std::optional<std::string> memberHomePage(SandboxStore& store, std::int64_t userId) {
  const auto record = store.memberRecord(userId, false);
  if (!record) return std::nullopt;
  const std::string name = escaped(field(*record, "userName"));
  // Keeps at most the first ten characters; a shorter or empty value stays whole.
  const std::string registered = field(*record, "registerTime").substr(0, 10);
  const std::string avatar = field(*record, "headImg");
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>" +
      name + "的主页</title></head>\n<body>\n";
  // The avatar name needs no escaping: isPictureName admits only letters, digits, ".", "_" and
  // "-".
  if (isPictureName(avatar)) page += "<img src=\"/head_image/" + avatar + "\" alt=\"\">\n";
  page += "<h1>" + name + "</h1>\n";
  page += "<p>注册时间：" + escaped(registered) + "</p>\n";
  page += "<p>成功借款数：" + escaped(field(*record, "historyProject")) + "</p>\n";
  page += "<p>关注：" + escaped(field(*record, "subNum")) + "　粉丝：" +
          escaped(field(*record, "subedNum")) + "</p>\n";
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace sandbox
