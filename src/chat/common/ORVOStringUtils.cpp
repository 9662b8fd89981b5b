/*
 * Implements the chat's text helpers over the calendar clock, a Chinese-locale date formatter, the
 * text measurer and the log. Error texts come from a fixed code table built once. Friendly times
 * compare a time with the clock's now, first by elapsed seconds and then by calendar day and week.
 * Descriptions have their escapes read back, addresses are checked by a regular expression, and
 * hardware names come from a fixed table.
 */
#include "chat/common/ORVOStringUtils.h"

#include <cmath>
#include <map>
#include <regex>

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/ui/text/TextMeasurer.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

namespace {

// The table is built on first call and shared afterwards; codes it lacks fall through to the
// error's own description.
const std::map<int, const char*>& errorTexts() {
  static const std::map<int, const char*> texts = {
      {801003, "用户名还没有被注册过"},
      {801004, "密码错误"},
      {810009, "超出群上限"},
      {860015, "下载失败"},
      {860018, "上传资源文件失败"},
      {860019, "上传资源文件Token验证失败"},
      {860020, "获取服务器Token失败"},
      {861000, "数据库删除失败"},
      {861001, "数据库更新失败"},
      {861002, "数据库查询失败"},
      {861003, "数据库插入失败"},
      {861100, "appkey不合法"},
      {863001, "用户名不合法"},
      {863002, "用户密码不合法"},
      {863004, "用户没有登录"},
      {864001, "这不是一条媒体消息"},
      {864002, "下载媒体资源路径或者数据意外丢失"},
      {864003, "媒体CRC码无效"},
      {864004, "媒体CRC校验失败"},
      {864005, "上传媒体文件时, 发现文件不存在"},
      {865001, "无效的消息内容"},
      {865002, "空消息"},
      {865003, "消息不符合发送的基本条件检查"},
      {865004, "你已不在该群，无法发送消息"},
      {866001, "未知的会话类型"},
      {866002, "会话 username 无效"},
      {866003, "会话 groupId 无效"},
      {867001, "groupId 无效"},
      {867002, "group 相关字段无效"},
      {898000, "服务器端内部错误"},
      {898001, "用户已经存在"},
      {898002, "用户不存在"},
      {898003, "参数无效"},
      {898004, "密码错误"},
      {898005, "内部UID 无效"},
      {898007, "Http 请求没有验证信息"},
      {898008, "Http 请求验证失败"},
      {898009, "Appkey 不存在"},
      {898010, "Http 请求 token 过期"},
      {898030, "服务器端响应超时"},
  };
  return texts;
}

// Formats with an explicit pattern in the "zh" locale.
std::string format(double seconds, const std::string& pattern) {
  sys::DateFormatter formatter(pattern);
  formatter.setLocale("zh");
  return formatter.stringFromDate(seconds);
}

// Formats the date part alone in the given style; relative wording is switched on only for today
// and yesterday texts.
std::string styled(double seconds, sys::DateFormatter::Style style, bool relative) {
  sys::DateFormatter formatter;
  formatter.setLocale("zh");
  formatter.setDateStyle(style);
  formatter.setTimeStyle(sys::DateFormatter::Style::none);
  formatter.setDoesRelativeDateFormatting(relative);
  return formatter.stringFromDate(seconds);
}

// Compares calendar fields only, so any two moments of the same day match.
bool sameDay(const sys::DateParts& a, const sys::DateParts& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

// Looks the error up by its numeric code.
std::optional<std::string> ORVOStringUtils::errorAlert(const services::ImError& error) {
  const auto& texts = errorTexts();
  if (auto it = texts.find(error.code); it != texts.end()) return std::string(it->second);
  return std::nullopt;
}

// Falls back to the error's own description when the code is not in the table.
std::string ORVOStringUtils::errorText(const services::ImError& error) {
  return errorAlert(error).value_or(error.description);
}

std::string ORVOStringUtils::getFriendlyDateString(double secondsSince1970) {
  return getFriendlyDateString(secondsSince1970, false);
}

// The checks run from nearest to farthest; each returns, so the first that matches decides the
// text.
std::string ORVOStringUtils::getFriendlyDateString(double t, bool forConversation) {
  const double now = sys::CalendarClock::now();
  const double delta = t - now;
  // A positive delta, a time ahead of now, also lands here, because any delta above -60 counts.
  if (delta > -60) return "刚刚";
  // Minutes are truncated: a delta of -150 gives 150 / 60 = 2, so "2分钟前".
  if (delta > -3600) return std::to_string(static_cast<int>(-delta / 60)) + "分钟前";

  const sys::DateParts date = sys::CalendarClock::parts(t);
  const sys::DateParts today = sys::CalendarClock::parts(now);
  // Yesterday's parts come from the start of the day before today, so only its calendar date is
  // compared.
  const sys::DateParts yesterday = sys::CalendarClock::parts(sys::CalendarClock::startOfDaysAgo(1));
  // A time earlier today shows as a marked hour and minute.
  if (sameDay(date, today)) return format(t, "ahh:mm");
  if (sameDay(date, yesterday)) {
    const std::string day = getTodayYesterdayString(t);
    // The list form shows only the relative day; the detailed form adds the time after a space.
    return forConversation ? day : day + " " + format(t, "ahh:mm");
  }
  // Week numbers alone would match the same week of another year, so the time must also lie within
  // 604800 seconds (seven days).
  if (date.weekOfYear == today.weekOfYear && std::fabs(delta) < 604800) {
    return format(t, forConversation ? "eee" : "eee ahh:mm");
  }
  // Anything older shows a numeric date in the list form, and a long date plus the time otherwise.
  if (forConversation) return format(t, "yyyy/MM/dd");
  return getPastDateString(t) + " " + format(t, "ahh:mm");
}

std::string ORVOStringUtils::getTodayYesterdayString(double secondsSince1970) {
  return styled(secondsSince1970, sys::DateFormatter::Style::shortStyle, true);
}

std::string ORVOStringUtils::getPastDateString(double secondsSince1970) {
  return styled(secondsSince1970, sys::DateFormatter::Style::longStyle, false);
}

std::string ORVOStringUtils::conversationIdWithConversation(
    const services::ChatConversation& conversation) {
  return conversation.conversationId();
}

ui::Size ORVOStringUtils::stringSizeWithWidthString(const std::string& text, double widthLimit,
                                                    const ui::Font& font) {
  ui::Size size = ui::TextMeasurer::boundingBox(text, font, widthLimit);
  // Only the height is capped at 2000; the measured width is kept.
  size.height = std::min(size.height, 2000.0);
  return size;
}

// Returns nothing for a non-object or an empty object.
std::optional<std::string> ORVOStringUtils::dictionary2String(const sys::Value& dictionary) {
  if (!dictionary.is_object() || dictionary.empty()) return std::nullopt;
  // The description escapes quotes and backslashes in its quoted texts;
  // reading it back as a text turns each escape into its character.
  const std::string described = sys::describe(dictionary);
  std::string out;
  out.reserve(described.size());
  for (std::size_t i = 0; i < described.size(); ++i) {
    // A backslash with a character after it is dropped and that character kept, so a quote escaped
    // as backslash-quote comes out as a bare quote; a lone final backslash stays.
    if (described[i] == '\\' && i + 1 < described.size()) ++i;
    out += described[i];
  }
  return out;
}

bool ORVOStringUtils::isValidatIP(const std::string& text) {
  // The whole text must match; each part is one to three digits limited to 0–255.
  static const std::regex ip(R"(^([01]?\d\d?|2[0-4]\d|25[0-5])\.([01]?\d\d?|2[0-4]\d|25[0-5])\.)"
                             R"(([01]?\d\d?|2[0-4]\d|25[0-5])\.([01]?\d\d?|2[0-4]\d|25[0-5])$)");
  std::smatch match;
  if (!std::regex_match(text, match, ip)) return false;
  // A match is logged before the result is returned.
  sys::Log::write(match.str(0));
  return true;
}

std::string ORVOStringUtils::deviceString() {
  return deviceString(ui::Device::current().machine());
}

std::string ORVOStringUtils::deviceString(const std::string& machine) {
  // An exact table lookup; an identifier not listed is logged and returned unchanged.
  static const std::map<std::string, std::string> names = {
      {"iPhone1,1", "iPhone 1G"},        {"iPhone1,2", "iPhone 3G"},
      {"iPhone2,1", "iPhone 3GS"},       {"iPhone3,1", "iPhone 4"},
      {"iPhone4,1", "iPhone 4S"},        {"iPhone5,2", "iPhone 5"},
      {"iPhone3,2", "Verizon iPhone 4"}, {"iPod1,1", "iPod Touch 1G"},
      {"iPod2,1", "iPod Touch 2G"},      {"iPod3,1", "iPod Touch 3G"},
      {"iPod4,1", "iPod Touch 4G"},      {"iPad1,1", "iPad"},
      {"iPad2,1", "iPad 2 (WiFi)"},      {"iPad2,2", "iPad 2 (GSM)"},
      {"iPad2,3", "iPad 2 (CDMA)"},      {"i386", "Simulator"},
      {"x86_64", "Simulator"},
  };
  if (auto it = names.find(machine); it != names.end()) return it->second;
  sys::Log::write("NOTE: Unknown device type: " + machine);
  return machine;
}

}  // namespace haldren
