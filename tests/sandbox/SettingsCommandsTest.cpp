// The sandbox's settings commands over the wire: logout, the nickname and
// profile values, the avatar and the feedback messages.
#include <gtest/gtest.h>

#include <string>

#include "SandboxProcess.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/ui/Image.h"

namespace {

using sandboxtest::Exchange;
using sandboxtest::SandboxProcess;

using sandboxtest::codeOf;
using sandboxtest::loginParameters;
using sandboxtest::upperMd5;

class SettingsCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sandbox.start()) << "build haldren-sandbox first"; }

  Exchange run(const std::string& name, int alias, const sys::Value& parameters) {
    return sandbox.command(name, alias, parameters);
  }
  sys::Value session(const std::string& mobile, const std::string& password) {
    Exchange exchange = run("login", 6001, loginParameters(mobile, upperMd5(password)));
    EXPECT_EQ(codeOf(exchange), 0);
    return (*exchange.answer)[1];
  }
  static sys::Value with(const sys::Value& member, sys::Value parameters) {
    sys::Value secondDic = {{"token", member["token"]}, {"userId", member["userId"]}};
    for (const auto& [key, value] : parameters.items()) secondDic[key] = value;
    return secondDic;
  }
  sys::Value userInfo(const sys::Value& member) {
    Exchange exchange = run("userInfo", 6030, with(member, sys::Value::object()));
    EXPECT_EQ(codeOf(exchange), 0);
    return exchange.answer && exchange.answer->size() > 1 ? (*exchange.answer)[1] : sys::Value();
  }

  SandboxProcess sandbox;
};

TEST_F(SettingsCommandsTest, LogoutEndsTheTokenOnly) {
  const sys::Value member = session("13800000001", "abc123");
  const sys::Value other = session("13800000001", "abc123");
  EXPECT_EQ(codeOf(run("loginOut", 6002, with(member, sys::Value::object()))), 0);
  EXPECT_EQ(codeOf(run("userInfo", 6030, with(member, sys::Value::object()))), 1);
  // A second logout with the dead token is refused; another session lives on.
  EXPECT_EQ(codeOf(run("loginOut", 6002, with(member, sys::Value::object()))), 1);
  EXPECT_EQ(userInfo(other)["userId"], 10001);
}

TEST_F(SettingsCommandsTest, NicknameAndProfileValuesChangeTogether) {
  const sys::Value member = session("13800000001", "abc123");
  const sys::Value record = userInfo(member);
  // Another member's nickname is taken; an empty one is no nickname.
  const std::string taken = userInfo(session("13900000002", "test2016"))["userName"];
  EXPECT_EQ(codeOf(run("userInfoReset", 6021,
                       with(member, {{"userName", sys::addingPercentEscapes(taken)}}))),
            4);
  EXPECT_EQ(codeOf(run("userInfoReset", 6021, with(member, {{"userName", ""}}))), 16);
  EXPECT_EQ(
      codeOf(run("userInfoReset", 6021, {{"token", "nope"}, {"userId", 10001}, {"userName", "x"}})),
      1);

  EXPECT_EQ(codeOf(run("userInfoReset", 6021,
                       with(member, {{"marital", "未婚"},
                                     {"income", record["income"]},
                                     {"userName", sys::addingPercentEscapes("小刚")}}))),
            0);
  const sys::Value changed = userInfo(member);
  EXPECT_EQ(changed["userName"], "小刚");
  EXPECT_EQ(changed["marital"], "未婚");
  EXPECT_EQ(changed["income"], record["income"]);
  EXPECT_EQ(changed["address"], record["address"]);
  // Keeping one's own nickname is no conflict.
  EXPECT_EQ(codeOf(run("userInfoReset", 6021,
                       with(member, {{"userName", sys::addingPercentEscapes("小刚")}}))),
            0);
}

TEST_F(SettingsCommandsTest, AvatarTakesOnlyAPlainPictureName) {
  const sys::Value member = session("13800000001", "abc123");
  const std::string png = ui::Image::filled({4, 4}, 200, 10, 10)->pngData();
  Exchange upload = sandbox.upload(png, "13800000001.png");
  ASSERT_EQ(upload.status, 200);
  const std::string name = (*upload.answer)[1]["fileName"];
  for (const char* bad : {"../x.png", "a/b.png", "x.jpg", "", "..png"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(codeOf(run("userImageReset", 6022, with(member, {{"image", bad}}))), 16);
  }
  EXPECT_EQ(codeOf(run("userImageReset", 6022, with(member, {{"image", name}}))), 0);
  EXPECT_EQ(userInfo(member)["headImg"], name);
  Exchange picture = sandbox.get("/head_image/" + name);
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.body, png);
}

TEST_F(SettingsCommandsTest, FeedbackNeedsASessionAndAQuestion) {
  const sys::Value member = session("13800000001", "abc123");
  struct Case {
    sys::Value parameters;
    int code;
  };
  const Case cases[] = {
      {with(member, {{"question", "%E4%BD%A0%E5%A5%BD"}, {"type", 49}}), 0},
      {with(member, {{"question", "%20"}, {"type", 49}}), 0},
      {with(member, {{"question", ""}, {"type", 49}}), 16},
      {with(member, {{"question", "hi"}, {"type", 48}}), 16},
      {with(member, {{"question", std::string(2000, 'a')}, {"type", 49}}), 0},
      {with(member, {{"question", std::string(2001, 'a')}, {"type", 49}}), 1013},
      {{{"token", "nope"}, {"userId", 10001}, {"question", "hi"}, {"type", 49}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters.dump());
    EXPECT_EQ(codeOf(run("leaveMessage", 6450, c.parameters)), c.code);
  }
}

}  // namespace
