// The IM server's reading of a call's parameters, in process: each is
// checked for its type, and a JSON null is a value of the wrong type, never
// taken for a parameter left out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SandboxProcess.h"
#include "SandboxServer.h"
#include "platform/foundation/JsonText.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImWire.h"
#include "store/SandboxStore.h"

namespace {

using sandboxtest::SandboxProcess;

// One IM server on a fresh store, and two names of no member logged in.
class ImParametersTest : public ::testing::Test {
 protected:
  struct Login {
    std::string token;
    std::int64_t serial = 0;
  };

  void SetUp() override {
    owner_ = join("nullowner");
    join("nullguest");
  }

  sandbox::ImServerRoutes& im() { return server_.imServer(); }

  // The answer's body, written out when it is written late.
  static sys::Value bodyOf(const sandbox::ImServerRoutes::Reply& reply) {
    if (reply.writeLater) return sys::JsonText::read(reply.writeLater()).value_or(sys::Value());
    if (!reply.text.empty()) return sys::JsonText::read(reply.text).value_or(sys::Value());
    return reply.body;
  }
  // The code of a refusal, 0 when the call went through.
  static std::int64_t codeOf(const sandbox::ImServerRoutes::Reply& reply) {
    const sys::Value body = bodyOf(reply);
    if (!body.is_object() || !body.contains("error")) return 0;
    return body["error"].value("code", std::int64_t{-1});
  }
  sandbox::ImServerRoutes::Reply call(const std::string& name, const sys::Value& parameters,
                                      const std::string& token) {
    return im().call(name, token, parameters.dump());
  }
  Login join(const std::string& name) {
    const sys::Value account = {{"userName", name}, {"password", name + "-pw"}};
    EXPECT_EQ(codeOf(call("register", account, "")), 0) << name;
    const sys::Value body = bodyOf(call("login", account, ""));
    return {body.value("token", std::string()), body.value("serial", std::int64_t{0})};
  }
  // A text message from the owner to the guest, of a fresh id.
  sys::Value message() {
    services::ChatMessage text = *services::ChatMessage::textMessage("hello");
    text.messageId = "m" + std::to_string(owner_.serial) + "." + std::to_string(++sent_);
    text.conversationKind = 1;
    text.targetId = "nullguest";
    return services::ImWire::message(text);
  }

  SandboxProcess folder_;  // a settings file and a scratch folder
  sandbox::SandboxStore store_{folder_.folder() / "store.db",
                               sandboxtest::sourceDir() / "sandbox" / "seed.json", true};
  sandbox::SandboxServer server_{store_, sandbox::ServerOptions{folder_.settings(), {}, {}}};
  Login owner_;
  int sent_ = 0;
};

TEST_F(ImParametersTest, ANullParameterIsRefusedAsAWrongTypeWhereLeavingItOutIsNot) {
  const sys::Value made = bodyOf(call("createGroup", {{"members", {"nullguest"}}}, owner_.token));
  const std::string groupId = made["group"].value("groupId", std::string());
  ASSERT_FALSE(groupId.empty()) << made.dump();

  auto withText = [&](const char* key, sys::Value value) {
    sys::Value with = message();
    with[key] = std::move(value);
    return with;
  };
  struct Case {
    const char* what;
    const char* call;
    sys::Value parameters;
    std::int64_t code;
  };
  const std::vector<Case> cases = {
      {"a group's name left out", "createGroup", {{"description", "d"}}, 0},
      {"a group's name null", "createGroup", {{"name", nullptr}}, 898003},
      {"a group's name a number", "createGroup", {{"name", 5}}, 898003},
      {"a group's description null", "createGroup", {{"description", nullptr}}, 898003},
      {"a new group's members null", "createGroup", {{"name", "n"}, {"members", nullptr}}, 898003},
      {"a new name null", "updateGroup", {{"groupId", groupId}, {"name", nullptr}}, 898003},
      {"a new description null",
       "updateGroup",
       {{"groupId", groupId}, {"description", nullptr}},
       898003},
      {"a new name given", "updateGroup", {{"groupId", groupId}, {"name", "renamed"}}, 0},
      {"a message's custom data null", "send", {{"message", withText("custom", nullptr)}}, 898003},
      {"a message's event text null",
       "send",
       {{"message", withText("eventDescription", nullptr)}},
       898003},
      {"a message's sender null", "send", {{"message", withText("sender", nullptr)}}, 898003},
      {"a message as it is written", "send", {{"message", message()}}, 0},
      {"a nickname null", "profile", {{"change", {{"field", 0}, {"text", nullptr}}}}, 898003},
      {"a nickname given", "profile", {{"change", {{"field", 0}, {"text", "Nully"}}}}, 0},
      {"the last event taken null", "logout", {{"ack", nullptr}}, 898003},
      // A login and a registration read what may open a name as they read
      // the name and the password, a member's name or not.
      {"a login's password null",
       "login",
       {{"userName", "nullowner"}, {"password", nullptr}},
       898003},
      {"a member's login with the run's secret null",
       "login",
       {{"userName", "HDQ10001"}, {"password", "pw"}, {"backstageSecret", nullptr}},
       898003},
      {"a member's login with his platform session null",
       "login",
       {{"userName", "HDQ10001"}, {"password", "pw"}, {"platformToken", nullptr}},
       898003},
      {"a member's login with his platform session a number",
       "login",
       {{"userName", "HDQ10001"}, {"password", "pw"}, {"platformToken", 5}},
       898003},
      {"a member's login with neither",
       "login",
       {{"userName", "HDQ10001"}, {"password", "pw"}},
       801004},
      {"a free name's login with the run's secret null",
       "login",
       {{"userName", "nullowner"}, {"password", "nullowner-pw"}, {"backstageSecret", nullptr}},
       898003},
      {"a member's registration with the run's secret null",
       "register",
       {{"userName", "HDQ10004"}, {"password", "pw"}, {"backstageSecret", nullptr}},
       898003},
      {"a free name's registration with a platform session null",
       "register",
       {{"userName", "nullnewcomer"}, {"password", "pw"}, {"platformToken", nullptr}},
       898003},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codeOf(call(c.call, c.parameters, owner_.token)), c.code) << c.what;
  }
  // The session lived through every refusal: the logout with a null was
  // refused, not taken.
  EXPECT_EQ(codeOf(call("user", {{"userName", "nullowner"}}, owner_.token)), 0);
  const sys::Value user = bodyOf(call("user", {{"userName", "nullowner"}}, owner_.token));
  EXPECT_EQ(user["user"].value("nickname", std::string()), "Nully");
  const sys::Value group = bodyOf(call("group", {{"groupId", groupId}}, owner_.token));
  EXPECT_EQ(group["group"].value("name", std::string()), "renamed");
  // The refused registration made no name.
  EXPECT_EQ(codeOf(call("user", {{"userName", "nullnewcomer"}}, owner_.token)), 801003);
}

}  // namespace
