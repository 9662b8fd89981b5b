/*
 * Tests the client for the enciphered command protocol against a local CommandServer. A request is
 * a JSON pair: the command's fixed header (name and alias) and the caller's second dictionary. The
 * pair is AES-128-CBC enciphered under the settings' key and IV, Base64 encoded on one line and
 * sent with the client marker as its origin; answers travel the reverse way. Each exchange ends in
 * one callback run from the main loop: block1 with a decoded answer, or with none when the body
 * can't be read, and block2 when the request can't be written or the exchange fails. A 500–509
 * status also sends one report command after block1. Uploads go to a separate URL and are judged
 * by status and content type.
 */
#include "shell/command/PZDataService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <regex>
#include <thread>

#include "platform/crypto/Aes.h"
#include "platform/crypto/Base64.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "support/foundation/Waits.h"
#include "support/net/CommandServer.h"

namespace {

using haldren::Command;
using haldren::CommandTable;
using haldren::PZDataService;
using support::ScriptedAnswer;

// The key and IV of these tests, as their ASCII bytes in hex for openssl:
// 74657374313233346361736535363738 and 38373635343332313039383736353433.
constexpr const char* kCommandKey = "test1234case5678";
// The IV, like the key, is 16 bytes, as AES-128 needs.
constexpr const char* kCommandIV = "8765432109876543";
// Command requests carry this marker as their origin header.
constexpr const char* kMarker = "tests";

// Records what the callbacks saw: calls counts both blocks together so a test can check exactly
// one ran, and thread is where the last one ran.
struct Outcome {
  int calls = 0;
  bool succeeded = false;
  std::optional<sys::Value> answer;
  std::optional<net::Error> error;
  std::thread::id thread;
};

class PZDataServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Run first so state left by an earlier test is cleared before this test's settings are built.
    sys::ResetList::runAll();
    sys::AppHome::setTemporary();
    sys::Log::setEcho(false);
    sys::RunLoop::main().useVirtualClock();
    settings_ = sys::Settings::forTests();
    settings_.commandKey = kCommandKey;
    settings_.commandIV = kCommandIV;
    settings_.clientMarker = kMarker;
    // A time-out of 5; tests that need a short one lower it through useSettings.
    settings_.requestTimeout = 5;
    server_ = std::make_unique<support::CommandServer>(kCommandKey, kCommandIV, kMarker);
    // applyTo points settings_ at this server; setCurrent must follow, since a change made only to
    // the fixture's copy does not reach the service.
    server_->applyTo(settings_);
    sys::Settings::setCurrent(settings_);
  }

  void TearDown() override {
    server_.reset();
    sys::RunLoop::main().reset();
  }

  // Edits the fixture's copy and installs it again, keeping the rest of the settings as SetUp made
  // them.
  void useSettings(const std::function<void(sys::Settings&)>& change) {
    change(settings_);
    sys::Settings::setCurrent(settings_);
  }

  static std::pair<PZDataService::SuccessBlock, PZDataService::FailureBlock> blocks(
      const std::shared_ptr<Outcome>& out) {
    // Both lambdas share the one Outcome through a shared_ptr, so it stays alive whenever a
    // callback comes.
    return {[out](const std::optional<sys::Value>& answer) {
              ++out->calls;
              out->succeeded = true;
              out->answer = answer;
              out->thread = std::this_thread::get_id();
            },
            [out](const net::Error& error) {
              ++out->calls;
              out->error = error;
              out->thread = std::this_thread::get_id();
            }};
  }

  std::shared_ptr<Outcome> send(Command command,
                                const sys::Value& secondDic = sys::Value::object()) {
    auto out = std::make_shared<Outcome>();
    auto [ok, fail] = blocks(out);
    // send only starts the exchange; the callbacks run later from the main loop, so out is still
    // empty on return.
    PZDataService::send(command, secondDic, ok, fail);
    return out;
  }

  std::shared_ptr<Outcome> sendAndWait(Command command,
                                       const sys::Value& secondDic = sys::Value::object()) {
    auto out = send(command, secondDic);
    // Turns the main loop until a callback has run; the EXPECT fails the test if none ever does.
    EXPECT_TRUE(support::runLoopUntil([&] { return out->calls > 0; }));
    return out;
  }

  // Until no exchange is open, before a test checks that no late callback or
  // report came: a report goes out from its answer's completion, so it is
  // open before that exchange closes.
  static void settle() {
    EXPECT_TRUE(
        support::runLoopUntil([] { return net::HttpClient::shared().openExchanges() == 0; }));
  }

  // Counts log lines containing fragment, so a test can tell one report line from none or two.
  static std::size_t logCount(const std::string& fragment) {
    const auto lines = sys::Log::lines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
      return l.find(fragment) != std::string::npos;
    }));
  }

  sys::Settings settings_;
  std::unique_ptr<support::CommandServer> server_;
};

// Builds an answer in the server's shape: an array of a status record with returnCode 0, then the
// payload record.
sys::Value answerWith(sys::Value record) {
  return sys::Value::array({sys::Value{{"returnCode", 0}}, std::move(record)});
}

// --- sending ---------------------------------------------------------------

// Made with (one line):
//   printf '[  {    "command" : "login",    "alias" : 6001  },  {    "mobileNbr" :
//   "13800138000",    "loginIp" : "192.168.1.5",    "url" : "http:\/\/a\/b"  }]' |
//   openssl enc -aes-128-cbc -K 74657374313233346361736535363738
//   -iv 38373635343332313039383736353433 | base64 -w0
constexpr const char* kLoginBody =
    "7EmF3ChMo6KGG748tnSGJ/S7Hu0yuLsgjRWt2dNPnsRC3zUYZOWsplIeeNwOU+y67/F6dMaPYXMjwga5y0XuiA0U09WX"
    "d8zBs5TIXHKe0XrPDrCbqh1C9DRb4zeGrSAlCoZwbwGJuajrsJwmRVQVVTxQAEChgUAUkljnoiMYkT5St9cb7TqLluFe"
    "6p8GuJhCkh+sGokPA9GDzaXaHPaALA==";

TEST_F(PZDataServiceTest, CommandLeavesAsOneLineOfBase64WithTheOriginHeader) {
  const sys::Value secondDic = {
      {"mobileNbr", "13800138000"}, {"loginIp", "192.168.1.5"}, {"url", "http://a/b"}};
  // With a fixed key and IV, CBC gives the same ciphertext every time, so the body can be compared
  // with the openssl output above.
  EXPECT_EQ(PZDataService::encodeRequest(CommandTable::firstDic(Command::login), secondDic),
            kLoginBody);

  auto out = sendAndWait(Command::login, secondDic);
  ASSERT_TRUE(support::runLoopUntil([&] { return server_->receivedCount() == 1; }));
  const auto received = server_->received().at(0);
  EXPECT_EQ(received.body, kLoginBody);
  // Only Base64 characters with at most two padding signs, so no line break anywhere.
  EXPECT_TRUE(std::regex_match(received.body, std::regex("[A-Za-z0-9+/]+={0,2}")));
  EXPECT_EQ(received.origin, std::optional<std::string>(kMarker));
  // pair() is the deciphered two-element array as the server read it.
  EXPECT_TRUE(received.readable);
  EXPECT_EQ(received.pair(),
            sys::Value::array({{{"command", "login"}, {"alias", 6001}}, secondDic}));
}

// Made with (one line):
//   printf '[  {    "command" : "controlLine",    "alias" : 6190  },  {  }]' |
//   openssl enc -aes-128-cbc -K 74657374313233346361736535363738
//   -iv 38373635343332313039383736353433 | base64 -w0
TEST_F(PZDataServiceTest, EmptySecondDicStillTravelsAsTheSecondElement) {
  // The empty second dictionary is sent as an empty object, not dropped, so the pair keeps two
  // elements.
  EXPECT_EQ(
      PZDataService::encodeRequest(CommandTable::firstDic(Command::controlLine),
                                   sys::Value::object()),
      "7EmF3ChMo6KGG748tnSGJ6f1pZhMlUHzivX0ZU94dhReljSfg8HyTTsZKr8NYgG6hJqLXSFLu4U6c/Iduca+rQ==");

  sendAndWait(Command::controlLine);
  ASSERT_EQ(server_->receivedCount(), 1u);
  const sys::Value pair = server_->received()[0].pair();
  ASSERT_EQ(pair.size(), 2u);
  EXPECT_EQ(pair[0], (sys::Value{{"command", "controlLine"}, {"alias", 6190}}));
  EXPECT_TRUE(pair[1].is_object());
  EXPECT_TRUE(pair[1].empty());
}

TEST_F(PZDataServiceTest, TextWithLineBreaksStillGivesOneLineBody) {
  // Line breaks, a tab, a slash and non-ASCII text in a value must not put blanks or line breaks
  // into the Base64 body.
  const sys::Value secondDic = {{"content", "first line\nsecond line\r\n\tend / 中文"}};
  sendAndWait(Command::leaveMessage, secondDic);
  ASSERT_EQ(server_->receivedCount(), 1u);
  const auto received = server_->received()[0];
  // find_first_of looks for CR, LF or space anywhere in the body.
  EXPECT_EQ(received.body.find_first_of("\r\n "), std::string::npos);
  EXPECT_EQ(received.secondDic, secondDic);
}

TEST_F(PZDataServiceTest, LargeCommandArrivesWhole) {
  sys::Value contacts = sys::Value::array();
  // 500 contacts make a body of over 20000 characters, which must reach the server whole and
  // decode to the same dictionary.
  for (int i = 0; i < 500; ++i) {
    contacts.push_back({{"name", "联系人" + std::to_string(i)}, {"mobile", 13800000000LL + i}});
  }
  const sys::Value secondDic = {{"userId", 7}, {"contacts", contacts}};
  EXPECT_TRUE(sendAndWait(Command::uploadContacts, secondDic)->succeeded);
  ASSERT_EQ(server_->receivedCount(), 1u);
  EXPECT_GT(server_->received()[0].body.size(), 20000u);
  EXPECT_EQ(server_->received()[0].secondDic, secondDic);
}

TEST_F(PZDataServiceTest, MethodAndUrlAreTheCallersAndRequestHeaderIsIgnored) {
  auto out = std::make_shared<Outcome>();
  auto [ok, fail] = blocks(out);
  // The URL, the POST method and the pair come from the caller; the server sees alias 6030, which
  // comes from the userInfo header.
  PZDataService::requestWithURL(server_->commandURL(), CommandTable::firstDic(Command::userInfo),
                                {{"token", "t"}}, "POST", ok, fail, {{"X-Extra", "1"}});
  ASSERT_TRUE(support::runLoopUntil([&] { return out->calls > 0; }));
  EXPECT_TRUE(out->succeeded);
  ASSERT_EQ(server_->receivedCount(), 1u);
  EXPECT_EQ(server_->received()[0].alias, 6030);
}

// --- answers ---------------------------------------------------------------

TEST_F(PZDataServiceTest, DecodedAnswerReachesBlock1OnceOnTheMainThread) {
  // Non-ASCII text and an escaped quote check that both survive enciphering and decoding.
  const sys::Value answer = answerWith({{"token", "abc"}, {"userId", 42}, {"name", "中文 \"q\""}});
  // The server answers requests carrying alias 6001, login's, with this enciphered record.
  server_->script(6001, ScriptedAnswer::enciphered(answer));
  auto out = sendAndWait(Command::login, {{"mobileNbr", "13800138000"}});
  // Waits until no exchange is open, so a second, late callback would have shown by now.
  settle();
  EXPECT_EQ(out->calls, 1);
  EXPECT_TRUE(out->succeeded);
  EXPECT_EQ(out->answer, answer);
  // The callback runs on the test's own thread, the one turning the main loop.
  EXPECT_EQ(out->thread, std::this_thread::get_id());
}

TEST_F(PZDataServiceTest, CallbacksWaitForTheMainLoop) {
  // untilReleased holds the answer at the server until releaseHeld is called.
  server_->script(6190, ScriptedAnswer::enciphered(answerWith({})).untilReleased());
  auto out = send(Command::controlLine);
  // None inside send().
  EXPECT_EQ(out->calls, 0);
  // The loop carries the request to the server, which holds the answer.
  ASSERT_TRUE(support::runLoopUntil([&] { return server_->receivedCount() == 1; }));
  EXPECT_EQ(out->calls, 0);
  // The whole answer reaches the client while the loop stands still: no
  // callback runs until the loop does.
  server_->releaseHeld();
  // Waits for the server to finish writing without turning the main loop; even so, no callback has
  // run yet.
  ASSERT_TRUE(server_->waitUntilWritten(1, 5));
  EXPECT_EQ(out->calls, 0);
  ASSERT_TRUE(support::runLoopUntil([&] { return out->calls > 0; }));
  EXPECT_EQ(out->calls, 1);
  EXPECT_TRUE(out->succeeded);
  EXPECT_EQ(out->thread, std::this_thread::get_id());
}

TEST_F(PZDataServiceTest, UnreadableAnswersGiveAnAbsentAnswer) {
  // Enciphered properly but under a different 16-byte key, so deciphering under the test key must
  // not yield an answer.
  std::string wrongKey = crypto::base64Encode(
      *crypto::aes128CbcEncrypt(R"([{"returnCode":0}])", "otherkey12345678", kCommandIV));
  // Each body is one the client can't turn into an array or an object; each must still reach
  // block1, with no answer, and never block2.
  const std::pair<const char*, ScriptedAnswer> cases[] = {
      {"empty body", ScriptedAnswer::empty()},
      {"not Base64 of a ciphertext", ScriptedAnswer::raw("hello world")},
      {"another key", ScriptedAnswer::raw(wrongKey)},
      {"not UTF-8", ScriptedAnswer::raw("\xff\xfe\x80")},
      {"a top-level number", ScriptedAnswer::raw(server_->encodeAnswer(42))},
      {"a top-level text", ScriptedAnswer::raw(server_->encodeAnswer("ok"))},
      {"truncated", ScriptedAnswer::raw(server_->encodeAnswer(answerWith({})).substr(0, 20))},
  };
  for (const auto& [name, answer] : cases) {
    SCOPED_TRACE(name);
    server_->script(6190, answer);
    auto out = sendAndWait(Command::controlLine);
    EXPECT_TRUE(out->succeeded);
    EXPECT_FALSE(out->answer);
  }
  // An object at the top is accepted as it is.
  server_->script(6190, ScriptedAnswer::enciphered({{"returnCode", 0}}));
  EXPECT_EQ(sendAndWait(Command::controlLine)->answer, (sys::Value{{"returnCode", 0}}));
}

// Answers decoded one after another, long and short, good and bad: each is
// read from its own bytes alone, whatever the answer before it left behind.
TEST_F(PZDataServiceTest, AnswersInTurnAreEachReadFromTheirOwnBytes) {
  // Enciphers text as the server does, with the test IV and the given key.
  auto body = [](const std::string& plain, const char* key = kCommandKey) {
    return crypto::base64Encode(*crypto::aes128CbcEncrypt(plain, key, kCommandIV));
  };
  std::string rows = R"([{"returnCode":0})";
  for (int i = 0; i < 3000; ++i) rows += R"(,{"row":)" + std::to_string(i) + R"(,"text":"第一行"})";
  rows += "]";
  const std::string longAnswer = body(rows);
  ASSERT_GT(longAnswer.size(), 100000u);  // larger than any buffer kept between answers
  // Bad entries sit between good ones and the long answer is decoded twice, so bytes left over
  // from one decode would show in the next. Good Base64 followed by two stray bytes gives nothing,
  // while a top-level object or an array holding a number is accepted.
  const std::pair<std::string, std::optional<std::string>> answers[] = {
      {body(R"([{"returnCode":0,"a":"first"}])"), R"([{"returnCode":0,"a":"first"}])"},
      {longAnswer, rows},
      {body(R"([{"returnCode":1}])"), R"([{"returnCode":1}])"},
      {longAnswer.substr(0, 4000), std::nullopt},  // cut short
      {body(R"([{"returnCode":0}])", "otherkey12345678"), std::nullopt},
      {body(R"({"b":2})"), R"({"b":2})"},
      {"", std::nullopt},
      {body(R"([])") + "\xc3\xa9", std::nullopt},
      {longAnswer, rows},
      {body(R"([1])"), R"([1])"},
  };
  for (const auto& [text, plain] : answers) {
    SCOPED_TRACE(text.substr(0, 40));
    // Called directly, without the network, so each result depends only on its argument.
    const auto answer = PZDataService::decodeAnswer(text);
    if (!plain) {
      EXPECT_FALSE(answer);
      continue;
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, sys::Value::parse(*plain));
  }
}

TEST_F(PZDataServiceTest, AnswerWithBlanksAndLineBreaksInItsBase64IsRead) {
  // Blanks and line breaks put into the Base64, and a trailing newline, are skipped when the body
  // is read.
  std::string body = server_->encodeAnswer(answerWith({{"a", 1}}));
  body.insert(8, "\r\n");
  body.insert(20, " ");
  server_->script(6190, ScriptedAnswer::raw(body + "\n"));
  EXPECT_EQ(sendAndWait(Command::controlLine)->answer, answerWith({{"a", 1}}));
}

TEST_F(PZDataServiceTest, ErrorStatusWithAnEncipheredBodyIsStillAnAnswer) {
  // A 404 with a readable body still reaches block1 with the decoded answer.
  server_->script(6022, ScriptedAnswer::enciphered(sys::Value::array({{{"returnCode", 9}}}), 404));
  auto out = sendAndWait(Command::userImageReset);
  EXPECT_EQ(out->answer, sys::Value::array({{{"returnCode", 9}}}));
  settle();
  EXPECT_EQ(server_->receivedCount(), 1u);  // 404: no report
}

TEST_F(PZDataServiceTest, ConcurrentCommandsEachGetTheirOwnAnswer) {
  // Eight commands go out together; answers are delayed by 0.05 times alias modulo 3, so they
  // finish out of order, and each echoes its alias to show it reached its own sender.
  const Command commands[] = {Command::login,       Command::userInfo,     Command::controlLine,
                              Command::fundFlow,    Command::bankCardList, Command::momentsList,
                              Command::accountFund, Command::leaveMessage};
  for (Command c : commands) {
    const int alias = CommandTable::alias(c);
    server_->setAnswer(
        alias,
        ScriptedAnswer::enciphered(answerWith({{"alias", alias}})).after(0.05 * (alias % 3)));
  }
  std::vector<std::pair<Command, std::shared_ptr<Outcome>>> sent;
  for (Command c : commands) sent.emplace_back(c, send(c));
  ASSERT_TRUE(support::runLoopUntil([&] {
    return std::all_of(sent.begin(), sent.end(), [](const auto& s) { return s.second->calls > 0; });
  }));
  for (const auto& [command, out] : sent) {
    EXPECT_EQ(out->answer, answerWith({{"alias", CommandTable::alias(command)}}));
  }
}

// --- failures ----------------------------------------------------------------

TEST_F(PZDataServiceTest, ConnectionRefusedCallsOnlyBlock2EvenAfterEarlierSuccess) {
  // A success first, so the failure below follows a working exchange.
  EXPECT_TRUE(sendAndWait(Command::controlLine)->succeeded);
  const std::string url = server_->commandURL();
  server_.reset();  // the port is closed now
  // The closed server's URL is kept so the next command goes to a port with no listener.
  useSettings([&](sys::Settings& s) { s.commandURL = url; });

  auto out = sendAndWait(Command::login);
  settle();
  EXPECT_EQ(out->calls, 1);
  EXPECT_FALSE(out->succeeded);
  ASSERT_TRUE(out->error);
  EXPECT_EQ(out->error->code, net::Error::Code::cannotConnect);
  // A connection failure is not a server error, so no report appears in the log.
  EXPECT_EQ(logCount("\"alias\" : 10000"), 0u);
}

TEST_F(PZDataServiceTest, NoAnswerWithinTheTimeOutCallsBlock2) {
  // A 0.5 time-out against a server that never answers ends in block2 with timedOut.
  useSettings([](sys::Settings& s) { s.requestTimeout = 0.5; });
  server_->script(6190, ScriptedAnswer::noAnswer());
  auto out = sendAndWait(Command::controlLine);
  EXPECT_FALSE(out->succeeded);
  ASSERT_TRUE(out->error);
  EXPECT_EQ(out->error->code, net::Error::Code::timedOut);
  // Lets the held exchange go before the server is destroyed.
  server_->releaseHeld();
}

TEST_F(PZDataServiceTest, RequestThatCannotBeWrittenIsNotSent) {
  // NaN can't be written as JSON and the case name marks the text as not UTF-8, so the pair can't
  // be serialised; block2 gets cannotWriteRequest from the loop, not inside send.
  const std::pair<const char*, sys::Value> cases[] = {
      {"not a finite number", {{"amount", std::nan("")}}},
      {"text that is not UTF-8", {{"nickName", "\xff\xfe"}}},
  };
  for (const auto& [name, secondDic] : cases) {
    SCOPED_TRACE(name);
    auto out = send(Command::userInfoReset, secondDic);
    EXPECT_EQ(out->calls, 0);  // never synchronously
    ASSERT_TRUE(support::runLoopUntil([&] { return out->calls > 0; }));
    ASSERT_TRUE(out->error);
    EXPECT_EQ(out->error->code, net::Error::Code::cannotWriteRequest);
  }
  // A key of the wrong length can't encipher anything.
  useSettings([](sys::Settings& s) { s.commandKey = "short"; });
  auto out = sendAndWait(Command::controlLine);
  ASSERT_TRUE(out->error);
  EXPECT_EQ(out->error->code, net::Error::Code::cannotWriteRequest);
  settle();
  // None of the three cases reached the server.
  EXPECT_EQ(server_->receivedCount(), 0u);
}

// --- the server-error report -----------------------------------------------

TEST_F(PZDataServiceTest, ServerErrorIsAnsweredFirstThenReportedOnce) {
  const sys::Value answer = sys::Value::array({{{"returnCode", 0}}});
  // A 502 with a readable body: block1 gets the answer, then one report goes out as a second
  // request.
  server_->script(6001, ScriptedAnswer::enciphered(answer, 502));
  std::size_t receivedWhenAnswered = 0;
  auto out = std::make_shared<Outcome>();
  PZDataService::send(
      Command::login, {{"mobileNbr", "13800138000"}},
      [&, out](const std::optional<sys::Value>& a) {
        ++out->calls;
        out->answer = a;
        // The count when block1 ran; 1 means the report had not been sent yet.
        receivedWhenAnswered = server_->receivedCount();
      },
      [out](const net::Error&) { ++out->calls; });
  ASSERT_TRUE(support::runLoopUntil([&] { return server_->receivedCount() == 2; }));
  // Also waits for the logged answer to the report, so its exchange is over before the checks.
  ASSERT_TRUE(support::runLoopUntil([&] { return logCount("10000返回=") == 1; }));
  EXPECT_EQ(out->answer, answer);
  EXPECT_EQ(receivedWhenAnswered, 1u);  // block1 ran before the report went out

  const auto report = server_->received()[1];
  EXPECT_EQ(report.origin, std::optional<std::string>(kMarker));
  // The report has the isLoanAmountAvailable header with alias 10000. Its second dictionary holds
  // the userId (0 here), the failing command's alias as text, and machineType 50.
  EXPECT_EQ(report.pair(),
            sys::Value::array({{{"command", "isLoanAmountAvailable"}, {"alias", 10000}},
                               {{"userId", 0}, {"commandCode", "6001"}, {"machineType", 50}}}));
  settle();
  // Still two after settling: the report's own answer starts nothing further.
  EXPECT_EQ(server_->receivedCount(), 2u);
}

TEST_F(PZDataServiceTest, OnlyStatusesFrom500To509AreReported) {
  // Both ends of the range, 500 and 509, are reported; 499, 510, 550, 200 and 404 are not.
  const std::pair<int, bool> cases[] = {{500, true},  {503, true},  {509, true},  {200, false},
                                        {404, false}, {499, false}, {510, false}, {550, false}};
  for (const auto& [status, reported] : cases) {
    SCOPED_TRACE(status);
    // Clears the server's record and the log between cases, so each count starts at zero.
    server_->reset();
    sys::Log::clear();
    server_->script(6190, ScriptedAnswer::empty(status));
    auto out = sendAndWait(Command::controlLine);
    // An empty body under any of these statuses still reaches block1, with no answer.
    EXPECT_TRUE(out->succeeded);
    EXPECT_FALSE(out->answer);
    // The report is logged as it is sent, in the same turn as the answer.
    EXPECT_EQ(logCount("\"alias\" : 10000"), reported ? 1u : 0u);
    if (reported) {
      ASSERT_TRUE(support::runLoopUntil([&] { return server_->countOf(10000) == 1; }));
      // After the reset the command is entry 0 and the report entry 1; commandCode is
      // controlLine's alias as text.
      EXPECT_EQ(server_->received()[1].secondDic["commandCode"], "6190");
    }
  }
}

TEST_F(PZDataServiceTest, ReportMeetingAServerErrorIsNotReported) {
  server_->script(6301, ScriptedAnswer::empty(502));
  // The report itself meets a 500 and is not reported in turn, so the server sees two requests and
  // the log one report.
  server_->setAnswer(10000,
                     ScriptedAnswer::enciphered(sys::Value::array({{{"returnCode", 0}}}), 500));
  sendAndWait(Command::bankCardBound);
  ASSERT_TRUE(support::runLoopUntil([&] { return logCount("10000返回=") == 1; }));
  settle();
  EXPECT_EQ(server_->receivedCount(), 2u);
  EXPECT_EQ(server_->countOf(10000), 1u);
  EXPECT_EQ(logCount("\"alias\" : 10000"), 1u);
}

TEST_F(PZDataServiceTest, ReportCarriesTheStoredUserIdAsItIs) {
  // The stored userId goes into the report as stored: a number stays a number and a text stays a
  // text.
  for (const sys::Value& userId : {sys::Value(1234), sys::Value("1234")}) {
    SCOPED_TRACE(userId.dump());
    server_->reset();
    sys::UserDefaults::standard().setObject("userId", userId);
    server_->script(6402, ScriptedAnswer::empty(500));
    sendAndWait(Command::momentsList);
    ASSERT_TRUE(support::runLoopUntil([&] { return server_->countOf(10000) == 1; }));
    const auto report = server_->received()[1].secondDic;
    EXPECT_EQ(report["userId"], userId);
    EXPECT_EQ(report["commandCode"], "6402");
  }
}

TEST_F(PZDataServiceTest, FailedReportIsOnlyLogged) {
  server_->script(6190, ScriptedAnswer::empty(503));
  server_->setAnswer(10000, ScriptedAnswer::noAnswer());
  bool answered = false;
  // The report goes out right after block1, under the time-out current then.
  PZDataService::send(
      Command::controlLine, sys::Value::object(),
      [&](const std::optional<sys::Value>&) {
        answered = true;
        // Lowered here, before the report leaves, so the report times out after 0.5; the command
        // itself ran under a time-out of 5.
        useSettings([](sys::Settings& s) { s.requestTimeout = 0.5; });
      },
      [&](const net::Error&) { answered = true; });
  ASSERT_TRUE(support::runLoopUntil([&] { return answered; }));
  // The report's failure shows only as one error= line; the caller's blocks are not called again.
  ASSERT_TRUE(support::runLoopUntil([&] { return logCount("error=") == 1; }));
  settle();
  EXPECT_EQ(server_->countOf(10000), 1u);
  server_->releaseHeld();
}

// --- the log -----------------------------------------------------------------

TEST_F(PZDataServiceTest, LogHoldsTheCommandWithSecretsMasked) {
  // The password and token values must not reach the log: password shows as ***, mobileNbr in
  // full, and login's enciphered body is masked too.
  sendAndWait(Command::login, {{"mobileNbr", "13800138000"},
                               {"password", "E1DB6F0379E148A24BE84916D1457BD0"},
                               {"token", "tok-secret-1"}});
  EXPECT_FALSE(sys::Log::contains("E1DB6F0379E148A24BE84916D1457BD0"));
  EXPECT_FALSE(sys::Log::contains("tok-secret-1"));
  EXPECT_TRUE(sys::Log::contains("\"mobileNbr\" : \"13800138000\""));
  EXPECT_TRUE(sys::Log::contains("\"password\" : \"***\""));
  EXPECT_TRUE(sys::Log::contains("encrypted data:: ***"));
  ASSERT_EQ(server_->receivedCount(), 1u);
  EXPECT_FALSE(sys::Log::contains(server_->received()[0].body));

  sys::Log::clear();
  sendAndWait(Command::controlLine);
  EXPECT_TRUE(sys::Log::contains("\"command\" : \"controlLine\""));
  // For controlLine, which carries no secrets, the enciphered body is logged as it was sent; it is
  // entry 1 after login's.
  EXPECT_TRUE(sys::Log::contains("encrypted data:: " + server_->received()[1].body));
}

// --- random answers ----------------------------------------------------------

TEST_F(PZDataServiceTest, RandomAnswerBodiesNeverCrash) {
  // A fixed seed makes the rounds the same on every run.
  std::mt19937 random(2016);
  auto randomBytes = [&](std::size_t n) {
    std::string bytes(n, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    return bytes;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string body;
    // round % 3 cycles through raw bytes, Base64 of random bytes and random text enciphered under
    // the right key, so each stage of decoding meets garbage.
    switch (round % 3) {
      case 0:  // any bytes
        body = randomBytes(random() % 200);
        break;
      case 1:  // Base64 of any bytes
        body = crypto::base64Encode(randomBytes(random() % 200));
        break;
      case 2:  // enciphered under the right key: reaches the JSON reader
        body = crypto::base64Encode(
            *crypto::aes128CbcEncrypt(randomBytes(random() % 200), kCommandKey, kCommandIV));
        break;
    }
    const auto answer = PZDataService::decodeAnswer(body);
    if (answer) {
      // Anything that decodes must be an array or an object; other JSON at the top is refused.
      EXPECT_TRUE(answer->is_array() || answer->is_object());
    }
  }
  // Some of them through the whole exchange, under any status: exactly one
  // callback each (a body where the status allows none may count as a
  // broken connection).
  for (int round = 0; round < 150; ++round) {
    // Over 150 rounds, 200 + round % 400 gives statuses from 200 to 349.
    server_->script(6190, ScriptedAnswer::raw(randomBytes(random() % 300), 200 + round % 400));
    auto out = sendAndWait(Command::controlLine);
    settle();
    ASSERT_EQ(out->calls, 1);
  }
}

// --- upload --------------------------------------------------------------------

const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

TEST_F(PZDataServiceTest, UploadSendsOneFilePartAndReadsItsJsonAnswer) {
  // The file name is the stored username, then the local time as 20161231235958, then .png.
  sys::UserDefaults::standard().setString("username", "13800138000");
  // 2016-12-31 23:59:58 in Shanghai: the name carries the client's local time.
  sys::CalendarClock::setNow(1483199998);
  auto out = std::make_shared<Outcome>();
  auto [ok, fail] = blocks(out);
  PZDataService::upLoadFileWithURL(server_->uploadURL(), kPng, ok, fail);
  ASSERT_TRUE(support::runLoopUntil([&] { return out->calls > 0; }));
  ASSERT_TRUE(out->succeeded);
  ASSERT_EQ(server_->uploadCount(), 1u);
  const auto upload = server_->uploads()[0];
  EXPECT_EQ(upload.fileParts, 1u);
  EXPECT_EQ(upload.plainFields, 0u);
  EXPECT_EQ(upload.fieldName, "fileName");
  EXPECT_EQ(upload.fileName, "1380013800020161231235958.png");
  EXPECT_EQ(upload.contentType, "image/png");
  EXPECT_EQ(upload.data, kPng);
  // Unlike commands, uploads carry no origin header, and nothing reaches the command URL.
  EXPECT_FALSE(upload.origin);
  EXPECT_EQ(out->answer, answerWith({{"fileName", upload.fileName}}));
  EXPECT_EQ(server_->receivedCount(), 0u);
}

TEST_F(PZDataServiceTest, UploadTakesBytesAsAVectorToo) {
  auto out = std::make_shared<Outcome>();
  auto [ok, fail] = blocks(out);
  PZDataService::upLoadFileWithURL(server_->uploadURL(),
                                   std::vector<std::uint8_t>(kPng.begin(), kPng.end()), ok, fail);
  ASSERT_TRUE(support::runLoopUntil([&] { return out->calls > 0; }));
  EXPECT_TRUE(out->succeeded);
  ASSERT_EQ(server_->uploadCount(), 1u);
  EXPECT_EQ(server_->uploads()[0].data, kPng);
}

TEST_F(PZDataServiceTest, UploadEncodesAPictureAsPng) {
  // A 4 by 3 picture; the upload sends its PNG encoding, which must decode back to 4 by 3 pixels.
  const ui::ImagePtr picture = ui::Image::filled({4, 3}, 200, 10, 10);
  auto out = std::make_shared<Outcome>();
  auto [ok, fail] = blocks(out);
  PZDataService::upLoadFileWithURL(server_->uploadURL(), picture, ok, fail);
  ASSERT_TRUE(support::runLoopUntil([&] { return out->calls > 0; }));
  EXPECT_TRUE(out->succeeded);
  ASSERT_EQ(server_->uploadCount(), 1u);
  const std::string data = server_->uploads()[0].data;
  EXPECT_EQ(data, picture->pngData());
  const ui::ImagePtr decoded = ui::Image::fromData(data);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixelWidth(), 4);
  EXPECT_EQ(decoded->pixelHeight(), 3);
}

TEST_F(PZDataServiceTest, UploadAcceptsOnlyHtmlWithASuccessStatus) {
  const std::string json = R"([{"returnCode":0},{"fileName":"x.png"}])";
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    std::optional<net::Error::Code> error;
    bool hasValue;
  };
  // Only text/html, in any case and with parameters allowed, under a 200 or 201 status succeeds.
  // JSON under another type fails, and HTML that is not JSON succeeds with no value.
  const Case cases[] = {
      {"application/json fails even with 200 and JSON",
       ScriptedAnswer::raw(json, 200, "application/json"),
       net::Error::Code::unacceptableContentType, false},
      {"text/plain fails", ScriptedAnswer::raw(json, 200, "text/plain"),
       net::Error::Code::unacceptableContentType, false},
      {"500 fails", ScriptedAnswer::raw(json, 500, "text/html"), net::Error::Code::badStatus,
       false},
      {"302 fails", ScriptedAnswer::raw(json, 302, "text/html"), net::Error::Code::badStatus,
       false},
      {"text/html with a charset succeeds",
       ScriptedAnswer::raw(json, 200, "Text/HTML; charset=utf-8"), std::nullopt, true},
      {"201 succeeds", ScriptedAnswer::raw(json, 201, "text/html"), std::nullopt, true},
      {"a body that is not JSON gives no value",
       ScriptedAnswer::raw("<html>ok</html>", 200, "text/html"), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->setUploadAnswer(c.answer);
    auto out = std::make_shared<Outcome>();
    auto [ok, fail] = blocks(out);
    PZDataService::upLoadFileWithURL(server_->uploadURL(), kPng, ok, fail);
    ASSERT_TRUE(support::runLoopUntil([&] { return out->calls > 0; }));
    EXPECT_EQ(out->calls, 1);
    if (c.error) {
      ASSERT_TRUE(out->error);
      EXPECT_EQ(out->error->code, *c.error);
    } else {
      EXPECT_TRUE(out->succeeded);
      EXPECT_EQ(out->answer.has_value(), c.hasValue);
    }
  }
}

TEST_F(PZDataServiceTest, UploadWithoutConnectionCallsBlock2) {
  const std::string url = server_->uploadURL();
  // With the server closed, the upload URL has no listener, so block2 gets cannotConnect.
  server_.reset();
  auto out = std::make_shared<Outcome>();
  auto [ok, fail] = blocks(out);
  PZDataService::upLoadFileWithURL(url, kPng, ok, fail);
  ASSERT_TRUE(support::runLoopUntil([&] { return out->calls > 0; }));
  ASSERT_TRUE(out->error);
  EXPECT_EQ(out->error->code, net::Error::Code::cannotConnect);
}

}  // namespace
