#pragma once
// What the sandbox's command suites share: a sandbox of its own for each test
// (the commands change the data, so every test starts from the seed), the
// commands sent as the client sends them, and sessions of the seed members.
#include <gtest/gtest.h>

#include <string>

#include "SandboxProcess.h"

namespace sandboxtest {

class CommandsTest : public ::testing::Test {
 protected:
  // A member's login: what a later command needs of it. An empty token when
  // the login was refused.
  struct Session {
    std::string token;
    long long userId = 0;

    // The token and the member's id with `more` added: the second dictionary
    // of a command sent in this session (a key of `more` wins).
    sys::Value with(const sys::Value& more = sys::Value::object()) const {
      sys::Value dic = {{"token", token}, {"userId", userId}};
      for (const auto& [key, value] : more.items()) dic[key] = value;
      return dic;
    }
  };

  void SetUp() override { ASSERT_TRUE(sandbox.start()) << "build haldren-sandbox first"; }

  // `from`: the loopback address the command comes from (SandboxProcess);
  // empty for 127.0.0.1.
  Exchange run(const std::string& name, int alias, const sys::Value& parameters,
               const std::string& from = {}) {
    return sandbox.command(name, alias, parameters, from);
  }
  int code(const std::string& name, int alias, const sys::Value& parameters,
           const std::string& from = {}) {
    return codeOf(run(name, alias, parameters, from));
  }
  // Asks for a code and returns it as the number's phone got it (empty when
  // refused).
  std::string smsCode(const std::string& mobile, int type, const std::string& from = {}) {
    if (code("phoneVerifyCode", 6008, {{"mobileNbr", mobile}, {"type", type}}, from) != 0) {
      return {};
    }
    return sandbox.textedCode(mobile);
  }
  // A fresh session of a seed member; every caller expects the login to pass.
  Session session(const std::string& mobile, const std::string& password,
                  const std::string& from = {}) {
    auto login = sandbox.login(mobile, password, from);
    EXPECT_TRUE(login) << mobile;
    if (!login) return {};
    return {login->first, login->second};
  }

  SandboxProcess sandbox;
};

}  // namespace sandboxtest
