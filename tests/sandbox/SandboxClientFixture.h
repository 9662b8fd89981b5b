#pragma once
// The whole client against a real haldren-sandbox process: the client's
// settings point at the sandbox, and member 13800000001 is logged in there
// with his session stored as a login stores it.
#include <gtest/gtest.h>

#include "SandboxProcess.h"
#include "platform/crypto/Md5.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ClientFixture.h"

namespace sandboxtest {

class SandboxClientFixture : public support::ClientFixture {
 protected:
  void SetUp() override {
    support::ClientFixture::SetUp();
    const auto clientConfig = sandbox.folder() / "client.json";
    ASSERT_TRUE(sandbox.start({"--client-config", clientConfig.string()}));
    applySettings(sys::Settings::load(clientConfig));
    std::string digest = crypto::md5Hex("abc123");
    for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto login = sandbox.command("login", 6001,
                                 {{"mobileNbr", "13800000001"},
                                  {"password", digest},
                                  {"loginIp", "0.0.0.0"},
                                  {"loginMac", "02:00:00:00:00:00"},
                                  {"loginType", 51},
                                  {"machineType", "iPhone"}});
    ASSERT_TRUE(login.answer);
    logIn((*login.answer)[1]["token"], 10001, "13800000001");
    // The real-name state, as a login stores it.
    sys::UserDefaults::standard().setObject("isCheck", (*login.answer)[1]["isCheck"]);
  }

  SandboxProcess sandbox;
};

}  // namespace sandboxtest
