/*
 * Checks how SessionAnswer::read sorts a login answer into success, refusal or unreadable, and how
 * SessionKeys::storeLogin writes a login into user defaults and the keychain. SetUp points the app
 * home at a temporary place before each test, so the defaults and keychain the tests read start
 * from that home. The restart test reloads both stores from storage to show that what storeLogin
 * wrote was persisted and not only held in memory.
 */
#include "account/SessionKeys.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using haldren::SessionAnswer;
using haldren::SessionKeys;

class SessionKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { sys::AppHome::setTemporary(); }
  sys::UserDefaults& defaults() { return sys::UserDefaults::standard(); }
};

TEST_F(SessionKeysTest, AnswersReadAsSuccessRefusalOrUnreadable) {
  using K = SessionAnswer::Kind;
  const sys::Value member = {{"token", "t"}, {"userId", 5}};
  struct Case {
    const char* name;
    std::optional<sys::Value> answer;
    K kind;
    int code;
  };
  // A readable answer is an array whose element 0 holds `returnCode`, as a number or as text. Code
  // 0 also needs an object at element 1 to count as success, while any other code is a refusal
  // with or without a record. Every other shape is unreadable and reports code 0.
  const std::vector<Case> cases = {
      {"success", sys::Value::array({{{"returnCode", 0}}, member}), K::success, 0},
      {"code as text", sys::Value::array({{{"returnCode", "0"}}, member}), K::success, 0},
      {"wrong password", sys::Value::array({{{"returnCode", 5}}}), K::refused, 5},
      {"refusal with a record", sys::Value::array({{{"returnCode", 3}}, member}), K::refused, 3},
      {"absent", std::nullopt, K::unreadable, 0},
      {"object", sys::Value{{"returnCode", 0}}, K::unreadable, 0},
      {"empty array", sys::Value::array(), K::unreadable, 0},
      {"header without code", sys::Value::array({sys::Value::object(), member}), K::unreadable, 0},
      {"success without element 1", sys::Value::array({{{"returnCode", 0}}}), K::unreadable, 0},
      {"success with null element 1", sys::Value::array({{{"returnCode", 0}}, nullptr}),
       K::unreadable, 0},
      {"success with text element 1", sys::Value::array({{{"returnCode", 0}}, "x"}), K::unreadable,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = SessionAnswer::read(c.answer);
    EXPECT_EQ(read.kind, c.kind);
    EXPECT_EQ(read.returnCode, c.code);
    // Only successes carry the member record, so the record is compared only for them.
    if (c.kind == K::success) {
      EXPECT_EQ(read.member, member);
    }
  }
}

TEST_F(SessionKeysTest, LoginStoresValuesAsTheyComeAndThePasswordOnlyInTheKeychain) {
  // The record carries `userName`, yet the test expects no such key afterwards. The other values
  // are stored with their types unchanged, such as the number 42 for `userId`.
  SessionKeys::storeLogin("13800000000", "pw1",
                          {{"token", "tok"},
                           {"userId", 42},
                           {"realName", "张三"},
                           {"isCheck", 49},
                           {"userName", "nick"}});
  EXPECT_EQ(defaults().objectForKey("username"), sys::Value("13800000000"));
  EXPECT_EQ(defaults().objectForKey("token"), sys::Value("tok"));
  EXPECT_EQ(defaults().objectForKey("userId"), sys::Value(42));  // a number stays a number
  EXPECT_EQ(defaults().objectForKey("realName"), sys::Value("张三"));
  EXPECT_EQ(defaults().objectForKey("isCheck"), sys::Value(49));
  EXPECT_FALSE(defaults().contains("userName"));
  // The password lives under "pwdKey:" plus the phone number in the keychain only, never under
  // that key in defaults.
  EXPECT_FALSE(defaults().contains("pwdKey:13800000000"));
  EXPECT_EQ(SessionKeys::rememberedPassword("13800000000"), "pw1");
  EXPECT_EQ(sys::Keychain::standard().stringForKey("pwdKey:13800000000"), "pw1");
  // A phone number that never logged in has no remembered password.
  EXPECT_EQ(SessionKeys::rememberedPassword("13900000000"), std::nullopt);
  // The user-defaults file never holds the password.
  EXPECT_EQ(defaults().all().dump().find("pw1"), std::string::npos);
}

TEST_F(SessionKeysTest, MissingOrNullValuesRemoveTheirKeysAndLeaveTheOthers) {
  defaults().setString("realName", "old");
  defaults().setInteger("isCheck", 48);
  defaults().setString("showController", "kept");
  defaults().setString("token", "old-token");
  // The record lacks `realName` and sets `isCheck` to null, so both preset keys must disappear.
  // `showController` is not part of a login and must survive.
  SessionKeys::storeLogin("13800000000", "pw",
                          {{"token", "new"}, {"userId", 1}, {"isCheck", nullptr}});
  EXPECT_FALSE(defaults().contains("realName"));
  EXPECT_FALSE(defaults().contains("isCheck"));
  EXPECT_EQ(defaults().objectForKey("token"), sys::Value("new"));
  EXPECT_EQ(defaults().objectForKey("showController"), sys::Value("kept"));
}

TEST_F(SessionKeysTest, SessionOutlivesARestart) {
  SessionKeys::storeLogin("13800000000", "pw", {{"token", "tok"}, {"userId", 3}});
  // Reloading both stores drops what they hold in memory and reads storage again, as a restart
  // would.
  defaults().reload();
  sys::Keychain::standard().reload();
  EXPECT_EQ(defaults().objectForKey("token"), sys::Value("tok"));
  EXPECT_EQ(SessionKeys::rememberedPassword("13800000000"), "pw");
}

}  // namespace
