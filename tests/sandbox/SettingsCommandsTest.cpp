// The sandbox's settings commands over the wire: logout, the nickname and
// profile values, the avatar and the feedback messages.
#include <gtest/gtest.h>

#include <string>

#include "CommandsFixture.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/ui/images/Image.h"

namespace {

using sandboxtest::Exchange;

using sandboxtest::codeOf;

class SettingsCommandsTest : public sandboxtest::CommandsTest {
 protected:
  // Runs command 6030 for the session, expects code 0, and returns element 1 of the answer (the
  // record); it yields an empty Value when there is no answer or it holds only element 0.
  sys::Value userInfo(const Session& member) {
    Exchange exchange = run("userInfo", 6030, member.with());
    EXPECT_EQ(codeOf(exchange), 0);
    return exchange.answer && exchange.answer->size() > 1 ? (*exchange.answer)[1] : sys::Value();
  }
};

TEST_F(SettingsCommandsTest, LogoutEndsTheTokenOnly) {
  const Session member = session("13800000001", "abc123");
  // A second login with the same credentials gets its own token, so ending the first must leave
  // this one working.
  const Session other = session("13800000001", "abc123");
  EXPECT_EQ(codeOf(run("loginOut", 6002, member.with())), 0);
  // Once logged out, the token is refused with code 1.
  EXPECT_EQ(codeOf(run("userInfo", 6030, member.with())), 1);
  // A second logout with the dead token is refused; another session lives on.
  EXPECT_EQ(codeOf(run("loginOut", 6002, member.with())), 1);
  EXPECT_EQ(userInfo(other)["userId"], 10001);
}

TEST_F(SettingsCommandsTest, NicknameAndProfileValuesChangeTogether) {
  const Session member = session("13800000001", "abc123");
  const sys::Value record = userInfo(member);
  // Another member's nickname is taken; an empty one is no nickname.
  const std::string taken = userInfo(session("13900000002", "test2016"))["userName"];
  // Nicknames travel percent-escaped; a name held by another member answers code 4.
  EXPECT_EQ(codeOf(run("userInfoReset", 6021,
                       member.with({{"userName", sys::addingPercentEscapes(taken)}}))),
            4);
  EXPECT_EQ(codeOf(run("userInfoReset", 6021, member.with({{"userName", ""}}))), 16);
  // A bad token answers 1 even with a valid nickname.
  EXPECT_EQ(
      codeOf(run("userInfoReset", 6021, {{"token", "nope"}, {"userId", 10001}, {"userName", "x"}})),
      1);

  EXPECT_EQ(codeOf(run("userInfoReset", 6021,
                       member.with({{"marital", "未婚"},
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
                       member.with({{"userName", sys::addingPercentEscapes("小刚")}}))),
            0);
}

// Whatever the sandbox stores is bounded: an over-long text is an input
// error and changes nothing, one at the bound is kept.
TEST_F(SettingsCommandsTest, StoredTextsAreBounded) {
  const Session member = session("13800000001", "abc123");
  const sys::Value before = userInfo(member);
  // The bound is 8 * 1024 = 8192 bytes, so `over` is 8193 bytes.
  const std::string atBound(8 * 1024, 'x');
  const std::string over = atBound + "x";
  struct Case {
    const char* key;
    std::string value;
    int code;
  };
  const Case cases[] = {
      {"marital", over, 16},
      {"address", over, 16},
      {"educate", over, 16},
      {"industry", over, 16},
      {"occupation", over, 16},
      {"income", over, 16},
      {"marital", std::string(1024 * 1024, 'y'), 16},
      {"marital", atBound, 0},
  };
  for (const Case& c : cases) {
    // Each case's trace reads, for example, "address of 8193 bytes".
    SCOPED_TRACE(std::string(c.key) + " of " + std::to_string(c.value.size()) + " bytes");
    // The current nickname goes along with each case, so the nickname checks pass and only the
    // bound on c.key decides the code.
    EXPECT_EQ(codeOf(run("userInfoReset", 6021,
                         member.with({{c.key, c.value},
                                      {"userName", sys::addingPercentEscapes(
                                                       before["userName"].get<std::string>())}}))),
              c.code);
    const sys::Value after = userInfo(member);
    // A refused write leaves the old value; an accepted one stores the 8192 bytes unchanged.
    EXPECT_EQ(after[c.key], c.code == 0 ? sys::Value(c.value) : before[c.key]);
  }
  // Any other text key, in any command, is bounded the same way.
  EXPECT_EQ(codeOf(run("leaveMessage", 6450, member.with({{"question", over}, {"type", 49}}))), 16);
}

TEST_F(SettingsCommandsTest, AvatarTakesOnlyAPlainPictureName) {
  const Session member = session("13800000001", "abc123");
  // A 4x4 filled PNG is uploaded first; the sandbox answers with the file name it stored, and only
  // that name is accepted below.
  const std::string png = ui::Image::filled({4, 4}, 200, 10, 10)->pngData();
  Exchange upload = sandbox.upload(png, "13800000001.png");
  ASSERT_EQ(upload.status, 200);
  const std::string name = (*upload.answer)[1]["fileName"];
  // Each name is refused with 16: one leaves the folder, one names a subfolder, one is not .png,
  // one is empty, and one is "..png".
  for (const char* bad : {"../x.png", "a/b.png", "x.jpg", "", "..png"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(codeOf(run("userImageReset", 6022, member.with({{"image", bad}}))), 16);
  }
  EXPECT_EQ(codeOf(run("userImageReset", 6022, member.with({{"image", name}}))), 0);
  EXPECT_EQ(userInfo(member)["headImg"], name);
  // The stored avatar is served back byte for byte under /head_image/.
  Exchange picture = sandbox.get("/head_image/" + name);
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.body, png);
}

TEST_F(SettingsCommandsTest, FeedbackNeedsASessionAndAQuestion) {
  const Session member = session("13800000001", "abc123");
  struct Case {
    sys::Value parameters;
    int code;
  };
  // The question arrives percent-escaped, and "%20" is accepted. An empty question or type 48
  // answers 16. Questions of up to 2000 characters pass, while 2001 answers 1013 rather than the
  // store's 16. A bad token answers 1.
  const Case cases[] = {
      {member.with({{"question", "%E4%BD%A0%E5%A5%BD"}, {"type", 49}}), 0},
      {member.with({{"question", "%20"}, {"type", 49}}), 0},
      {member.with({{"question", ""}, {"type", 49}}), 16},
      {member.with({{"question", "hi"}, {"type", 48}}), 16},
      {member.with({{"question", std::string(2000, 'a')}, {"type", 49}}), 0},
      {member.with({{"question", std::string(2001, 'a')}, {"type", 49}}), 1013},
      {{{"token", "nope"}, {"userId", 10001}, {"question", "hi"}, {"type", 49}}, 1},
  };
  for (const auto& c : cases) {
    // The trace shows the whole parameter set of the failing case.
    SCOPED_TRACE(c.parameters.dump());
    EXPECT_EQ(codeOf(run("leaveMessage", 6450, c.parameters)), c.code);
  }
}

}  // namespace
