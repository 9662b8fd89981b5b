/*
 * Builds a member's public home page as one HTML string from the store's record, and parses the
 * page's userId query value. Every text taken from the record is escaped before it goes into the
 * page.
 */
#include "serving/HomePage.h"

#include <cctype>

#include "platform/foundation/MarkupEscape.h"
#include "platform/foundation/Value.h"
#include "store/SandboxStore.h"

namespace sandbox {

namespace {

// Text placed into the page, quotes included (it may stand in an attribute).
std::string html(const std::string& text) {
  return sys::escapedMarkup(text, sys::Quotes::escaped);
}

// A missing key and a null value both give an empty string. Any other value is given as
// sys::describe renders it.
std::string field(const sys::Value& record, const char* key) {
  const sys::Value* value = sys::find(record, key);
  if (!value || value->is_null()) return "";
  return sys::describe(*value);
}

// A stored avatar name the server serves (letters, digits, ".", "_", "-").
bool isPictureName(const std::string& name) {
  // Rejecting ".." and any other character keeps the name inside /head_image/ and inside the
  // quoted src attribute.
  if (name.empty() || name.find("..") != std::string::npos) return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace

std::optional<std::int64_t> homePageUserId(const std::string& query) {
  // Twelve digits at most keeps std::stoll well inside the range of std::int64_t, so it cannot
  // throw for overflow.
  if (query.size() > 12 || !sys::isDigits(query)) return std::nullopt;
  return std::stoll(query);
}

std::optional<std::string> memberHomePage(SandboxStore& store, std::int64_t userId) {
  const auto record = store.memberRecord(userId, false);
  if (!record) return std::nullopt;
  const std::string name = html(field(*record, "userName"));
  // Keeps the first ten characters of the stored time; a shorter value is kept whole.
  const std::string registered = field(*record, "registerTime").substr(0, 10);
  const std::string avatar = field(*record, "headImg");
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>" +
      name + "的主页</title></head>\n<body>\n";
  // Unescaped, because isPictureName admits only letters, digits, ".", "_" and "-".
  if (isPictureName(avatar)) page += "<img src=\"/head_image/" + avatar + "\" alt=\"\">\n";
  page += "<h1>" + name + "</h1>\n";
  page += "<p>注册时间：" + html(registered) + "</p>\n";
  page += "<p>成功借款数：" + html(field(*record, "historyProject")) + "</p>\n";
  page += "<p>关注：" + html(field(*record, "subNum")) + "　粉丝：" +
          html(field(*record, "subedNum")) + "</p>\n";
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace sandbox
