#pragma once
// The whole client against a real haldren-sandbox process: the client's
// settings point at the sandbox, and member 13800000001 is logged in there
// with his session stored as a login stores it.
#include <gtest/gtest.h>

#include "SandboxProcess.h"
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
    auto login = sandbox.command("login", 6001, loginParameters("13800000001", upperMd5("abc123")));
    ASSERT_TRUE(login.answer);
    logIn((*login.answer)[1]["token"], 10001, "13800000001");
    // The real-name state, as a login stores it.
    sys::UserDefaults::standard().setObject("isCheck", (*login.answer)[1]["isCheck"]);
  }

  SandboxProcess sandbox;
};

}  // namespace sandboxtest
