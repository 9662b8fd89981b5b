// The phones' inbox of the sandbox: each SMS code it sends lands in the inbox
// of its number, which only the run that started the sandbox (it holds the
// secret) reads, one number at a time; the log never holds a code.
#include <httplib.h>

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "SandboxProcess.h"

namespace {

using sandboxtest::codeOf;
using sandboxtest::Exchange;
using sandboxtest::SandboxProcess;

constexpr const char* kInboxTestSecret = "phone-inbox-test-secret-5d1e";

class PhoneInboxTest : public ::testing::Test {
 protected:
  // A sandbox started with `secret` in its environment (none: unset).
  void startSandbox(const std::optional<std::string>& secret) {
    sandbox.setPhoneSecret(secret);
    ASSERT_TRUE(sandbox.start()) << "build haldren-sandbox first";
  }

  // GET /phone/sms for `number`, with `secret` in the header unless absent.
  httplib::Result askInbox(const std::string& number, const std::optional<std::string>& secret) {
    httplib::Client client("127.0.0.1", sandbox.port());
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    httplib::Headers headers;
    if (secret) headers.emplace("X-Haldren-Phone", *secret);
    return client.Get(("/phone/sms?number=" + number).c_str(), headers);
  }

  // The inbox of `number` as the run reads it; null when it was not answered.
  sys::Value inboxOf(const std::string& number) {
    auto result = askInbox(number, kInboxTestSecret);
    EXPECT_TRUE(result && result->status == 200) << (result ? result->status : 0);
    if (!result || result->status != 200) return nullptr;
    return sys::Value::parse(result->body);
  }

  // Asks for a code for `number`; the code, as its phone got it.
  std::string sendCode(const std::string& number, int type) {
    Exchange exchange =
        sandbox.command("phoneVerifyCode", 6008, {{"mobileNbr", number}, {"type", type}});
    EXPECT_EQ(codeOf(exchange), 0) << exchange.body;
    return codeOf(exchange) == 0 ? sandbox.textedCode(number) : "";
  }

  SandboxProcess sandbox;
};

TEST_F(PhoneInboxTest, OnlyTheRunWithTheSecretReadsAndOnlyAWholeNumber) {
  struct Case {
    const char* what;
    std::optional<std::string> sandboxSecret;
    std::optional<std::string> given;
    const char* number;
    int status;
  };
  const std::vector<Case> cases = {
      {"a sandbox started without a secret has no inbox", std::nullopt, kInboxTestSecret,
       "13800000001", 404},
      {"no secret given", kInboxTestSecret, std::nullopt, "13800000001", 403},
      {"a wrong secret", kInboxTestSecret, "phone-inbox-test-secret-5d1f", "13800000001", 403},
      {"a secret's beginning", kInboxTestSecret, "phone-inbox-test", "13800000001", 403},
      {"ten digits", kInboxTestSecret, kInboxTestSecret, "1380000000", 400},
      {"not beginning with 1", kInboxTestSecret, kInboxTestSecret, "23800000001", 400},
      {"a pattern", kInboxTestSecret, kInboxTestSecret, "1380000000%25", 400},
      {"the right secret and a number", kInboxTestSecret, kInboxTestSecret, "13800000001", 200},
  };
  std::optional<std::string> running = "(none yet)";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sandboxSecret != running) {
      startSandbox(c.sandboxSecret);
      running = c.sandboxSecret;
      if (HasFatalFailure()) return;
    }
    auto result = askInbox(c.number, c.given);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << result->body;
    if (c.status != 200) {
      EXPECT_EQ(result->body.find("messages"), std::string::npos);
    }
  }
}

TEST_F(PhoneInboxTest, TheCodeIssuedIsInItsNumbersInboxAloneAndNotInTheLog) {
  startSandbox(kInboxTestSecret);
  ASSERT_FALSE(HasFatalFailure());
  const std::string registration = sendCode("13700000009", 1);
  const std::string payment = sendCode("13800000001", 40);
  sandbox.passCodeTime(60);
  const std::string again = sendCode("13800000001", 40);

  const sys::Value mine = inboxOf("13800000001");
  ASSERT_TRUE(mine.is_object()) << mine.dump();
  EXPECT_EQ(mine["number"], "13800000001");
  const auto& texts = mine["messages"];
  ASSERT_EQ(texts.size(), 2u) << mine.dump();
  // Oldest first: the newest is the code now valid.
  EXPECT_EQ(texts[0]["code"], payment);
  EXPECT_EQ(texts[1]["code"], again);
  EXPECT_EQ(texts[1]["type"], 40);
  EXPECT_NE(texts[1]["text"].get<std::string>().find(again), std::string::npos);
  EXPECT_FALSE(texts[1]["time"].get<std::string>().empty());

  const sys::Value other = inboxOf("13700000009");
  ASSERT_EQ(other["messages"].size(), 1u) << other.dump();
  EXPECT_EQ(other["messages"][0]["code"], registration);
  EXPECT_EQ(other.dump().find(again), std::string::npos);
  EXPECT_EQ(inboxOf("13900000002")["messages"].size(), 0u);

  // The log says a text went, never its code (a whole number of its own).
  const std::string log = sandbox.errors();
  EXPECT_NE(log.find("SMS to 13800000001 (type 40)"), std::string::npos) << log;
  for (const auto& code : {registration, payment, again}) {
    EXPECT_FALSE(std::regex_search(log, std::regex("(^|[^0-9])" + code + "([^0-9]|$)")))
        << code << " in\n"
        << log;
  }
}

TEST_F(PhoneInboxTest, AnInboxKeepsTheLatestTwentyTexts) {
  startSandbox(kInboxTestSecret);
  ASSERT_FALSE(HasFatalFailure());
  // Codes of the number's four roads in turn, a minute apart on the
  // sandbox's clock: within what a number and road may be sent.
  const int roads[] = {2, 4, 19, 40};
  std::vector<std::string> codes;
  for (int i = 0; i < 22; ++i) {
    if (i % 4 == 0) sandbox.passCodeTime(60);
    codes.push_back(sendCode("13800000001", roads[i % 4]));
  }
  const auto texts = inboxOf("13800000001")["messages"];
  ASSERT_EQ(texts.size(), 20u);
  EXPECT_EQ(texts.front()["code"], codes[2]);
  EXPECT_EQ(texts.back()["code"], codes.back());
}

}  // namespace
