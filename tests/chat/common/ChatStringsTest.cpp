// Error texts, friendly times on the calendar clock, conversation ids and
// the other text operations of the chat.
#include <gtest/gtest.h>

#include "chat/common/ORVOStringUtils.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Log.h"
#include "support/CleanRun.h"

namespace {

using haldren::ORVOStringUtils;

// Each test starts with support::startCleanRun() from SetUp, which runs before every test body
// below.
class ChatStringsTest : public ::testing::Test {
 protected:
  void SetUp() override { support::startCleanRun(); }
};

TEST_F(ChatStringsTest, ErrorTextsForListedCodesOnly) {
  struct Case {
    int code;
    std::optional<std::string> text;
  } cases[] = {
      {801003, "用户名还没有被注册过"},
      {801004, "密码错误"},
      {898004, "密码错误"},
      {810009, "超出群上限"},
      {864005, "上传媒体文件时, 发现文件不存在"},
      {865004, "你已不在该群，无法发送消息"},
      {898030, "服务器端响应超时"},
      // Between listed codes, and beside them.
      {898006, std::nullopt},
      {808003, std::nullopt},
      {0, std::nullopt},
  };
  for (const auto& c : cases) {
    // Every case passes the same description "desc", so a match shows that the text came from the
    // code alone. Codes between and beside the listed ones, and 0, give no text.
    EXPECT_EQ(ORVOStringUtils::errorAlert({c.code, "desc"}), c.text) << c.code;
  }
  // 898006 has no listed text, so errorText falls back to the error's own description rather than
  // returning nothing.
  EXPECT_EQ(ORVOStringUtils::errorText({898006, "the service's own words"}),
            "the service's own words");
  EXPECT_EQ(ORVOStringUtils::errorText({863004, "x"}), "用户没有登录");
}

// Now is Sunday 2016-06-19 10:00 in Asia/Shanghai, so the calendar week
// (Monday first) reaches back to Monday the 13th.
TEST_F(ChatStringsTest, FriendlyTimes) {
  // Four days of 86400 seconds after fixedTestTime is the Sunday named above. Each case then
  // offsets from it.
  const double sunday = sys::CalendarClock::fixedTestTime + 4 * 86400;
  sys::CalendarClock::setNow(sunday);
  const double minute = 60, hour = 3600, day = 86400;
  struct Case {
    double offset;  // from now
    const char* list;
    const char* detailed;
  } cases[] = {
      {-59, "刚刚", "刚刚"},
      {+10, "刚刚", "刚刚"},
      {-minute, "1分钟前", "1分钟前"},
      {-3599, "59分钟前", "59分钟前"},
      {-hour, "上午09:00", "上午09:00"},
      {-10 * hour, "上午12:00", "上午12:00"},
      {-11 * hour, "昨天", "昨天 下午11:00"},
      {-6 * day, "周一", "周一 上午10:00"},
      {-8 * day, "2016/06/11", "2016年6月11日 上午10:00"},
      // The same week number a year before is more than a week away.
      {-364 * day, "2015/06/21", "2015年6月21日 上午10:00"},
  };
  // The cases cover each step. -10 hours is midnight the same day, so it shows a clock time. -11
  // hours is 23:00 Saturday, so it shows "yesterday". -6 days is Monday the 13th, inside the week,
  // so it shows a weekday. -8 days is Saturday the 11th, before that Monday, so it shows the full
  // date.
  for (const auto& c : cases) {
    const double t = sunday + c.offset;
    EXPECT_EQ(ORVOStringUtils::getFriendlyDateString(t, true), c.list) << c.offset;
    EXPECT_EQ(ORVOStringUtils::getFriendlyDateString(t, false), c.detailed) << c.offset;
    // The one-argument form gives the same detailed text as passing false.
    EXPECT_EQ(ORVOStringUtils::getFriendlyDateString(t), c.detailed) << c.offset;
  }
}

// A single chat gets suffix _1 and a group gets _2. An unknown kind (5) also gets _2, so only the
// single kind yields _1.
TEST_F(ChatStringsTest, ConversationIdsKeepSingleAndGroupApart) {
  services::ChatConversation single;
  single.kind = services::kConversationSingle;
  single.targetId = "HDQ77";
  services::ChatConversation group;
  group.kind = services::kConversationGroup;
  group.targetId = "10086";
  services::ChatConversation odd = group;
  odd.kind = 5;
  EXPECT_EQ(ORVOStringUtils::conversationIdWithConversation(single), "HDQ77_1");
  EXPECT_EQ(ORVOStringUtils::conversationIdWithConversation(group), "10086_2");
  EXPECT_EQ(ORVOStringUtils::conversationIdWithConversation(odd), "10086_2");
}

TEST_F(ChatStringsTest, TextSizeWrapsAtTheLimit) {
  const ui::Font font = ui::Font::system(14);
  // One wide character at 14 points is 14 wide and one line high.
  const ui::Size one = ORVOStringUtils::stringSizeWithWidthString("好", 280, font);
  EXPECT_DOUBLE_EQ(one.width, 14);
  EXPECT_DOUBLE_EQ(one.height, font.lineHeight());
  // 30 wide characters of 14 points wrap after 20.
  std::string long30;
  for (int i = 0; i < 30; ++i) long30 += "好";
  // 280 / 14 = 20 characters per line, so 30 characters take two lines. The width is capped at the
  // 280 limit.
  const ui::Size wrapped = ORVOStringUtils::stringSizeWithWidthString(long30, 280, font);
  EXPECT_DOUBLE_EQ(wrapped.width, 280);
  EXPECT_DOUBLE_EQ(wrapped.height, 2 * font.lineHeight());
}

TEST_F(ChatStringsTest, AddressesAndDeviceNames) {
  // A valid address is also written to the log.
  EXPECT_TRUE(ORVOStringUtils::isValidatIP("192.168.0.255"));
  EXPECT_TRUE(sys::Log::contains("192.168.0.255"));
  EXPECT_FALSE(ORVOStringUtils::isValidatIP("256.1.1.1"));
  EXPECT_FALSE(ORVOStringUtils::isValidatIP("1.1.1"));
  // The address is rejected because of a leading space, even though the rest is a valid address.
  EXPECT_FALSE(ORVOStringUtils::isValidatIP(" 1.1.1.1"));
  EXPECT_EQ(ORVOStringUtils::deviceString("iPhone4,1"), "iPhone 4S");
  EXPECT_EQ(ORVOStringUtils::deviceString("x86_64"), "Simulator");
  // An unknown model id comes back unchanged and leaves a note in the log.
  EXPECT_EQ(ORVOStringUtils::deviceString("iPhone9,9"), "iPhone9,9");
  EXPECT_TRUE(sys::Log::contains("NOTE: Unknown device type: iPhone9,9"));
}

TEST_F(ChatStringsTest, ADictionaryPrintsWithItsCharactersInTheClear) {
  // An empty object gives no string at all.
  EXPECT_FALSE(ORVOStringUtils::dictionary2String(sys::Value::object()));
  sys::Value dictionary = sys::Value::object();
  dictionary["name"] = "张三";
  dictionary["note"] = "a b";
  dictionary["path"] = "c:\\d";
  // The values "a b" and "c:\d" are quoted because they hold a space or a backslash. The Chinese
  // name is left bare. Entries are indented four spaces and end with semicolons.
  EXPECT_EQ(ORVOStringUtils::dictionary2String(dictionary),
            "{\n    name = 张三;\n    note = \"a b\";\n    path = \"c:\\d\";\n}");
}

}  // namespace
