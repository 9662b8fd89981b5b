// The sandbox's account commands over the wire: SMS codes, availability,
// payment passwords, password resets, real-name applications, registration
// and the change of number. Each test runs its own sandbox, so the members it
// changes start from the seed.
#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Bounds.h"
#include "CommandsFixture.h"
#include "platform/crypto/Md5.h"
#include "platform/foundation/JsonText.h"
#include "platform/store/Database.h"
#include "store/AccountStore.h"
#include "store/SandboxStore.h"

namespace {

using sandboxtest::Exchange;
using sandboxtest::SandboxProcess;

using sandboxtest::codeOf;
using sandboxtest::loginParameters;
using sandboxtest::upperMd5;

class AccountCommandsTest : public sandboxtest::CommandsTest {
 protected:
  int login(const std::string& mobile, const std::string& digest, const std::string& from = {}) {
    return code("login", 6001, loginParameters(mobile, digest), from);
  }
  sys::Value userInfo(const Session& member) {
    Exchange exchange = run("userInfo", 6030, member.with());
    EXPECT_EQ(codeOf(exchange), 0);
    return (*exchange.answer)[1];
  }
  // The code of the newest text of road `type` on the phone of `mobile`;
  // empty when none came.
  std::string codeOnPhone(const std::string& mobile, int type) {
    const sys::Value phone = sandbox.inbox(mobile);
    const sys::Value* messages = phone.is_object() ? sys::find(phone, "messages") : nullptr;
    if (!messages || !messages->is_array()) return {};
    for (auto it = messages->rbegin(); it != messages->rend(); ++it) {
      if (it->value("type", 0) == type) return it->value("code", std::string());
    }
    return {};
  }
  // A code of road `type` asked for `mobile`: the answer, and whether a text
  // reached the phone.
  struct Asked {
    int code;
    bool texted;
  };
  Asked request(const std::string& mobile, int type, const std::string& from = {}) {
    const sys::Value before = sandbox.inbox(mobile);
    const int answered =
        code("phoneVerifyCode", 6008, {{"mobileNbr", mobile}, {"type", type}}, from);
    return {answered, sandbox.inbox(mobile) != before};
  }
};

TEST_F(AccountCommandsTest, CodesGoOnlyWhereTheRoadAllows) {
  struct Case {
    const char* mobile;
    int type;
    int code;
  };
  const std::vector<Case> cases = {
      {"13700000009", 1, 0},  {"13800000001", 1, 4},  // registration: a free number
      {"13700000009", 3, 0},  {"13900000002", 3, 4},  // new number: a free number
      {"13800000001", 2, 0},  {"13700000009", 2, 3},  // the other roads: a member's
      {"13800000001", 4, 0},  {"13800000001", 19, 0}, {"13800000001", 40, 0},
      {"13700000009", 40, 3}, {"13800000001", 5, 16}, {"1380000000", 2, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mobile) + " type " + std::to_string(c.type));
    const sys::Value before = sandbox.inbox(c.mobile);
    Exchange exchange = run("phoneVerifyCode", 6008, {{"mobileNbr", c.mobile}, {"type", c.type}});
    EXPECT_EQ(codeOf(exchange), c.code);
    const sys::Value after = sandbox.inbox(c.mobile);
    if (c.code != 0) {
      EXPECT_EQ(after, before);
      continue;
    }
    // The code reaches the phone alone: the answer only says it was sent.
    EXPECT_EQ(exchange.answer->dump(), R"([{"returnCode":0},{}])");
    ASSERT_EQ(after["messages"].size(), before["messages"].size() + 1) << after.dump();
    const std::string sent = after["messages"].back()["code"];
    EXPECT_EQ(after["messages"].back()["type"], c.type);
    EXPECT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent.find_first_not_of("0123456789"), std::string::npos);
  }
}

// The six commands that end a code road, as a client sends them with `sms`.
struct CodeRoad {
  const char* what;
  const char* mobile;  // the number the code goes to
  int type;
  std::function<sys::Value(const std::string& sms)> parameters;
  const char* command;
  int alias;
  int again;  // the same code a second time (another rule may answer first)
};

class CodeRoadsTest : public AccountCommandsTest {
 protected:
  // The forgotten login password of `mobile`, reset to "fresh99" with no
  // session, as the client ends that road.
  static CodeRoad forgottenLoginPassword(const char* mobile) {
    return {"forgotten login password",
            mobile,
            2,
            [number = std::string(mobile)](const std::string& sms) {
              return sys::Value{{"mobileNbr", number},
                                {"pswdType", 49},
                                {"newPswd", crypto::md5Hex("fresh99")},
                                {"phoneVerifyCode", sms}};
            },
            "findPassword",
            6005,
            6};
  }
  // The roads of `mobile` whose final command only its member's own session
  // `member` reaches: the forgotten payment password (4), the real-name
  // application (19) and the payment password (40).
  static std::vector<CodeRoad> sessionRoads(const Session& member, const char* mobile) {
    const std::string number = mobile;
    return {
        {"forgotten payment password", mobile, 4,
         [member, number](const std::string& sms) {
           return member.with({{"mobileNbr", number},
                               {"pswdType", 50},
                               {"newPswd", upperMd5("777777")},
                               {"phoneVerifyCode", sms}});
         },
         "findPassword", 6005, 6},
        {"real-name application", mobile, 19,
         [member, number](const std::string& sms) {
           return member.with({{"mobileNbr", number},
                               {"realName", "%E8%B5%B5%E5%85%AD"},
                               {"idType", 48},
                               {"idCard", "110101199001010033"},
                               {"Photo1", ""},
                               {"Photo2", ""},
                               {"Photo3", ""},
                               {"phoneVerifyCode", sms}});
         },
         "credentialIdentify", 6004, 10},
        {"payment password", mobile, 40,
         [member, number](const std::string& sms) {
           return member.with({{"drawPswd", crypto::md5Hex("135790")},
                               {"mobileNbr", number},
                               {"phoneVerifyCode", sms}});
         },
         "initDrawPswd", 6009, 6},
    };
  }
  std::vector<CodeRoad> roads() {
    // Not the member whose login password a road resets: that ends his sessions.
    const Session changer = session("18600000004", "qwe456");
    const Session payer = session("15800000003", "haldren88");
    const Session applicant = session("13900000002", "test2016");
    const std::vector<CodeRoad> applicantsRoads = sessionRoads(applicant, "13900000002");
    return {
        {"registration", "13700000009", 1,
         [](const std::string& sms) {
           return sys::Value{{"mobileNbr", "13700000009"},
                             {"password", upperMd5("newbie1")},
                             {"userName", "%E5%B0%8F%E7%BA%A2"},
                             {"loginIp", "0.0.0.0"},
                             {"loginMac", "02:00:00:00:00:00"},
                             {"registerType", 51},
                             {"machineType", "iPhone"},
                             {"phoneVerifyCode", sms},
                             {"referenceId", 0}};
         },
         "register", 6003, 4},
        forgottenLoginPassword("13800000001"),
        sessionRoads(payer, "15800000003")[0],
        {"new mobile number", "13700000008", 3,
         [changer](const std::string& sms) {
           return changer.with({{"newMobileNbr", "13700000008"}, {"phoneVerifyCode", sms}});
         },
         "phoneNumberReset", 6007, 4},
        applicantsRoads[1],
        applicantsRoads[2],
    };
  }
  int finish(const CodeRoad& road, const std::string& sms, const std::string& from = {}) {
    return code(road.command, road.alias, road.parameters(sms), from);
  }
  // Wrong tries at `road` from `from`: perCode[i] of them at the i-th of
  // codes sent a minute apart. The last code sent, which the tries may have
  // left live.
  std::string guess(const CodeRoad& road, std::initializer_list<int> perCode,
                    const std::string& from = {}) {
    std::string sent;
    for (const int tries : perCode) {
      if (!sent.empty()) sandbox.passCodeTime(60);
      sent = smsCode(road.mobile, road.type, from);
      EXPECT_EQ(sent.size(), 6u);
      for (int k = 1; k <= tries; ++k) EXPECT_EQ(finish(road, wrongCode(sent, k), from), 6) << k;
    }
    return sent;
  }
  // The number's roads `types` are closed to `from`: `road` refuses even its
  // `live` code (19), and none of them sends a code.
  void expectClosed(const CodeRoad& road, const std::string& live, std::initializer_list<int> types,
                    const char* when, const std::string& from = {}) {
    SCOPED_TRACE(when);
    EXPECT_EQ(finish(road, live, from), 19);
    const sys::Value inbox = sandbox.inbox(road.mobile);
    for (const int type : types) {
      EXPECT_EQ(code("phoneVerifyCode", 6008, {{"mobileNbr", road.mobile}, {"type", type}}, from),
                19)
          << type;
    }
    EXPECT_EQ(sandbox.inbox(road.mobile), inbox);
  }
  // A six-digit code that is not `sms`, the `k`-th of such (k from 1 to 999999).
  static std::string wrongCode(const std::string& sms, int k) {
    char text[8];
    std::snprintf(text, sizeof text, "%06d", (std::stoi(sms) + k) % 1000000);
    return text;
  }
};

// A road's last command takes the latest code sent for it, once; an older
// code, a wrong one and an empty one are refused with 6.
TEST_F(CodeRoadsTest, EachRoadTakesItsLatestCodeOnce) {
  for (const auto& road : roads()) {
    SCOPED_TRACE(road.what);
    const std::string older = smsCode(road.mobile, road.type);
    sandbox.passCodeTime(60);
    const std::string latest = smsCode(road.mobile, road.type);
    ASSERT_EQ(latest.size(), 6u);
    if (older != latest) {
      EXPECT_EQ(finish(road, older), 6);
    }
    EXPECT_EQ(finish(road, wrongCode(latest, 1)), 6);
    EXPECT_EQ(finish(road, ""), 6);
    EXPECT_EQ(finish(road, latest), 0);
    EXPECT_EQ(finish(road, latest), road.again);
  }
}

// Five wrong tries void a code: the sixth try is refused even with the right
// code, until a new code is sent; four wrong tries leave it good. Each road
// is walked from an address of its own: two roads of one number and kind
// together would pass the wrong tries one address has in a day.
TEST_F(CodeRoadsTest, FiveWrongTriesVoidTheCodeUntilANewOneIsSent) {
  int roadNumber = 0;
  for (const auto& road : roads()) {
    SCOPED_TRACE(road.what);
    const std::string from = "127.0.1." + std::to_string(++roadNumber);
    const std::string guessed = smsCode(road.mobile, road.type, from);
    ASSERT_EQ(guessed.size(), 6u);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(finish(road, wrongCode(guessed, k), from), 6) << k;
    EXPECT_EQ(finish(road, guessed, from), 6);
    sandbox.passCodeTime(60);
    const std::string fresh = smsCode(road.mobile, road.type, from);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(finish(road, wrongCode(fresh, k), from), 6) << k;
    EXPECT_EQ(finish(road, fresh, from), 0);
  }
  const std::string log = sandbox.errors();
  EXPECT_NE(log.find("the code of 13800000001 (type 2) is void after 5 wrong tries"),
            std::string::npos)
      << log;
}

// Wrong tries count against the code of their own number and road only.
TEST_F(CodeRoadsTest, WrongTriesAtOneRoadLeaveTheOtherCodesGood) {
  const auto all = roads();
  const CodeRoad& login = all[1];  // 13800000001, type 2
  const std::string loginCode = smsCode("13800000001", 2);
  const std::string payCode = smsCode("13800000001", 4);
  const std::string otherNumber = smsCode("13900000002", 2);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(finish(login, wrongCode(loginCode, k)), 6);
  EXPECT_EQ(finish(login, loginCode), 6);
  const Session owner = session("13800000001", "abc123");
  EXPECT_EQ(code("findPassword", 6005,
                 owner.with({{"mobileNbr", "13800000001"},
                             {"pswdType", 50},
                             {"newPswd", upperMd5("777777")},
                             {"phoneVerifyCode", payCode}})),
            0);
  EXPECT_EQ(code("findPassword", 6005,
                 {{"mobileNbr", "13900000002"},
                  {"pswdType", 49},
                  {"newPswd", crypto::md5Hex("fresh99")},
                  {"phoneVerifyCode", otherNumber}}),
            0);
}

// Whoever asks for a road's code while the member holds it live (a stranger
// 56 s after the member, say) has that same code sent again: the member's
// code still passes, and its wrong tries stay with it.
TEST_F(CodeRoadsTest, ARequestWhileTheCodeIsLiveSendsTheSameCodeWithItsWrongTries) {
  for (const auto& road : roads()) {
    SCOPED_TRACE(road.what);
    const std::string held = smsCode(road.mobile, road.type);
    ASSERT_EQ(held.size(), 6u);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(finish(road, wrongCode(held, k)), 6) << k;
    sandbox.passCodeTime(56);
    const Asked again = request(road.mobile, road.type);
    EXPECT_EQ(again.code, 0);
    EXPECT_TRUE(again.texted);
    EXPECT_EQ(codeOnPhone(road.mobile, road.type), held);
    EXPECT_EQ(finish(road, held), 0);
  }
  // Four wrong tries before it was sent again, the fifth after it: void.
  const CodeRoad road = forgottenLoginPassword("13900000002");
  const std::string held = guess(road, {4});
  sandbox.passCodeTime(56);
  EXPECT_EQ(smsCode(road.mobile, road.type), held);
  EXPECT_EQ(finish(road, wrongCode(held, 5)), 6);
  EXPECT_EQ(finish(road, held), 6);
}

// Past a road's ten texts of a day each text waits twice as long after the
// last as the one before it did, from 55 s up to an hour (rather than a day).
// Inside the gap a request finds no live code here (each is spent at once):
// 19, and nothing is sent. At the gap's end a code goes. Past the quota a
// request inside the gap while the code is live is answered as sent without
// a text: the code is on the phone already, and passes. Each refusal is
// checked 25 s inside its gap, as the sandbox's clock moves on meanwhile.
TEST_F(CodeRoadsTest, PastADaysTenTextsARoadsTextsWaitTwiceAsLongEachUpToAnHour) {
  const CodeRoad road = forgottenLoginPassword("13800000001");
  auto sendAndSpend = [&] {
    const Asked asked = request(road.mobile, road.type);
    EXPECT_EQ(asked.code, 0);
    EXPECT_TRUE(asked.texted);
    EXPECT_EQ(finish(road, codeOnPhone(road.mobile, road.type)), 0);
  };
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE("text " + std::to_string(i));
    if (i > 1) sandbox.passCodeTime(55);
    sendAndSpend();
  }
  for (const long long gap : {55, 110, 220, 440, 880, 1760, 3520, 3600, 3600}) {
    SCOPED_TRACE("a gap of " + std::to_string(gap) + " s");
    sandbox.passCodeTime(gap - 25);
    const Asked early = request(road.mobile, road.type);
    EXPECT_EQ(early.code, 19);
    EXPECT_FALSE(early.texted);
    sandbox.passCodeTime(25);
    sendAndSpend();
  }
  sandbox.passCodeTime(3600);
  ASSERT_TRUE(request(road.mobile, road.type).texted);
  const std::string held = codeOnPhone(road.mobile, road.type);
  sandbox.passCodeTime(60);
  const Asked inside = request(road.mobile, road.type);
  EXPECT_EQ(inside.code, 0);
  EXPECT_FALSE(inside.texted);
  EXPECT_EQ(finish(road, held), 0);
}

// A live code asked for again lasts ten minutes from that request, whether
// it goes again as a text (its gap is over) or, past a road's ten texts of a
// day, inside the gap without one: the eleventh request 30 s after the
// tenth text is answered 0 (not 19), and the code then passes 590 s later,
// twenty minutes after it was first sent.
TEST_F(CodeRoadsTest, ALiveCodeAskedForAgainLastsTenMinutesFromThatRequest) {
  struct Case {
    const char* what;
    const char* mobile;
    int texts;  // sent a minute apart, the code live all along
    long long after;
    bool texted;
  };
  const Case cases[] = {
      {"sent again as a text", "13800000001", 1, 300, true},
      {"the eleventh request, inside the gap", "13900000002", 10, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CodeRoad road = forgottenLoginPassword(c.mobile);
    const std::string held = smsCode(c.mobile, 2);
    ASSERT_EQ(held.size(), 6u);
    for (int i = 2; i <= c.texts; ++i) {
      sandbox.passCodeTime(60);
      ASSERT_EQ(smsCode(c.mobile, 2), held) << "text " << i;
    }
    sandbox.passCodeTime(c.after);
    const Asked again = request(c.mobile, 2);
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.texted, c.texted);
    sandbox.passCodeTime(590);
    EXPECT_EQ(finish(road, held), 0);
  }
}

// A stranger who knows only the member's number asks for the codes of the
// member's own roads (the forgotten payment password, the real-name
// application, the payment password), thirty times each in half an hour, and
// goes on once a minute. The member, asking once a minute as his client lets
// him, each time just after the stranger, has his code within an hour, and
// it passes.
TEST_F(CodeRoadsTest, AStrangersRequestsLeaveTheMembersOwnRoadsOpenWithinAnHour) {
  const char* mobile = "13900000002";
  auto ask = [&](int type) {
    return code("phoneVerifyCode", 6008, {{"mobileNbr", mobile}, {"type", type}});
  };
  for (int i = 0; i < 30; ++i) {
    if (i > 0) sandbox.passCodeTime(60);
    for (const int type : {4, 19, 40}) ask(type);
  }
  // The codes the stranger had sent run out unused.
  sandbox.passCodeTime(601);
  const Session member = session(mobile, "test2016");
  for (const CodeRoad& road : sessionRoads(member, mobile)) {
    SCOPED_TRACE(road.what);
    int minutes = 0;
    int answered = -1;
    for (;;) {
      ask(road.type);
      answered = ask(road.type);
      if (answered == 0 || minutes == 60) break;
      sandbox.passCodeTime(60);
      ++minutes;
    }
    EXPECT_EQ(answered, 0) << "after " << minutes << " minutes";
    EXPECT_EQ(finish(road, codeOnPhone(mobile, road.type)), 0);
  }
}

// However fast a stranger asks, a number gets a code for a road at most
// once in 55 seconds on the sandbox's clock; sooner the answer is 19 and no
// text goes (nothing in the inbox, nothing logged). The roads are counted
// apart. The clock only moves forward while the test runs, so a refusal is
// checked well inside its window.
TEST_F(AccountCommandsTest, CodesOfANumberAndRoadAreBoundedOnTheSandboxsClock) {
  const std::string mobile = "13800000001";
  auto texts = [&] { return sandbox.inbox(mobile)["messages"].size(); };
  std::size_t sent = 0;  // texts the number got for road 2
  auto ask = [&](int type, int expected) {
    const std::size_t before = texts();
    EXPECT_EQ(code("phoneVerifyCode", 6008, {{"mobileNbr", mobile}, {"type", type}}), expected);
    EXPECT_EQ(texts(), before + (expected == 0 ? 1 : 0));
    if (type == 2 && expected == 0) ++sent;
  };
  struct Step {
    const char* what;
    long long passed;  // seconds the clock moves first
    int type;
    int code;
  };
  const Step steps[] = {
      {"the first code", 0, 2, 0},        {"the same road again at once", 0, 2, 19},
      {"30 seconds after it", 30, 2, 19}, {"another road of the number at once", 0, 4, 0},
      {"55 seconds after it", 25, 2, 0},  {"another number's code", 0, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    sandbox.passCodeTime(step.passed);
    if (step.type == 0) {
      EXPECT_EQ(code("phoneVerifyCode", 6008, {{"mobileNbr", "13900000002"}, {"type", 2}}), 0);
      continue;
    }
    ask(step.type, step.code);
  }
  // Ten a day at that pace: eight more a minute apart. While the code is
  // live, each brings it again as it is.
  const std::string first = codeOnPhone(mobile, 2);
  ASSERT_EQ(first.size(), 6u);
  for (int i = 3; i <= 10; ++i) {
    SCOPED_TRACE("code " + std::to_string(i));
    sandbox.passCodeTime(60);
    ask(2, 0);
    EXPECT_EQ(codeOnPhone(mobile, 2), first);
  }

  const std::string log = sandbox.errors();
  std::size_t logged = 0;
  for (auto at = log.find("SMS to 13800000001 (type 2)"); at != std::string::npos;
       at = log.find("SMS to 13800000001 (type 2)", at + 1)) {
    ++logged;
  }
  EXPECT_EQ(logged, sent) << log;
}

// A stranger at one address who knows only a number can spend that
// address's fifteen wrong tries of a day on the forgotten-login-password road,
// the one road of a member's number whose final command needs no session.
// From the fifteenth try until a day after the first, that road answers him
// 19, the right code included, and sends him no code; the member, at another
// address where he never logged in, still has his code sent and the five
// tries of one code at it: four wrong ones and then his right one pass;
// every road whose final command only the member's own session reaches
// sends him its code and takes it; another number's codes are its own.
TEST_F(CodeRoadsTest, AStrangersWrongTriesCloseTheForgottenPasswordRoadToHisAddressForADay) {
  const char* mobile = "13900000002";
  const std::string stranger = "127.0.0.2";
  const std::string member = "127.0.0.3";
  const CodeRoad forgotten = forgottenLoginPassword(mobile);
  // Three codes voided by the stranger's fifteen tries.
  const std::string last = guess(forgotten, {5, 5, 5}, stranger);
  expectClosed(forgotten, last, {2}, "at once", stranger);
  EXPECT_NE(sandbox.errors().find("the codes of 13900000002 on the roads open to anyone (1, 2, "
                                  "3) are refused to 127.0.0.2 for a day after 15 wrong tries "
                                  "from it"),
            std::string::npos);

  // The member's own requests, in his own session, on each of his roads.
  const Session own = session(mobile, "test2016");
  for (const CodeRoad& road : sessionRoads(own, mobile)) {
    SCOPED_TRACE(road.what);
    EXPECT_EQ(finish(road, smsCode(mobile, road.type)), 0);
  }
  EXPECT_EQ(finish(forgottenLoginPassword("13800000001"), smsCode("13800000001", 2)), 0);

  // The member who forgot his password, at an address of his own, once the
  // road's gap since the stranger's last text is over: he mistypes his code
  // four times, and the fifth try, right, passes.
  sandbox.passCodeTime(60);
  const std::string sent = guess(forgotten, {4}, member);
  EXPECT_EQ(finish(forgotten, sent, member), 0);
  EXPECT_EQ(login(mobile, upperMd5("fresh99"), member), 0);

  // The tries count for a day, not for an hour or a few: the road is still
  // closed to the stranger late in the day after his fifteenth try.
  sandbox.passCodeTime(2 * 60 * 60);
  expectClosed(forgotten, sent, {2}, "two hours on", stranger);
  sandbox.passCodeTime(21 * 60 * 60);
  expectClosed(forgotten, sent, {2}, "twenty-three hours on", stranger);
  sandbox.passCodeTime(60 * 60);
  EXPECT_EQ(finish(forgotten, smsCode(mobile, 2, stranger), stranger), 0) << "a day on";
}

// A stranger with many addresses gets twenty wrong tries a day at a number's
// codes on the roads open to anyone, all of his addresses together, and no
// more: up to the twentieth a fresh address still has a code sent and its
// try compared; from it the road answers 19 to every address, a fresh one or
// one of his with tries to spare, except an address where the number's
// member has logged in, from which the member takes the road. A day on it is
// open again.
TEST_F(CodeRoadsTest, ManyAddressesTogetherGetTwentyWrongCodesADayAtANumber) {
  const char* mobile = "13900000002";
  const CodeRoad forgotten = forgottenLoginPassword(mobile);
  session(mobile, "test2016");  // the member's login, from 127.0.0.1
  // Nineteen tries from four addresses, then the twentieth from a fifth.
  const std::pair<std::string, int> strangers[] = {{"127.0.0.10", 5},
                                                   {"127.0.0.11", 5},
                                                   {"127.0.0.12", 5},
                                                   {"127.0.0.13", 4},
                                                   {"127.0.0.14", 1}};
  std::string live;
  for (const auto& [address, tries] : strangers) {
    SCOPED_TRACE(address);
    if (!live.empty()) sandbox.passCodeTime(60);
    live = guess(forgotten, {tries}, address);
  }
  EXPECT_NE(sandbox.errors().find("the codes of 13900000002 on the roads open to anyone (1, 2, "
                                  "3) are refused for a day to every address but its member's "
                                  "logins' after 20 wrong tries from them"),
            std::string::npos);
  expectClosed(forgotten, live, {2}, "to the address of the twentieth", "127.0.0.14");
  sandbox.passCodeTime(60);
  expectClosed(forgotten, live, {2}, "to one of his addresses", "127.0.0.13");
  expectClosed(forgotten, live, {2}, "to an address never seen", "127.0.0.20");
  EXPECT_EQ(finish(forgotten, smsCode(mobile, 2), ""), 0) << "the member's login address";

  sandbox.passCodeTime(24 * 60 * 60);
  EXPECT_EQ(finish(forgotten, smsCode(mobile, 2, "127.0.0.20"), "127.0.0.20"), 0) << "a day on";
}

// Whoever holds the member's session (the member himself, or one who has
// his password) has fifteen wrong tries a day of his own on the roads only
// that session reaches: past them those roads answer 19 and send nothing for
// a day, whichever of them the tries were made on; the forgotten login
// password, counted apart, stays open.
TEST_F(CodeRoadsTest, WrongTriesInTheMembersSessionCloseItsRoadsForADay) {
  const char* mobile = "13800000001";
  const Session owner = session(mobile, "abc123");
  const std::vector<CodeRoad> own = sessionRoads(owner, mobile);
  const CodeRoad& payment = own[0];
  ASSERT_EQ(payment.type, 4);
  const std::string live = guess(payment, {5, 5, 4, 1});
  expectClosed(payment, live, {4, 19, 40}, "at once");
  EXPECT_NE(sandbox.errors().find("the codes of 13800000001 on the roads of the member's own "
                                  "session (4, 19, 40) are refused to 127.0.0.1 for a day after "
                                  "15 wrong tries from it"),
            std::string::npos);
  sandbox.passCodeTime(23 * 60 * 60);
  expectClosed(payment, live, {4, 19, 40}, "twenty-three hours on");

  // The forgotten login password comes and serves (it ends the session).
  EXPECT_EQ(finish(forgottenLoginPassword(mobile), smsCode(mobile, 2)), 0);
  sandbox.passCodeTime(60 * 60);
  const Session again = session(mobile, "fresh99");
  EXPECT_EQ(finish(sessionRoads(again, mobile)[0], smsCode(mobile, 4)), 0) << "a day on";
}

// A stranger who knows a member's number guesses his login password. From
// the fifth wrong password in a row the number's logins from his address
// wait: a minute, then
// twice as long after each further wrong one, at most fifteen minutes. While
// a wait lasts every login answers 19, the right password included, and the
// password it carries is not compared: it neither counts nor lengthens the
// wait. A right password after the wait logs in and starts the count again.
// Each refusal is checked 30 s inside its wait, as the sandbox's clock moves
// on meanwhile.
TEST_F(AccountCommandsTest, WrongLoginPasswordsInARowMakeTheNumbersLoginsWait) {
  const std::string mobile = "13900000002";
  struct Step {
    const char* what;
    long long passed;  // seconds the clock moves first
    bool right;        // the member's password, or a guess
    int code;
  };
  const Step steps[] = {
      {"a first wrong password", 0, false, 5},
      {"a second", 0, false, 5},
      {"a third", 0, false, 5},
      {"a fourth", 0, false, 5},
      {"the fifth, which starts a minute's wait", 0, false, 5},
      {"the right one at once", 0, true, 19},
      {"a wrong one at once", 0, false, 19},
      {"the right one 30 s on", 30, true, 19},
      {"a sixth after the minute: two minutes", 30, false, 5},
      {"the right one 90 s on", 90, true, 19},
      {"a seventh after them: four minutes", 30, false, 5},
      {"an eighth after them: eight minutes", 240, false, 5},
      {"a ninth after them: fifteen minutes, not sixteen", 480, false, 5},
      {"the right one 870 s on", 870, true, 19},
      {"a tenth after the fifteen: fifteen again", 30, false, 5},
      {"the right one fifteen minutes after the last guess", 900, true, 0},
      {"a wrong one: the count starts again", 0, false, 5},
      {"a second", 0, false, 5},
      {"a third", 0, false, 5},
      {"a fourth", 0, false, 5},
      {"the right one before a fifth", 0, true, 0},
  };
  int guesses = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    sandbox.passCodeTime(step.passed);
    const std::string password = step.right ? "test2016" : "guess" + std::to_string(++guesses);
    EXPECT_EQ(login(mobile, upperMd5(password)), step.code);
  }
  const std::string log = sandbox.errors();
  EXPECT_NE(log.find("logins of member 10002 from 127.0.0.1 wait 60 s after 5 wrong passwords in "
                     "a row"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("logins of member 10002 from 127.0.0.1 wait 900 s after 9 wrong passwords "
                     "in a row"),
            std::string::npos);
}

// A new login password ends the wait of wrong ones and starts their count
// again: set through the forgotten password's road (the one a member shut
// out takes), or changed in a session he still holds.
TEST_F(AccountCommandsTest, ANewLoginPasswordEndsTheWaitOfWrongOnes) {
  struct Case {
    const char* what;
    const char* mobile;
    const char* password;
    const char* fresh;
    bool throughTheRoad;  // the forgotten password's road, or a change in a session
  };
  const Case cases[] = {
      {"the forgotten password's road", "13900000002", "test2016", "fresh99", true},
      {"a change in a session", "18600000004", "qwe456", "qwe789", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Session held = session(c.mobile, c.password);
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ(login(c.mobile, upperMd5("guess" + std::to_string(k))), 5) << k;
    }
    EXPECT_EQ(login(c.mobile, upperMd5(c.password)), 19);
    if (c.throughTheRoad) {
      EXPECT_EQ(code("findPassword", 6005,
                     {{"mobileNbr", c.mobile},
                      {"pswdType", 49},
                      {"newPswd", crypto::md5Hex(c.fresh)},
                      {"phoneVerifyCode", smsCode(c.mobile, 2)}}),
                0);
    } else {
      EXPECT_EQ(code("passwordReset", 6006,
                     held.with({{"mobileNbr", c.mobile},
                                {"pswdType", 49},
                                {"oldPswd", upperMd5(c.password)},
                                {"newPswd", upperMd5(c.fresh)}})),
                0);
    }
    // Four wrong ones again: had the count stayed, the first would start a
    // wait and the next answer 19.
    for (int k = 6; k <= 9; ++k) {
      EXPECT_EQ(login(c.mobile, upperMd5("guess" + std::to_string(k))), 5) << k;
    }
    EXPECT_EQ(login(c.mobile, upperMd5(c.fresh)), 0);
  }
}

// A stranger at one address guesses the member's login password as fast as
// the waits of his wrong passwords let him, for a day: his own address
// waits, and the member logs in at once from any other, one he never logged
// in from included, at the stranger's first wait as after his day of 103
// compared guesses (five at once, four as the waits grow, then one each
// fifteen minutes).
TEST_F(AccountCommandsTest, AStrangersWrongPasswordsMakeOnlyHisOwnAddressWait) {
  const std::string mobile = "13900000002";
  const std::string stranger = "127.0.0.2";
  const std::string right = upperMd5("test2016");
  int guesses = 0;
  auto guess = [&] {
    return login(mobile, upperMd5("guess" + std::to_string(++guesses)), stranger);
  };
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(guess(), 5) << k;
  EXPECT_EQ(login(mobile, right, stranger), 19) << "the stranger's own address waits";
  sys::Value named = loginParameters(mobile, right);
  named["loginIp"] = "127.0.0.3";
  EXPECT_EQ(code("login", 6001, named, stranger), 19) << "whatever address the command names";
  EXPECT_EQ(login(mobile, right, "127.0.0.3"), 0) << "an address of no login before";
  EXPECT_EQ(login(mobile, right), 0) << "127.0.0.1";

  constexpr long long kDay = 24 * 60 * 60;
  long long simulated = 0;
  for (long long wait = 60; simulated + wait < kDay; wait = std::min(2 * wait, 900LL)) {
    sandbox.passCodeTime(wait);
    simulated += wait;
    ASSERT_EQ(guess(), 5) << "at " << simulated << " s";
  }
  EXPECT_EQ(guesses, 103);
  EXPECT_EQ(login(mobile, right, "127.0.0.4"), 0) << "an address of no login before, a day on";
}

// A stranger with many addresses gets 120 wrong passwords a day at a number,
// all of them together (each address waits as it would alone): then every
// address where the member never logged in is answered 19, uncompared, the
// right password included, until the first of them is a day old. The member
// logs in from an address where he logged in before as if nobody had guessed.
TEST_F(AccountCommandsTest, ManyAddressesTogetherGet120WrongPasswordsADayAtANumber) {
  const std::string mobile = "13900000002";
  const std::string right = upperMd5("test2016");
  ASSERT_EQ(login(mobile, right), 0);  // from 127.0.0.1
  int guesses = 0;
  for (int address = 1; address <= 24; ++address) {
    const std::string from = "127.0.1." + std::to_string(address);
    for (int k = 1; k <= 5; ++k) {
      ASSERT_EQ(login(mobile, upperMd5("guess" + std::to_string(++guesses)), from), 5) << from;
    }
  }
  EXPECT_NE(sandbox.errors().find("logins of member 10002 are refused to every address but his "
                                  "logins' after 120 wrong passwords from them in a day"),
            std::string::npos);
  sandbox.passCodeTime(60);  // the first waits of the strangers' addresses are over
  struct Case {
    const char* what;
    const char* from;
    bool rightPassword;
    int code;
  };
  const Case cases[] = {
      {"a stranger's address, its own wait over", "127.0.1.1", false, 19},
      {"a fresh address, a guess", "127.0.2.1", false, 19},
      {"a fresh address, the right password", "127.0.2.2", true, 19},
      {"the member's login address", "127.0.0.1", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(login(mobile, c.rightPassword ? right : upperMd5("one more"), c.from), c.code);
  }
  sandbox.passCodeTime(24 * 60 * 60);
  EXPECT_EQ(login(mobile, right, "127.0.2.2"), 0) << "a day on";
}

// The registration road of a newcomer's number, finished with the code given.
CodeRoad newcomersRegistration(const std::string& mobile) {
  return {"registration",
          "",
          1,
          [mobile](const std::string& sms) {
            return sys::Value{{"mobileNbr", mobile},
                              {"password", upperMd5("newbie1")},
                              {"userName", "%E5%B0%8F%E7%BA%A2" + mobile},
                              {"phoneVerifyCode", sms}};
          },
          "register",
          6003,
          4};
}

// What codes and guesses leave in the store goes with age, whatever numbers
// a stranger makes up: codes, texts and wrong tries of numbers of no member
// and wrong passwords, a day old, are gone once the next of their kind is
// written; a member's inbox keeps its texts. The member's login addresses
// are his newest eight.
TEST_F(CodeRoadsTest, WhatCodesAndGuessesLeaveInTheStoreGoesWithAge) {
  const char* fresh[] = {"13700000101", "13700000102", "13700000103"};
  // What each table keeps of the numbers and the member the stranger wrote
  // to before the day passed.
  struct Kept {
    const char* what;
    const char* sql;
    long long before;
    long long after;
  };
  const Kept kept[] = {
      {"codes", "SELECT COUNT(*) FROM verifyCodes WHERE mobileNbr LIKE '1370000010_'", 3, 0},
      {"texts sent", "SELECT COUNT(*) FROM codesSent WHERE mobileNbr LIKE '1370000010_'", 3, 0},
      {"wrong codes", "SELECT COUNT(*) FROM wrongCodes WHERE mobileNbr LIKE '1370000010_'", 3, 0},
      {"texts in the inbox", "SELECT COUNT(*) FROM smsInbox WHERE mobileNbr LIKE '1370000010_'", 3,
       0},
      {"a member's texts in the inbox",
       "SELECT COUNT(*) FROM smsInbox WHERE mobileNbr = '13800000001'", 1, 1},
      {"wrong passwords", "SELECT COUNT(*) FROM wrongLogins WHERE address LIKE '127.0.3.%'", 3, 0},
  };
  auto expectKept = [&](bool passed) {
    store::Database db(sandbox.folder() / "sandbox.db");
    for (const Kept& k : kept) {
      auto count = db.query(k.sql);
      ASSERT_TRUE(count.step());
      EXPECT_EQ(count.integer(0), passed ? k.after : k.before) << k.what;
    }
  };
  for (int i = 0; i < 3; ++i) {
    const std::string from = "127.0.3." + std::to_string(i + 1);
    const CodeRoad road = newcomersRegistration(fresh[i]);
    const std::string sms = smsCode(fresh[i], 1, from);
    ASSERT_EQ(sms.size(), 6u);
    EXPECT_EQ(finish(road, wrongCode(sms, 1), from), 6);
    EXPECT_EQ(login("13800000001", upperMd5("guess"), from), 5);
  }
  ASSERT_EQ(smsCode("13800000001", 2).size(), 6u);
  expectKept(false);

  sandbox.passCodeTime(24 * 60 * 60 + 1);
  const std::string next = smsCode("13600000001", 1, "127.0.4.1");
  EXPECT_EQ(finish(newcomersRegistration("13600000001"), wrongCode(next, 1), "127.0.4.1"), 6);
  EXPECT_EQ(login("13800000001", upperMd5("guess"), "127.0.4.1"), 5);
  expectKept(true);
  EXPECT_EQ(sandbox.inbox("13700000101")["messages"].size(), 0u);
  EXPECT_EQ(sandbox.inbox("13800000001")["messages"].size(), 1u);

  for (int i = 1; i <= 10; ++i) {
    ASSERT_EQ(login("13800000001", upperMd5("abc123"), "127.0.5." + std::to_string(i)), 0);
  }
  store::Database db(sandbox.folder() / "sandbox.db");
  std::vector<std::string> addresses;
  for (auto row = db.query("SELECT address FROM loginAddresses WHERE userId = 10001 ORDER BY "
                           "address");
       row.step();) {
    addresses.push_back(row.text(0));
  }
  EXPECT_EQ(addresses,
            (std::vector<std::string>{"127.0.5.10", "127.0.5.3", "127.0.5.4", "127.0.5.5",
                                      "127.0.5.6", "127.0.5.7", "127.0.5.8", "127.0.5.9"}));
}

// The code roads of numbers nobody holds, as a stranger floods them with
// numbers he makes up: a registration's code asked for and tried once wrong
// (an empty code is never right).
class NoMemberCodesTest : public CodeRoadsTest {
 protected:
  static CodeRoad registration(const std::string& mobile) { return newcomersRegistration(mobile); }
  // The k-th made-up number, and the address (of `addresses`) it comes from.
  static std::string madeUp(long long k) {
    char text[24];
    std::snprintf(text, sizeof text, "176%08lld", k);
    return text;
  }
  static std::string addressOf(long long k, int addresses) {
    return "127.0.7." + std::to_string(1 + k % addresses);
  }
  // Made-up numbers from `addresses` addresses in turn, each asked for and
  // tried once wrong, until the sandbox refuses one (19), at most `most`.
  // How many went, or -1 when another answer came or none was refused.
  long long flood(long long most, int addresses) {
    for (long long k = 0; k < most; ++k) {
      const std::string number = madeUp(k);
      const std::string from = addressOf(k, addresses);
      const int asked = code("phoneVerifyCode", 6008, {{"mobileNbr", number}, {"type", 1}}, from);
      if (asked == 19) return k;
      const int tried = finish(registration(number), "", from);
      if (tried == 19) return k;
      if (asked != 0 || tried != 6) {
        ADD_FAILURE() << number << " answered " << asked << ", its try " << tried;
        return -1;
      }
    }
    ADD_FAILURE() << "no request of " << most << " was refused";
    return -1;
  }
  // What the count holds, and the bytes the store's pages hold (its free
  // pages not).
  long long counted() {
    store::Database db(sandbox.folder() / "sandbox.db");
    auto row = db.query("SELECT bytes FROM noMemberCodeBytes");
    return row.step() ? row.integer(0) : -1;
  }
  long long usedBytes() {
    store::Database db(sandbox.folder() / "sandbox.db");
    auto row = db.query(
        "SELECT (p.page_count - f.freelist_count) * s.page_size FROM pragma_page_count p, "
        "pragma_freelist_count f, pragma_page_size s");
    return row.step() ? row.integer(0) : -1;
  }
};

// What numbers of no member keep of codes is held within --code-limit,
// however many addresses flood them: past it a newcomer's request is refused
// (19) and no text reaches his phone, and a try at such a number's code is
// refused uncompared, the right one included (a full store counts no
// guesses); a member's roads go on as before. The store grows by no more
// than the bound, and what ages out makes room again.
TEST_F(NoMemberCodesTest, AFloodOfMadeUpNumbersIsHeldWithinTheBound) {
  constexpr long long kLimit = 256 * 1024;
  sandbox.stop();
  ASSERT_TRUE(sandbox.start({"--code-limit", std::to_string(kLimit)}));
  const std::string newcomer = "13700000201";
  const std::string early = smsCode(newcomer, 1, "127.0.6.1");
  ASSERT_EQ(early.size(), 6u);
  const long long before = usedBytes();

  // Each made-up number keeps more than a row's bytes: the flood meets the
  // bound within that many.
  const long long went = flood(kLimit / 64, 16);
  ASSERT_GT(went, 0);
  EXPECT_LE(counted(), kLimit);
  EXPECT_LE(usedBytes() - before, kLimit) << went << " numbers";

  const std::string late = "13700000202";
  EXPECT_EQ(code("phoneVerifyCode", 6008, {{"mobileNbr", late}, {"type", 1}}, "127.0.8.1"), 19);
  EXPECT_EQ(sandbox.inbox(late)["messages"].size(), 0u);
  EXPECT_EQ(code("phoneVerifyCode", 6008, {{"mobileNbr", "13700000203"}, {"type", 3}}, "127.0.8.2"),
            19)
      << "a new number's road";
  const long long full = counted();
  EXPECT_EQ(finish(registration(newcomer), "", "127.0.6.1"), 19);
  EXPECT_EQ(finish(registration(newcomer), early, "127.0.6.1"), 19);
  EXPECT_EQ(counted(), full) << "a refused request wrote nothing";

  const CodeRoad member = forgottenLoginPassword("13800000001");
  const std::string sms = smsCode(member.mobile, member.type, "127.0.8.1");
  ASSERT_EQ(sms.size(), 6u) << "a member's code goes";
  EXPECT_EQ(finish(member, wrongCode(sms, 1), "127.0.8.1"), 6);
  EXPECT_EQ(finish(member, sms, "127.0.8.1"), 0);
  EXPECT_EQ(counted(), full) << "a member's rows are not counted";

  sandbox.passCodeTime(24 * 60 * 60 + 1);
  const std::string again = smsCode(late, 1, "127.0.8.1");
  ASSERT_EQ(again.size(), 6u) << "what aged out made room";
  EXPECT_LT(counted(), 1024);
  EXPECT_EQ(finish(registration(late), again, "127.0.8.1"), 0);
}

// What a code for a number of no member costs the bound, in this process:
// each row its bytes and its texts twice (the row and the index that finds
// it). A code's request writes three rows: the text sent (the number), the
// code (the number and six digits) and the text in the phone's inbox (the
// same). The bound is checked on that cost before anything is written.
TEST(NoMemberCodeCountTest, ARowCountsItsTextsTwiceBeforeAndAfterItIsWritten) {
  SandboxProcess folder;  // a scratch folder
  sandbox::SandboxStore store(folder.folder() / "store.db",
                              sandboxtest::sourceDir() / "sandbox" / "seed.json", true);
  struct LimitBack {
    ~LimitBack() {
      sandbox::account::setNoMemberCodeLimit(sandbox::bounds::kDefaultNoMemberCodeBytes);
    }
  } limitBack;
  const std::int64_t number = 11, code = 6;
  const std::int64_t cost = 3 * sandbox::bounds::kCodeRowBytes + 2 * (number + 2 * (number + code));
  auto counted = [&] { return sandbox::account::noMemberCodeBytes(store.database()); };

  const std::int64_t before = counted();
  ASSERT_EQ(sandbox::account::requestCode(store, "13700000401", 1, "127.0.9.1"), 0);
  EXPECT_EQ(counted(), before + cost);

  // Room for a byte less than the next request costs: refused, nothing written.
  const std::int64_t kept = counted();
  sandbox::account::setNoMemberCodeLimit(kept + cost - 1);
  EXPECT_EQ(sandbox::account::requestCode(store, "13700000402", 1, "127.0.9.2"), 19);
  EXPECT_EQ(counted(), kept);
  sandbox::account::setNoMemberCodeLimit(kept + cost);
  EXPECT_EQ(sandbox::account::requestCode(store, "13700000402", 1, "127.0.9.2"), 0);
  EXPECT_EQ(counted(), kept + cost);
}

// A store made before the count (its tables without it, its stamp the
// earlier one's) is counted as it opens and keeps what it holds: a member's
// session goes on, and what the made-up numbers keep counts as it did when
// it was written.
TEST_F(NoMemberCodesTest, AStoreMadeBeforeTheCountIsCountedAsItOpens) {
  const Session member = session("13800000001", "abc123");
  for (long long k = 0; k < 20; ++k) {
    const std::string number = madeUp(k);
    ASSERT_EQ(code("phoneVerifyCode", 6008, {{"mobileNbr", number}, {"type", 1}}, addressOf(k, 4)),
              0);
    ASSERT_EQ(finish(registration(number), "", addressOf(k, 4)), 6);
  }
  const long long kept = counted();
  ASSERT_GT(kept, 20 * 64);
  sandbox.stop();
  {
    store::Database db(sandbox.folder() / "sandbox.db");
    std::vector<std::string> triggers;
    for (auto row = db.query(
             "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE '%counted'");
         row.step();)
      triggers.push_back(row.text(0));
    ASSERT_EQ(triggers.size(), 12u);
    for (const auto& trigger : triggers) db.exec("DROP TRIGGER " + store::quoteIdentifier(trigger));
    db.exec(
        "DROP TABLE noMemberCodeBytes;"
        "ALTER TABLE verifyCodes DROP COLUMN ofMember;"
        "ALTER TABLE codesSent DROP COLUMN ofMember;"
        "ALTER TABLE wrongCodes DROP COLUMN ofMember;");
    auto stamp = db.query("SELECT value FROM meta WHERE key = 'schemaVersion'");
    ASSERT_TRUE(stamp.step());
    std::string earlier = stamp.text(0);
    for (const auto& [from, to] :
         {std::pair{" account@8", " account@7"}, {" phone@3", " phone@2"}}) {
      const auto at = earlier.find(from);
      ASSERT_NE(at, std::string::npos) << earlier;
      earlier.replace(at, std::string(from).size(), to);
    }
    db.run("UPDATE meta SET value = ? WHERE key = 'schemaVersion'", {earlier});
  }
  ASSERT_TRUE(sandbox.start({"--code-limit", std::to_string(kept)}));
  EXPECT_EQ(counted(), kept);
  EXPECT_EQ(code("userInfo", 6030, member.with()), 0) << "the store was made afresh";
  EXPECT_EQ(code("phoneVerifyCode", 6008, {{"mobileNbr", "13700000302"}, {"type", 1}}), 19);
}

// A code lasts ten minutes on the sandbox's clock: the final command
// refuses it afterwards (6).
TEST_F(AccountCommandsTest, ExpiredCodeIsRefusedByTheFinalCommand) {
  const std::string mobile = "13900000002";
  auto findPassword = [&](const std::string& password, const std::string& sms) {
    return code("findPassword", 6005,
                {{"mobileNbr", mobile},
                 {"pswdType", 49},
                 {"newPswd", crypto::md5Hex(password)},
                 {"phoneVerifyCode", sms}});
  };
  struct Case {
    const char* what;
    int age;  // seconds since it was sent
    const char* password;
    int returnCode;
    int login;  // logging in with `password` afterwards
  };
  const Case cases[] = {
      {"ten minutes and a second old", 601, "fresh99", 6, 5},
      {"nine minutes old", 540, "fresh88", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sent = smsCode(mobile, 2);
    ASSERT_FALSE(sent.empty());
    sandbox.passCodeTime(c.age);
    EXPECT_EQ(findPassword(c.password, sent), c.returnCode);
    EXPECT_EQ(login(mobile, upperMd5(c.password)), c.login);
  }
}

// A new login password shuts out whoever held the old one: a reset of the
// forgotten one ends every session of the member and hands back the one left
// (element 0's `token` and `userId`); a change ends every session but the one
// that made it. A new payment password leaves the sessions alone. An IM
// session lives and ends with the platform session it was opened with;
// another member's sessions never end.
TEST_F(AccountCommandsTest, ANewLoginPasswordEndsTheOtherSessionsAndTheirImSessions) {
  auto im = [&](const std::string& call, const sys::Value& parameters,
                const std::string& token = {}) {
    httplib::Client client("127.0.0.1", sandbox.port());
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return client.Post("/im/" + call, headers, parameters.dump(), "application/json");
  };
  // The member's IM session opened with `platform`.
  auto imSession = [&](const Session& platform) {
    const sys::Value account = {{"userName", "HDQ" + std::to_string(platform.userId)},
                                {"password", "im-password"},
                                {"platformToken", platform.token}};
    im("register", account);  // the first time; later the name is taken
    auto login = im("login", account);
    const std::string token =
        login ? sys::JsonText::read(login->body).value_or(sys::Value()).value("token", "") : "";
    EXPECT_FALSE(token.empty()) << (login ? login->body : "no answer");
    return token;
  };
  auto lives = [&](const Session& platform) {
    return code("userInfo", 6030, platform.with()) == 0;
  };
  auto imLives = [&](const std::string& imToken, long long userId) {
    auto answer = im("user", {{"userName", "HDQ" + std::to_string(userId)}}, imToken);
    return answer && answer->status == 200;
  };

  // `change` makes the change in the session `changer`; the session it
  // hands back, if any.
  using Change = std::function<std::optional<Session>(const Session& changer)>;
  struct Case {
    const char* what;
    const char* mobile;
    const char* password;
    Change change;
    bool changerLives;
    bool otherLives;
  };
  const Case cases[] = {
      {"a reset of the forgotten login password", "13900000002", "test2016",
       [&](const Session&) -> std::optional<Session> {
         Exchange reset = run("findPassword", 6005,
                              {{"mobileNbr", "13900000002"},
                               {"pswdType", 49},
                               {"newPswd", crypto::md5Hex("fresh99")},
                               {"phoneVerifyCode", smsCode("13900000002", 2)}});
         EXPECT_EQ(codeOf(reset), 0);
         if (codeOf(reset) != 0) return std::nullopt;
         const sys::Value& header = (*reset.answer)[0];
         return Session{header.value("token", ""), header.value("userId", 0LL)};
       },
       false, false},
      {"a change of the login password", "18600000004", "qwe456",
       [&](const Session& changer) -> std::optional<Session> {
         EXPECT_EQ(code("passwordReset", 6006,
                        changer.with({{"mobileNbr", "18600000004"},
                                      {"pswdType", 49},
                                      {"oldPswd", upperMd5("qwe456")},
                                      {"newPswd", upperMd5("qwe789")}})),
                   0);
         return std::nullopt;
       },
       true, false},
      {"a change of the payment password", "13800000001", "abc123",
       [&](const Session& changer) -> std::optional<Session> {
         EXPECT_EQ(code("passwordReset", 6006,
                        changer.with({{"mobileNbr", "13800000001"},
                                      {"pswdType", 50},
                                      {"oldPswd", upperMd5("123456")},
                                      {"newPswd", upperMd5("654321")}})),
                   0);
         return std::nullopt;
       },
       true, true},
      {"a reset of the forgotten payment password", "15800000003", "haldren88",
       [&](const Session& changer) -> std::optional<Session> {
         EXPECT_EQ(code("findPassword", 6005,
                        changer.with({{"mobileNbr", "15800000003"},
                                      {"pswdType", 50},
                                      {"newPswd", upperMd5("777777")},
                                      {"phoneVerifyCode", smsCode("15800000003", 4)}})),
                   0);
         return std::nullopt;
       },
       true, true},
  };
  const Session bystander = session("13800000001", "abc123");
  const std::string bystanderIm = imSession(bystander);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Session changer = session(c.mobile, c.password);
    const Session other = session(c.mobile, c.password);
    const std::string changerIm = imSession(changer);
    const std::string otherIm = imSession(other);
    // Each used once before the change, as a device does: the IM server has
    // them in mind when the sessions end.
    ASSERT_TRUE(imLives(changerIm, changer.userId));
    ASSERT_TRUE(imLives(otherIm, other.userId));
    const std::optional<Session> handedBack = c.change(changer);

    EXPECT_EQ(lives(changer), c.changerLives);
    EXPECT_EQ(lives(other), c.otherLives);
    EXPECT_EQ(imLives(changerIm, changer.userId), c.changerLives);
    EXPECT_EQ(imLives(otherIm, other.userId), c.otherLives);
    if (handedBack) {
      EXPECT_EQ(handedBack->userId, changer.userId);
      EXPECT_TRUE(lives(*handedBack));
      EXPECT_TRUE(imLives(imSession(*handedBack), changer.userId));
    }
    EXPECT_TRUE(lives(bystander));
    EXPECT_TRUE(imLives(bystanderIm, bystander.userId));
  }
}

TEST_F(AccountCommandsTest, AvailabilityOfNumbersAndNicknames) {
  struct Case {
    const char* parameter;
    int type;
    int code;
    int isavailable;
  };
  const std::vector<Case> cases = {
      {"13800000001", 2, 0, 0},
      {"13700000009", 2, 0, 1},
      {"%E5%B0%8F%E6%98%8E", 1, 0, 0},  // 小明, escaped as the client sends it
      {"%E5%B0%8F%E7%BA%A2", 1, 0, 1},  // 小红
      {"abc", 2, 16, 0},
      {"x", 7, 16, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    Exchange exchange = run("parameterCheck", 6079, {{"parameter", c.parameter}, {"type", c.type}});
    ASSERT_EQ(codeOf(exchange), c.code);
    if (c.code == 0) {
      EXPECT_EQ((*exchange.answer)[1]["isavailable"], c.isavailable);
    }
  }
}

TEST_F(AccountCommandsTest, PaymentPasswordSetInLowerCaseIsChangedInUpperCase) {
  const Session member = session("13900000002", "test2016");
  const std::string mobile = "13900000002";
  auto initDrawPswd = [&](const std::string& digest, const std::string& smsCode) {
    return code("initDrawPswd", 6009,
                {{"token", member.token},
                 {"userId", member.userId},
                 {"drawPswd", digest},
                 {"mobileNbr", mobile},
                 {"phoneVerifyCode", smsCode}});
  };
  const std::string sent = smsCode(mobile, 40);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(initDrawPswd(crypto::md5Hex("135790"), "000000" == sent ? "000001" : "000000"), 6);
  // A code of another road does not serve either.
  EXPECT_EQ(initDrawPswd(crypto::md5Hex("135790"), smsCode(mobile, 19)), 6);
  EXPECT_EQ(initDrawPswd(crypto::md5Hex("135790"), sent), 0);
  EXPECT_EQ(userInfo(member)["isSetDrawPswd"], 1);
  // The code is spent.
  EXPECT_EQ(initDrawPswd(crypto::md5Hex("135790"), sent), 6);

  auto passwordReset = [&](int pswdType, const std::string& oldDigest,
                           const std::string& newDigest) {
    return code("passwordReset", 6006,
                {{"token", member.token},
                 {"userId", member.userId},
                 {"mobileNbr", mobile},
                 {"pswdType", pswdType},
                 {"oldPswd", oldDigest},
                 {"newPswd", newDigest}});
  };
  EXPECT_EQ(passwordReset(50, upperMd5("000000"), upperMd5("246802")), 1012);
  EXPECT_EQ(passwordReset(50, upperMd5("135790"), crypto::md5Hex("135790")), 17);
  EXPECT_EQ(passwordReset(50, upperMd5("135790"), upperMd5("246802")), 0);
  EXPECT_EQ(passwordReset(50, upperMd5("135790"), upperMd5("111111")), 1012);
  // The login password: the old one must be right.
  EXPECT_EQ(passwordReset(49, upperMd5("wrong1"), upperMd5("newpass1")), 5);
  EXPECT_EQ(passwordReset(49, upperMd5("test2016"), upperMd5("newpass1")), 0);
  EXPECT_EQ(login(mobile, upperMd5("test2016")), 5);
  EXPECT_EQ(login(mobile, upperMd5("newpass1")), 0);
  // Another member's number, or no session, changes nothing.
  EXPECT_EQ(code("passwordReset", 6006,
                 {{"token", member.token},
                  {"userId", member.userId},
                  {"mobileNbr", "13800000001"},
                  {"pswdType", 49},
                  {"oldPswd", upperMd5("abc123")},
                  {"newPswd", upperMd5("hacked1")}}),
            14);
  EXPECT_EQ(code("passwordReset", 6006,
                 {{"token", "nope"},
                  {"userId", member.userId},
                  {"mobileNbr", mobile},
                  {"pswdType", 49},
                  {"oldPswd", upperMd5("newpass1")},
                  {"newPswd", upperMd5("hacked1")}}),
            1);
}

TEST_F(AccountCommandsTest, ForgottenPasswordsAreResetWithTheirOwnCodeType) {
  auto findPassword = [&](const std::string& mobile, int pswdType, const std::string& digest,
                          const std::string& smsCode) {
    return code("findPassword", 6005,
                {{"mobileNbr", mobile},
                 {"pswdType", pswdType},
                 {"newPswd", digest},
                 {"phoneVerifyCode", smsCode}});
  };
  // The login password: code type 2, a lower-case digest; logging in then
  // works with the upper-case one.
  const std::string loginCode = smsCode("13800000001", 2);
  EXPECT_EQ(findPassword("13800000001", 49, crypto::md5Hex("fresh99"), smsCode("13800000001", 4)),
            6);
  EXPECT_EQ(findPassword("13800000001", 49, crypto::md5Hex("fresh99"), loginCode), 0);
  EXPECT_EQ(login("13800000001", upperMd5("fresh99")), 0);
  EXPECT_EQ(login("13800000001", upperMd5("abc123")), 5);
  // The payment password: code type 4, within the member's own session.
  const Session member = session("15800000003", "haldren88");
  const std::string payCode = smsCode("15800000003", 4);
  EXPECT_EQ(code("findPassword", 6005,
                 member.with({{"mobileNbr", "15800000003"},
                              {"pswdType", 50},
                              {"newPswd", upperMd5("777777")},
                              {"phoneVerifyCode", payCode}})),
            0);
  EXPECT_EQ(code("passwordReset", 6006,
                 {{"token", member.token},
                  {"userId", member.userId},
                  {"mobileNbr", "15800000003"},
                  {"pswdType", 50},
                  {"oldPswd", upperMd5("777777")},
                  {"newPswd", upperMd5("888888")}}),
            0);
  EXPECT_EQ(findPassword("13799999999", 49, upperMd5("x1x1x1"), "123456"), 3);
  EXPECT_EQ(findPassword("13800000001", 51, upperMd5("x1x1x1"), "123456"), 16);
}

// A payment password is reset only by its own member, in his session: with
// no session, with another's, or with a userId that is not the token's, a
// valid code for the number changes nothing.
TEST_F(AccountCommandsTest, PaymentPasswordIsResetOnlyInTheMembersOwnSession) {
  const Session owner = session("13800000001", "abc123");
  const Session other = session("15800000003", "haldren88");
  const std::string payCode = smsCode("13800000001", 4);
  const sys::Value reset = {{"mobileNbr", "13800000001"},
                            {"pswdType", 50},
                            {"newPswd", upperMd5("777777")},
                            {"phoneVerifyCode", payCode}};
  struct Case {
    const char* what;
    sys::Value parameters;
    int code;
  };
  const Case cases[] = {
      {"no session", reset, 1},
      {"another member's session", other.with(reset), 14},
      {"a userId not the token's", Session{other.token, owner.userId}.with(reset), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(code("findPassword", 6005, c.parameters), c.code);
  }
  // Unchanged: the old password still pays, and the unspent code serves its owner.
  EXPECT_EQ(code("passwordReset", 6006,
                 owner.with({{"mobileNbr", "13800000001"},
                             {"pswdType", 50},
                             {"oldPswd", upperMd5("777777")},
                             {"newPswd", upperMd5("000000")}})),
            1012);
  EXPECT_EQ(code("findPassword", 6005, owner.with(reset)), 0);
}

TEST_F(AccountCommandsTest, RealNameApplicationGoesUnderReview) {
  const Session member = session("13900000002", "test2016");
  auto apply = [&](const std::string& name, const std::string& idCard, const std::string& sms) {
    return code("credentialIdentify", 6004,
                {{"mobileNbr", "13900000002"},
                 {"token", member.token},
                 {"userId", member.userId},
                 {"realName", name},
                 {"idType", 48},
                 {"idCard", idCard},
                 {"Photo1", ""},
                 {"Photo2", ""},
                 {"Photo3", ""},
                 {"phoneVerifyCode", sms}});
  };
  const std::string sms = smsCode("13900000002", 19);
  EXPECT_EQ(apply("%E8%B5%B5%E5%85%AD", "12345", sms), 16);
  EXPECT_EQ(
      apply("%E8%B5%B5%E5%85%AD", "110101199001010033", "999999" == sms ? "999998" : "999999"), 6);
  EXPECT_EQ(apply("%E8%B5%B5%E5%85%AD", "110101199001010033", sms), 0);
  const sys::Value record = userInfo(member);
  EXPECT_EQ(record["isCheck"], 50);
  EXPECT_EQ(record["realName"], "赵六");
  EXPECT_EQ(record["idCard"], "110101199001010033");
  // Under review: a second application is refused.
  EXPECT_EQ(apply("%E8%B5%B5%E5%85%AD", "110101199001010033", smsCode("13900000002", 19)), 10);
}

TEST_F(AccountCommandsTest, ApprovalSwitchApprovesTheApplicationOnTheNextRead) {
  sandbox.stop();
  SandboxProcess approving;
  ASSERT_TRUE(approving.start({"--approve-real-names"}));
  Exchange login =
      approving.command("login", 6001, loginParameters("15800000003", upperMd5("haldren88")));
  ASSERT_EQ(codeOf(login), 0);
  // The seed member 15800000003 was under review.
  EXPECT_EQ((*login.answer)[1]["isCheck"], 49);
}

TEST_F(AccountCommandsTest, RegistrationCreatesAMemberWhoseTokenWorks) {
  const std::string mobile = "13700000009";
  auto registration = [&](const std::string& nickname, const std::string& sms,
                          const std::string& number = "13700000009") {
    return run("register", 6003,
               {{"mobileNbr", number},
                {"password", upperMd5("newbie1")},
                {"userName", nickname},
                {"loginIp", "0.0.0.0"},
                {"loginMac", "02:00:00:00:00:00"},
                {"registerType", 51},
                {"machineType", "iPhone"},
                {"phoneVerifyCode", sms},
                {"referenceId", 0}});
  };
  const std::string sms = smsCode(mobile, 1);
  EXPECT_EQ(codeOf(registration("%E5%B0%8F%E7%BA%A2", "")), 6);
  Exchange created = registration("%E5%B0%8F%E7%BA%A2", sms);
  ASSERT_EQ(codeOf(created), 0);
  const sys::Value member = (*created.answer)[1];
  EXPECT_EQ(member["userId"], 10005);
  const sys::Value record = userInfo({member["token"], member["userId"]});
  EXPECT_EQ(record["mobileNbr"], mobile);
  EXPECT_EQ(record["userName"], "小红");
  EXPECT_EQ(record["isCheck"], 48);
  EXPECT_EQ(record["isSetDrawPswd"], 0);
  EXPECT_EQ(login(mobile, upperMd5("newbie1")), 0);
  // The number is taken now, and so is the nickname.
  EXPECT_EQ(codeOf(registration("%E5%B0%8F%E7%BA%A2", smsCode(mobile, 1))), 4);
  Exchange nickname =
      run("parameterCheck", 6079, {{"parameter", "%E5%B0%8F%E7%BA%A2"}, {"type", 1}});
  EXPECT_EQ((*nickname.answer)[1]["isavailable"], 0);

  // A nickname names one member: the server refuses one that is taken, or
  // longer than it keeps, whatever the code; the code stays good.
  const std::string other = "13700000010";
  const std::string otherSms = smsCode(other, 1);
  const struct {
    const char* nickname;
    int returnCode;
  } refused[] = {
      {"%E5%B0%8F%E7%BA%A2", 4},                                 // 小红, registered above
      {"%E6%8A%95%E8%B5%84%E8%BE%BE%E4%BA%BA", 4},               // 投资达人, a seed member's
      {"abcdefghijabcdefghijabcdefghij1", 16},                   // 31 bytes
      {"%E5%B0%8F%E7%BA%A2%E5%B0%8F%E7%BA%A2%E5%B0%8F%E7%BA%A2"  // 33 bytes
       "%E5%B0%8F%E7%BA%A2%E5%B0%8F%E7%BA%A2%E5%B0%8F",
       16},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.nickname);
    EXPECT_EQ(codeOf(registration(c.nickname, otherSms, other)), c.returnCode);
  }
  EXPECT_EQ(codeOf(registration("abcdefghijabcdefghijabcdefghij", otherSms, other)), 0);
}

TEST_F(AccountCommandsTest, NumberChangeNeedsTheCodeOfTheNewNumber) {
  const Session member = session("13800000001", "abc123");
  auto reset = [&](const std::string& newMobile, const std::string& sms) {
    return code("phoneNumberReset", 6007,
                {{"newMobileNbr", newMobile},
                 {"token", member.token},
                 {"userId", member.userId},
                 {"phoneVerifyCode", sms}});
  };
  const std::string sms = smsCode("13700000008", 3);
  EXPECT_EQ(reset("13900000002", sms), 4);
  EXPECT_EQ(reset("13700000007", sms), 6);
  EXPECT_EQ(reset("13700000008", sms), 0);
  EXPECT_EQ(login("13700000008", upperMd5("abc123")), 0);
  EXPECT_EQ(login("13800000001", upperMd5("abc123")), 3);
  EXPECT_EQ(userInfo(member)["mobileNbr"], "13700000008");
}

// Every login writes a session. A member keeps his newest 32: the next login
// ends his oldest, whose commands then answer as an ended session's, while
// the others live on. An expired session goes as the next login is written,
// whoever's it was: a month on, the store keeps only the fresh one.
TEST_F(AccountCommandsTest, SessionsAreBoundedPerMemberAndGoOnceExpired) {
  auto sessionsKept = [&](const char* where) {
    store::Database db(sandbox.folder() / "sandbox.db");
    auto count = db.query(std::string("SELECT COUNT(*) FROM tokens WHERE ") + where);
    EXPECT_TRUE(count.step());
    return count.integer(0);
  };
  std::vector<Session> sessions;
  for (int i = 0; i < 33; ++i) sessions.push_back(session("13800000001", "abc123"));
  EXPECT_EQ(code("userInfo", 6030, sessions[0].with()), 1) << "the oldest ended";
  for (std::size_t i : {std::size_t{1}, std::size_t{32}}) {
    EXPECT_EQ(code("userInfo", 6030, sessions[i].with()), 0) << "session " << i;
  }
  EXPECT_EQ(sessionsKept("userId = 10001"), 32);

  sandbox.stop();
  sandbox.setClockShift(31.0 * 24 * 60 * 60);
  ASSERT_TRUE(sandbox.start());
  const Session fresh = session("13900000002", "test2016");
  EXPECT_EQ(code("userInfo", 6030, fresh.with()), 0);
  EXPECT_EQ(sessionsKept("1"), 1);
}

}  // namespace
