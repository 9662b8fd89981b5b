// The IM server inside the sandbox, reached by clients over loopback as the
// app reaches it: two devices chat through one sandbox, what is sent to a
// member who is away waits at the server, groups tell every member, and the
// server acts only for the member a session logged in.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HeldPoll.h"
#include "SandboxProcess.h"
#include "account/IMAccount.h"
#include "chat/common/ImAvatars.h"
#include "platform/crypto/Md5.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/imwire/ImProfileChange.h"
#include "platform/imwire/ImWire.h"
#include "platform/services/Audio.h"
#include "platform/services/im/Im.h"
#include "platform/services/im/ImPeer.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/services/im/NetworkImServer.h"
#include "platform/ui/images/Image.h"
#include "support/foundation/Waits.h"
#include "support/services/ImEventRecorder.h"
#include "support/ui/Pictures.h"

namespace {

using services::ChatContentKind;
using services::ChatGroup;
using services::ChatMessage;
using services::ChatMessagePtr;
using services::ImError;
using services::LocalImClient;

using Heard = ui::testing::ImEventRecorder;

struct Device {
  std::shared_ptr<services::NetworkImServer> server;
  std::shared_ptr<LocalImClient> client;
  // What the device's screens hear: group changes from every conversation,
  // messages from the conversations listened to.
  std::shared_ptr<Heard> heard = std::make_shared<Heard>();
  void listen(const std::string& conversationId) { client->addDelegate(heard, conversationId); }
  // The newest message of a conversation in the device's history.
  ChatMessagePtr latest(const std::string& conversationId) const {
    auto conversation = client->conversation(conversationId);
    return conversation ? conversation->latestMessage : nullptr;
  }
};

class ImServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::ResetList::runAll();
    sys::RunLoop::main().useVirtualClock();
    sys::Log::setEcho(false);
    home = sys::AppHome::setTemporary();
    ASSERT_TRUE(sandbox.start({"--im-group-limit", "2"}));
  }
  void TearDown() override {
    devices.clear();
    sys::ResetList::runAll();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(sandbox.port()); }

  // Runs one call that answers with an error (or none) and waits for it.
  static std::optional<ImError> answer(
      const std::function<void(std::function<void(const std::optional<ImError>&)>)>& start) {
    bool done = false;
    std::optional<ImError> result;
    start([&](const std::optional<ImError>& error) {
      result = error;
      done = true;
    });
    EXPECT_TRUE(support::runLoopUntil([&] { return done; }));
    return result;
  }

  // A device of its own (its own history file) on the sandbox's IM server.
  Device& device(const std::string& file) {
    Device made;
    made.server = std::make_shared<services::NetworkImServer>(base());
    made.server->setPollWait(5);
    made.server->keepSessionsIn(&keychain);
    made.client = std::make_shared<LocalImClient>(std::shared_ptr<services::ImServer>(made.server),
                                                  home / "IM" / file);
    made.client->addDelegate(made.heard);
    devices.push_back(std::move(made));
    return devices.back();
  }

  // A fresh platform session (the command server's `login` token) of a seed
  // member by his IM name: a member's IM account opens only with it.
  std::string platformToken(const std::string& user) {
    static const std::map<std::string, std::pair<std::string, std::string>> seedMembers = {
        {"HDQ10001", {"13800000001", "abc123"}},
        {"HDQ10002", {"13900000002", "test2016"}},
        {"HDQ10003", {"15800000003", "haldren88"}},
        {"HDQ10004", {"18600000004", "qwe456"}}};
    auto found = seedMembers.find(user);
    if (found == seedMembers.end()) return {};
    auto session = sandbox.login(found->second.first, found->second.second);
    EXPECT_TRUE(session) << "the platform login of " << user;
    return session ? session->first : std::string();
  }

  // A connection of its own for another member (ImPeer), with his platform
  // session when he is a seed member.
  std::shared_ptr<services::ImServer> connectionOf(Device& from, const std::string& user) {
    auto connection = from.client->server().another();
    connection->setPlatformSession(platformToken(user));
    return connection;
  }

  // Registers `user` (password "<user>-pw") and logs him in on `on`, with
  // his platform session when he is a seed member.
  void signIn(Device& on, const std::string& user, bool registerFirst = true,
              std::string password = {}) {
    if (password.empty()) password = user + "-pw";
    on.client->setPlatformSession(platformToken(user));
    if (registerFirst) {
      EXPECT_FALSE(answer([&](auto done) {
        on.client->registerUser(user, password,
                                [done](const auto&, const auto& error) { done(error); });
      }));
    }
    ASSERT_FALSE(answer([&](auto done) {
      on.client->login(user, password, [done](const auto&, const auto& error) { done(error); });
    }));
    ASSERT_TRUE(support::runLoopUntil([&] { return on.server->polling(); }));
  }

  std::string open(Device& on, int kind, const std::string& target) {
    std::optional<std::string> id;
    on.client->getConversation(kind, target, [&](const auto& conversation, const auto& error) {
      EXPECT_FALSE(error) << (error ? error->description : "");
      id = conversation ? conversation->conversationId() : "";
    });
    EXPECT_TRUE(support::runLoopUntil([&] { return id.has_value(); }));
    return id.value_or("");
  }

  // Sends and waits for the send-finished event.
  std::optional<ImError> send(Device& from, const std::string& conversationId,
                              const ChatMessagePtr& message) {
    auto listener = std::make_shared<Heard>();
    from.client->addDelegate(listener, conversationId);
    from.client->sendMessage(conversationId, message);
    EXPECT_TRUE(support::runLoopUntil([&] { return !listener->sent.empty(); }));
    return listener->sent.empty() ? std::nullopt : listener->sent[0].second;
  }

  static std::string picture() { return ui::Image::filled({40, 30}, 200, 30, 30)->pngData(); }

  sandboxtest::SandboxProcess sandbox;
  std::filesystem::path home;
  sys::Keychain keychain{sandbox.folder() / "keychain.json"};
  std::vector<Device> devices;
};

TEST_F(ImServerTest, TwoClientsOnOneSandboxExchangeATextAPictureAndAVoice) {
  devices.reserve(2);
  Device& alice = device("alice.db");
  Device& bob = device("bob.db");
  signIn(alice, "HDQ10001");
  signIn(bob, "HDQ10002");

  bob.listen("HDQ10001_1");
  alice.listen("HDQ10002_1");
  const std::string toBob = open(alice, 1, "HDQ10002");
  ASSERT_EQ(toBob, "HDQ10002_1");
  auto text = ChatMessage::textMessage("你好，bob");
  ASSERT_FALSE(send(alice, toBob, text));
  EXPECT_EQ(text->status, services::kChatStatusDone);
  ASSERT_TRUE(support::runLoopUntil([&] { return bob.heard->received.size() == 1; }));
  const ChatMessage& got = *bob.heard->received[0];
  EXPECT_EQ(got.text, "你好，bob");
  EXPECT_EQ(got.messageId, text->messageId);
  EXPECT_TRUE(got.received);
  ASSERT_TRUE(got.sender);
  EXPECT_EQ(got.sender->userName, "HDQ10001");
  EXPECT_EQ(got.targetId, "HDQ10001") << "the receiver files it under the sender";

  const std::string toAlice = open(bob, 1, "HDQ10001");
  const std::string png = picture();
  ASSERT_FALSE(send(bob, toAlice, ChatMessage::imageMessage(png)));
  auto voice = ChatMessage::voiceMessage(services::silentWav(3), 3);
  ASSERT_FALSE(send(alice, toBob, voice));

  ASSERT_TRUE(support::runLoopUntil([&] { return alice.heard->received.size() == 1; }));
  const ChatMessage& image = *alice.heard->received[0];
  EXPECT_EQ(image.contentKind, ChatContentKind::Image);
  EXPECT_EQ(image.imageData, png);
  EXPECT_FALSE(image.thumbnailData.empty()) << "the server keeps a small copy for the row";
  ASSERT_TRUE(support::runLoopUntil([&] { return bob.heard->received.size() == 2; }));
  const ChatMessage& heardVoice = *bob.heard->received[1];
  EXPECT_EQ(heardVoice.contentKind, ChatContentKind::Voice);
  EXPECT_EQ(heardVoice.voiceDuration, 3);
  EXPECT_EQ(heardVoice.voiceData, voice->voiceData);

  // Each device keeps its own history: Bob's holds the text and the voice
  // received and the picture he sent, newest first.
  std::vector<ChatMessagePtr> history;
  bool paged = false;
  bob.client->fetchMessages("HDQ10001_1", 0, 20, [&](const auto& page, const auto&) {
    history = page;
    paged = true;
  });
  ASSERT_TRUE(support::runLoopUntil([&] { return paged; }));
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0]->contentKind, ChatContentKind::Voice);
  EXPECT_EQ(history[1]->contentKind, ChatContentKind::Image);
  EXPECT_FALSE(history[1]->received);
  EXPECT_EQ(history[2]->text, "你好，bob");
}

// Whether the device's event poll was out when its listener heard each text.
struct PollOutWhenHeard : services::ImListener {
  services::NetworkImServer* server = nullptr;
  std::vector<std::string> texts;
  std::vector<bool> pollOut;
  void onReceiveMessage(const ChatMessagePtr& message, const std::optional<ImError>&) override {
    if (!message) return;
    texts.push_back(message->text);
    pollOut.push_back(server->polling());
  }
};

// A text reaches the listener before the device spends its turn asking for
// the next events, and the next poll still goes out after it.
TEST_F(ImServerTest, TheListenerHearsATextBeforeTheNextPollGoesOut) {
  devices.reserve(2);
  Device& alice = device("alice.db");
  Device& bob = device("bob.db");
  signIn(alice, "HDQ10001");
  signIn(bob, "HDQ10002");
  auto listener = std::make_shared<PollOutWhenHeard>();
  listener->server = bob.server.get();
  bob.client->addDelegate(listener, "HDQ10001_1");
  const std::string toBob = open(alice, 1, "HDQ10002");

  for (const std::string text : {"first", "second"}) {
    const std::size_t before = listener->texts.size();
    ASSERT_FALSE(send(alice, toBob, ChatMessage::textMessage(text)));
    ASSERT_TRUE(support::runLoopUntil([&] { return listener->texts.size() > before; })) << text;
    EXPECT_EQ(listener->texts.back(), text);
    EXPECT_FALSE(listener->pollOut.back()) << text;
    ASSERT_TRUE(support::runLoopUntil([&] { return bob.server->polling(); })) << text;
  }
}

TEST_F(ImServerTest, AMessageForAMemberWhoIsAwayWaitsAtTheServerUntilHisNextLogin) {
  devices.reserve(3);
  Device& alice = device("alice.db");
  Device& bob = device("bob.db");
  signIn(alice, "HDQ10001");
  signIn(bob, "HDQ10002");
  ASSERT_FALSE(answer([&](auto done) { bob.client->logout(done); }));
  EXPECT_FALSE(bob.client->isLoggedIn());

  const std::string toBob = open(alice, 1, "HDQ10002");
  ASSERT_FALSE(send(alice, toBob, ChatMessage::textMessage("while you were away")));
  // The sandbox stops and starts again: what waits is in its store.
  devices.clear();
  sandbox.stop();
  ASSERT_TRUE(sandbox.start({"--im-group-limit", "2"}));

  Device& again = device("bob.db");
  again.listen("HDQ10001_1");
  signIn(again, "HDQ10002", false);
  ASSERT_TRUE(support::runLoopUntil([&] { return again.heard->received.size() == 1; }));
  EXPECT_EQ(again.heard->received[0]->text, "while you were away");
  ASSERT_TRUE(again.heard->received[0]->sender);
  EXPECT_EQ(again.heard->received[0]->sender->userName, "HDQ10001");
}

TEST_F(ImServerTest, AGroupTellsEveryMemberAndRefusesPastTheLimitAndAfterLeaving) {
  devices.reserve(3);
  Device& alice = device("alice.db");
  Device& bob = device("bob.db");
  Device& carol = device("carol.db");
  signIn(alice, "HDQ10001");
  signIn(bob, "HDQ10002");
  signIn(carol, "HDQ10003");

  std::optional<ChatGroup> made;
  std::optional<ImError> refusal;
  bool answered = false;
  alice.client->createGroup("投资圈", "", {"HDQ10002", "HDQ10003"},
                            [&](const auto& group, const auto& error) {
                              made = group;
                              refusal = error;
                              answered = true;
                            });
  ASSERT_TRUE(support::runLoopUntil([&] { return answered; }));
  ASSERT_TRUE(made) << (refusal ? refusal->description : "");
  const std::string inGroup = made->groupId + "_2";
  for (Device* member : {&bob, &carol}) {
    ASSERT_TRUE(support::runLoopUntil([&] { return member->latest(inGroup) != nullptr; }));
    const ChatMessage& event = *member->latest(inGroup);
    EXPECT_EQ(event.contentKind, ChatContentKind::Event);
    EXPECT_EQ(event.eventType, services::kChatEventMemberAdded);
    EXPECT_EQ(event.targetId, made->groupId);
    EXPECT_GT(event.timestamp, 0) << "an event carries the time it happened";
    ASSERT_TRUE(support::runLoopUntil([&] { return !member->heard->groups.empty(); }));
    EXPECT_TRUE(member->heard->groups.back().isMember);
    member->listen(inGroup);
  }

  ASSERT_EQ(open(alice, 2, made->groupId), inGroup);
  alice.listen(inGroup);
  ASSERT_FALSE(send(alice, inGroup, ChatMessage::textMessage("大家好")));
  for (Device* member : {&bob, &carol}) {
    ASSERT_TRUE(support::runLoopUntil([&] { return member->heard->received.size() == 1; }));
    EXPECT_EQ(member->heard->received[0]->text, "大家好");
  }

  ASSERT_FALSE(answer([&](auto done) { carol.client->leaveGroup(made->groupId, done); }));
  for (Device* member : {&alice, &bob}) {
    ASSERT_TRUE(support::runLoopUntil([&] {
      return !member->heard->received.empty() &&
             member->heard->received.back()->eventType == services::kChatEventMemberLeft;
    }));
  }
  auto late = send(carol, inGroup, ChatMessage::textMessage("还在吗"));
  ASSERT_TRUE(late);
  EXPECT_EQ(late->code, 865004);

  // The sandbox lets a member own two groups here: the third is refused.
  auto create = [&](const std::string& name) {
    return answer([&](auto done) {
      alice.client->createGroup(name, "", {"HDQ10002"},
                                [done](const auto&, const auto& error) { done(error); });
    });
  };
  EXPECT_FALSE(create("第二"));
  auto refused = create("第三");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, 808003);
}

TEST_F(ImServerTest, ALoginIsTakenUpAtTheNextRunThroughItsKeptSessionUntilLogout) {
  devices.reserve(3);
  const auto sessionFile = home / "IM" / "session.json";
  Device& first = device("bob.db");
  first.client->keepSessionIn(sessionFile);
  signIn(first, "HDQ10002");

  // The next run: a new client on the same files takes the login up.
  devices.clear();
  Device& next = device("bob.db");
  next.listen("HDQ10004_1");
  next.client->keepSessionIn(sessionFile);
  ASSERT_TRUE(
      support::runLoopUntil([&] { return next.client->isLoggedIn() && next.server->polling(); }));
  auto peer = std::make_shared<services::ImPeer>(connectionOf(next, "HDQ10004"), "HDQ10004",
                                                 "10004-secret");
  ASSERT_FALSE(answer([&](auto done) { peer->sendText("HDQ10002", "还记得我吗", done); }));
  ASSERT_TRUE(support::runLoopUntil([&] { return next.heard->received.size() == 1; }));
  auto mine = ChatMessage::textMessage("记得");
  ASSERT_FALSE(send(next, "HDQ10004_1", mine));

  ASSERT_FALSE(answer([&](auto done) { next.client->logout(done); }));
  devices.clear();
  Device& after = device("bob.db");
  after.client->keepSessionIn(sessionFile);
  sys::RunLoop::main().drain();
  EXPECT_FALSE(after.client->isLoggedIn());
  EXPECT_FALSE(keychain.stringForKey("IM session HDQ10002")) << "a logout forgets the session";
}

// Calls made by hand, as a client that is not ours would make them.
class ImServerRawTest : public ImServerTest {
 protected:
  httplib::Result post(const std::string& call, const sys::Value& parameters,
                       const std::string& token = {}, int port = 0) {
    httplib::Client client("127.0.0.1", port ? port : sandbox.port());
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return client.Post("/im/" + call, headers, services::ImWire::text(parameters),
                       "application/json");
  }
  static sys::Value body(const httplib::Result& result) {
    return result ? sys::JsonText::read(result->body).value_or(sys::Value()) : sys::Value();
  }
  static int code(const httplib::Result& result) {
    const sys::Value answer = body(result);
    const sys::Value* error = sys::find(answer, "error");
    const sys::Value* value = error && error->is_object() ? sys::find(*error, "code") : nullptr;
    return value && value->is_number_integer() ? value->get<int>() : 0;
  }
  // A name that is no platform member's, registered and logged in by hand:
  // its session token.
  std::string guest(const std::string& name) {
    EXPECT_EQ(code(post("register", {{"userName", name}, {"password", name + "-pw"}})), 0) << name;
    auto login = post("login", {{"userName", name}, {"password", name + "-pw"}});
    return sys::stringAt(body(login), "token").value_or("");
  }
  // The IM password every client derives for member `id`: anyone holding the
  // client's settings knows it.
  static std::string publicPassword(const std::string& id) {
    return id + sys::Settings::current().imPasswordSuffix;
  }
  // A device polled by hand takes what waits for its session after `cursor`,
  // page after page, each page confirming the one before; the last poll
  // confirms all of it. The texts of the messages taken.
  std::vector<std::string> takeAll(const std::string& token, std::int64_t& cursor) {
    httplib::Client client("127.0.0.1", sandbox.port());
    std::vector<std::string> texts;
    for (;;) {
      auto got = client.Get("/im/events?after=" + std::to_string(cursor) + "&wait=0",
                            {{"Authorization", "Bearer " + token}});
      const sys::Value answer = body(got);
      const sys::Value* events = sys::find(answer, "events");
      EXPECT_TRUE(events && events->is_array());
      if (!events || !events->is_array() || events->empty()) return texts;
      for (const auto& event : *events) {
        cursor = event["seq"].get<std::int64_t>();
        texts.push_back(event["message"].value("text", ""));
      }
    }
  }
};

TEST_F(ImServerRawTest, TheServerActsOnlyForTheMemberASessionLoggedIn) {
  devices.reserve(1);
  Device& bob = device("bob.db");
  bob.listen("guest9_1");
  signIn(bob, "HDQ10002");
  ASSERT_EQ(code(post("register", {{"userName", "guest9"}, {"password", "secret9"}})), 0);
  auto login = post("login", {{"userName", "guest9"}, {"password", "secret9"}});
  const std::string token = sys::stringAt(body(login), "token").value_or("");
  ASSERT_FALSE(token.empty());
  const auto serial = body(login)["serial"].get<std::int64_t>();

  ChatMessage forged = *ChatMessage::textMessage("I am HDQ10001");
  forged.messageId = "m" + std::to_string(serial) + ".1";
  forged.targetId = "HDQ10002";
  forged.sender = services::ChatUser{"HDQ10001", "冒充", 0, {}, {}, {}, {}, {}};
  const sys::Value message = {{"message", services::ImWire::message(forged)}};

  // No session, or one the server never gave: refused.
  for (const std::string& stranger : {std::string(), std::string("not-a-token")}) {
    auto refused = post("send", message, stranger);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    EXPECT_EQ(code(refused), 863004);
  }
  EXPECT_EQ(post("profile", {{"change", {{"field", 0}, {"text", "x"}}}})->status, 401);

  struct Case {
    const char* what;
    sys::Value message;
    int code;
  };
  sys::Value otherId = services::ImWire::message(forged);
  otherId["messageId"] = "m" + std::to_string(serial + 1000) + ".1";
  sys::Value event = services::ImWire::message(forged);
  event["kind"] = 5;
  sys::Value wrongType = services::ImWire::message(forged);
  wrongType["text"] = 42;
  sys::Value notPicture = services::ImWire::message(forged);
  notPicture["kind"] = 2;
  notPicture["image"] = "bm90IGEgcGljdHVyZQ==";
  sys::Value empty = services::ImWire::message(forged);
  empty["text"] = "";
  // Every message keeps and delivers both its text and its custom data,
  // whatever its kind reads: each is bounded in every kind.
  const std::string past(16 * 1024 + 1, 'x');
  sys::Value longText = services::ImWire::message(forged);
  longText["text"] = past;
  sys::Value textWithLongData = services::ImWire::message(forged);
  textWithLongData["custom"] = past;
  sys::Value customWithLongText = services::ImWire::message(forged);
  customWithLongText["kind"] = 4;
  customWithLongText["custom"] = "{}";
  customWithLongText["text"] = past;
  const std::vector<Case> cases = {
      {"an id of another device", otherId, 898003},
      {"an event made by a device", event, 865001},
      {"a text that is no text", wrongType, 898003},
      {"a picture that is none", notPicture, 865001},
      {"an empty text", empty, 865002},
      {"a text past 16 KB", longText, 865001},
      {"a text carrying custom data past 16 KB", textWithLongData, 865001},
      {"a custom message carrying a text past 16 KB", customWithLongText, 865001},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code(post("send", {{"message", c.message}}, token)), c.code) << c.what;
  }

  // With his own session the sender is who logged in, whatever the message
  // says. It reaches Bob after anything sent before it: once it is there,
  // whatever was refused would be there too.
  ChatMessage own = forged;
  own.messageId = "m" + std::to_string(serial) + ".2";
  EXPECT_EQ(code(post("send", {{"message", services::ImWire::message(own)}}, token)), 0);
  ASSERT_TRUE(support::runLoopUntil([&] {
    return std::any_of(bob.heard->received.begin(), bob.heard->received.end(),
                       [&](const ChatMessagePtr& m) { return m->messageId == own.messageId; });
  }));
  ASSERT_EQ(bob.heard->received.size(), 1u) << "nothing refused reached anyone";
  ASSERT_TRUE(bob.heard->received[0]->sender);
  EXPECT_EQ(bob.heard->received[0]->sender->userName, "guest9");
  EXPECT_EQ(bob.heard->received[0]->targetId, "guest9");

  // After a logout the token is worth nothing.
  EXPECT_EQ(code(post("logout", sys::Value::object(), token)), 0);
  EXPECT_EQ(post("send", message, token)->status, 401);
}

// What every client carries (the IM password rule and the settings' suffix)
// makes nobody a member: his IM name opens only with his own live platform
// session, and what waits for him stays his.
TEST_F(ImServerRawTest, AStrangerWithThePublicSettingsCannotLogInAsAMember) {
  devices.reserve(2);
  Device& alice = device("alice.db");
  Device& bob = device("bob.db");
  signIn(alice, "HDQ10001", true, publicPassword("10001"));
  signIn(bob, "HDQ10002", true, publicPassword("10002"));
  ASSERT_FALSE(answer([&](auto done) { bob.client->logout(done); }));
  const std::string toBob = open(alice, 1, "HDQ10002");
  ASSERT_FALSE(send(alice, toBob, ChatMessage::textMessage("第一条")));
  ASSERT_FALSE(send(alice, toBob, ChatMessage::textMessage("第二条")));

  const std::string alices = platformToken("HDQ10001");
  const std::string ended = platformToken("HDQ10002");
  ASSERT_EQ(
      sandboxtest::codeOf(sandbox.command("loginOut", 6002, {{"token", ended}, {"userId", 10002}})),
      0);
  struct Case {
    const char* what;
    std::string userName;
    std::optional<std::string> platformToken;
  };
  const std::vector<Case> cases = {
      {"no platform session", "HDQ10002", std::nullopt},
      {"a token the platform never gave", "HDQ10002", "not-a-session"},
      {"another member's live session", "HDQ10002", alices},
      {"his own session after his platform logout", "HDQ10002", ended},
      {"an expired session of the member", "HDQ10001", "sandbox-expired-token-10001"},
  };
  for (const auto& c : cases) {
    sys::Value parameters = {{"userName", c.userName},
                             {"password", publicPassword(c.userName.substr(3))}};
    if (c.platformToken) parameters["platformToken"] = *c.platformToken;
    auto login = post("login", parameters);
    EXPECT_EQ(code(login), 801004) << c.what;
    EXPECT_FALSE(sys::stringAt(body(login), "token")) << c.what;
  }

  // Bob's own login, with his session, gets both messages.
  bob.listen("HDQ10001_1");
  signIn(bob, "HDQ10002", false, publicPassword("10002"));
  ASSERT_TRUE(support::runLoopUntil([&] { return bob.heard->received.size() == 2; }));
  EXPECT_EQ(bob.heard->received[0]->text, "第一条");
  EXPECT_EQ(bob.heard->received[1]->text, "第二条");
}

// The run that started the sandbox speaks for the other members (the text
// front end's `im` verbs): its secret opens a member's name without his
// platform session. Without it, or with any other text (another run's
// secret included), nothing does.
TEST_F(ImServerRawTest, OnlyTheRunsSecretSpeaksForAMemberWithoutHisSession) {
  sandboxtest::SandboxProcess harnessed;
  harnessed.setPhoneSecret("the-runs-secret-0123456789");
  ASSERT_TRUE(harnessed.start());
  auto call = [&](const char* what, const std::optional<std::string>& secret, int port) {
    sys::Value parameters = {{"userName", "HDQ10002"}, {"password", publicPassword("10002")}};
    if (secret) parameters["backstageSecret"] = *secret;
    return post(what, parameters, {}, port);
  };
  const std::optional<std::string> wrongs[] = {std::nullopt, std::string(),
                                               std::string("the-runs-secret-012345678X"),
                                               std::string("the-runs-secret-0123456789x")};
  for (const auto& wrong : wrongs) {
    SCOPED_TRACE(wrong ? "\"" + *wrong + "\"" : std::string("no secret"));
    EXPECT_EQ(code(call("register", wrong, harnessed.port())), 863002);
  }
  ASSERT_EQ(code(call("register", "the-runs-secret-0123456789", harnessed.port())), 0);
  for (const auto& wrong : wrongs) {
    SCOPED_TRACE(wrong ? "\"" + *wrong + "\"" : std::string("no secret"));
    auto refused = call("login", wrong, harnessed.port());
    EXPECT_EQ(code(refused), 801004);
    EXPECT_FALSE(sys::stringAt(body(refused), "token"));
  }
  auto opened = call("login", "the-runs-secret-0123456789", harnessed.port());
  EXPECT_EQ(code(opened), 0);
  EXPECT_TRUE(sys::stringAt(body(opened), "token"));
  // Another run's sandbox (this fixture's, with a secret of its own) is not
  // opened by it.
  EXPECT_EQ(code(call("register", "the-runs-secret-0123456789", 0)), 863002);
  EXPECT_EQ(code(call("login", std::string(), 0)), 801004);
  // Nor does it speak for a member the platform does not know: no account
  // is made for him and none opens, however his id is written.
  for (const char* stranger : {"HDQ99999", "HDQ099999", "HDQ99999999999999999999"}) {
    SCOPED_TRACE(stranger);
    for (const char* what : {"register", "login"}) {
      auto refused = post(what,
                          {{"userName", stranger},
                           {"password", publicPassword("99999")},
                           {"backstageSecret", "the-runs-secret-0123456789"}},
                          {}, harnessed.port());
      EXPECT_EQ(code(refused), 801003) << what;
      EXPECT_FALSE(sys::stringAt(body(refused), "token")) << what;
    }
  }
}

// A member's IM name cannot be taken before he first chats: a stranger's
// registration is refused, and the member's own road after his platform
// login (801003, his registration, his login, his nickname) goes through.
TEST_F(ImServerRawTest, NobodyTakesAMembersImNameBeforeHeFirstChats) {
  const std::string alices = platformToken("HDQ10001");
  for (const std::string name : {"HDQ10003", "HDQ010003", "HDQ99999"}) {
    EXPECT_EQ(code(post("register", {{"userName", name}, {"password", publicPassword("10003")}})),
              863002)
        << name;
    EXPECT_EQ(code(post("register", {{"userName", name},
                                     {"password", publicPassword("10003")},
                                     {"platformToken", alices}})),
              863002)
        << name << " with another member's session";
  }

  services::Im::useServer(base(), home / "IM-carol");
  haldren::IMAccount::loginWithAnswer(
      {{"userId", 10003}, {"userName", "carol"}, {"token", platformToken("HDQ10003")}});
  ASSERT_TRUE(support::runLoopUntil([] { return sys::Log::contains("IM nickname updated"); }));
  ASSERT_TRUE(services::Im::client().isLoggedIn());
  EXPECT_EQ(services::Im::client().myInfo()->userName, "HDQ10003");
  EXPECT_TRUE(sys::Log::contains("IM account registered: HDQ10003"));
}

// An IM session lives as long as the platform session it was opened with:
// the platform's logout ends it, and so does the platform token's expiry.
TEST_F(ImServerRawTest, AnImSessionEndsWithItsPlatformSession) {
  sandboxtest::SandboxProcess shortLived;
  ASSERT_TRUE(shortLived.start({"--token-lifetime", "8"}));
  struct Case {
    const char* what;
    sandboxtest::SandboxProcess* server;
    bool expire;  // otherwise the platform logout
  };
  for (const Case& c : {Case{"platform logout", &sandbox, false},
                        Case{"platform token expired", &shortLived, true}}) {
    auto session = c.server->login("13900000002", "test2016");
    ASSERT_TRUE(session) << c.what;
    const sys::Value platform = {{"token", session->first}, {"userId", 10002}};
    const int port = c.server->port();
    sys::Value account = {{"userName", "HDQ10002"},
                          {"password", publicPassword("10002")},
                          {"platformToken", session->first}};
    post("register", account, {}, port);
    auto login = post("login", account, {}, port);
    const std::string imToken = sys::stringAt(body(login), "token").value_or("");
    ASSERT_FALSE(imToken.empty()) << c.what << ": " << code(login);
    EXPECT_EQ(post("user", {{"userName", "HDQ10002"}}, imToken, port)->status, 200) << c.what;

    if (c.expire) {
      // Waits until the platform itself no longer takes the token.
      support::pollUntil(
          [&] { return sandboxtest::codeOf(c.server->command("userInfo", 6030, platform)) == 1; });
    } else {
      ASSERT_EQ(sandboxtest::codeOf(c.server->command("loginOut", 6002, platform)), 0);
    }
    ASSERT_EQ(sandboxtest::codeOf(c.server->command("userInfo", 6030, platform)), 1) << c.what;
    auto after = post("user", {{"userName", "HDQ10002"}}, imToken, port);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 401) << c.what;
    EXPECT_EQ(code(after), 863004) << c.what;
  }
}

// A poll held at the IM server ends with its platform session: the
// platform's logout, a reset of the forgotten login password, the logins that
// end the member's oldest session past the sessions he keeps, and the
// platform token's expiry each answer it at once, empty, long before its 25
// seconds are up; the session's next call is refused (401, 863004).
TEST_F(ImServerRawTest, AHeldPollEndsWithItsPlatformSession) {
  // Long enough for a login and a poll held on a busy machine; a try whose
  // token ran out before its poll was held is made again.
  constexpr int kTokenLifetime = 10;
  sandboxtest::SandboxProcess shortLived;
  ASSERT_TRUE(shortLived.start({"--token-lifetime", std::to_string(kTokenLifetime)}));
  using SessionEnd = std::function<void(sandboxtest::SandboxProcess&, const sys::Value& platform)>;
  struct Case {
    const char* what;
    sandboxtest::SandboxProcess* server;
    const char* mobile;
    long long userId;
    std::string password;
    SessionEnd end;
    bool byClock = false;  // the session ends on the real clock, whatever the test does
  };
  Case cases[] = {
      {"platform logout", &sandbox, "13900000002", 10002, "test2016",
       [](sandboxtest::SandboxProcess& server, const sys::Value& platform) {
         ASSERT_EQ(sandboxtest::codeOf(server.command("loginOut", 6002, platform)), 0);
       }},
      {"a reset of the forgotten login password", &sandbox, "18600000004", 10004, "qwe456", {}},
      // As many logins after it as the member keeps sessions: his oldest,
      // this one among them, end as the newest are written.
      {"the logins that make it his oldest past those he keeps", &sandbox, "13800000001", 10001,
       "abc123",
       [](sandboxtest::SandboxProcess& server, const sys::Value& platform) {
         for (int i = 0; i < 32; ++i) ASSERT_TRUE(server.login("13800000001", "abc123")) << i;
         ASSERT_EQ(sandboxtest::codeOf(server.command("userInfo", 6030, platform)), 1);
       }},
      {"platform token expired", &shortLived, "15800000003", 10003, "haldren88",
       [](sandboxtest::SandboxProcess&, const sys::Value&) {}, true},
  };
  // The reset gives the member a new password, and ends every session of his.
  Case& reset = cases[1];
  reset.end = [&reset](sandboxtest::SandboxProcess& server, const sys::Value&) {
    ASSERT_EQ(sandboxtest::codeOf(server.command("phoneVerifyCode", 6008,
                                                 {{"mobileNbr", reset.mobile}, {"type", 2}})),
              0);
    reset.password = "fresh99";
    ASSERT_EQ(
        sandboxtest::codeOf(server.command("findPassword", 6005,
                                           {{"mobileNbr", reset.mobile},
                                            {"pswdType", 49},
                                            {"newPswd", crypto::md5Hex(reset.password)},
                                            {"phoneVerifyCode", server.textedCode(reset.mobile)}})),
        0);
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int port = c.server->port();
    const std::string name = "HDQ" + std::to_string(c.userId);
    // The session ends once its poll is held: a poll that reached the server
    // after the end would be refused at once (401) and prove nothing. A
    // session that ends on the real clock may end before its poll is held
    // on a busy machine: such a try is made again with a fresh login.
    std::unique_ptr<sandboxtest::HeldPollSocket> poll;
    sys::Value platform;
    std::string imToken;
    auto polled = std::chrono::steady_clock::now();
    const auto givenUp = polled + std::chrono::minutes(2);
    do {
      auto session = c.server->login(c.mobile, c.password);
      ASSERT_TRUE(session);
      platform = {{"token", session->first}, {"userId", c.userId}};
      const sys::Value account = {{"userName", name},
                                  {"password", publicPassword(std::to_string(c.userId))},
                                  {"platformToken", session->first}};
      post("register", account, {}, port);
      imToken = sys::stringAt(body(post("login", account, {}, port)), "token").value_or("");
      polled = std::chrono::steady_clock::now();
      if (!imToken.empty()) poll = sandboxtest::heldPoll(port, name, imToken);
    } while (!poll && c.byClock && std::chrono::steady_clock::now() < givenUp);
    ASSERT_TRUE(poll) << "no poll was held before the session ended";
    c.end(*c.server, platform);
    const auto answered = poll->answer(60);
    ASSERT_TRUE(answered);
    // Ended by its session, not by its own 25 seconds: the expiry comes at
    // most kTokenLifetime seconds after the poll was sent.
    EXPECT_LT(std::chrono::steady_clock::now() - polled, std::chrono::seconds(22))
        << "the held poll waited out its time";
    EXPECT_EQ(answered->status, 200);
    EXPECT_EQ(sys::JsonText::read(answered->body).value_or(sys::Value()),
              (sys::Value{{"events", sys::Value::array()}}));
    auto next = post("user", {{"userName", name}}, imToken, port);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 401);
    EXPECT_EQ(code(next), 863004);
  }
}

// A group (its name, members and their profiles) is read by its members
// only, whatever ids a stranger tries; only the owner removes members.
TEST_F(ImServerRawTest, AGroupIsReadOnlyByItsMembers) {
  const std::string ann = guest("ann");
  const std::string ben = guest("ben");
  const std::string cat = guest("cat");
  auto made = post("createGroup", {{"name", "私密"}, {"members", {"ben"}}}, ann);
  const std::string groupId = body(made)["group"]["groupId"].get<std::string>();

  EXPECT_EQ(code(post("group", {{"groupId", groupId}}, cat)), 865004);
  EXPECT_FALSE(sys::find(body(post("group", {{"groupId", groupId}}, cat)), "group"));
  EXPECT_EQ(code(post("group", {{"groupId", "g999"}}, cat)), 867001);
  auto read = post("group", {{"groupId", groupId}}, ben);
  EXPECT_EQ(code(read), 0);
  EXPECT_EQ(body(read)["group"]["name"], "私密");

  // A member adds Cat; a member who is not the owner cannot remove her.
  ASSERT_EQ(code(post("addMembers", {{"groupId", groupId}, {"members", {"cat"}}}, ben)), 0);
  EXPECT_EQ(code(post("group", {{"groupId", groupId}}, cat)), 0);
  EXPECT_EQ(code(post("removeMembers", {{"groupId", groupId}, {"members", {"cat"}}}, ben)), 867002);
  ASSERT_EQ(code(post("removeMembers", {{"groupId", groupId}, {"members", {"cat"}}}, ann)), 0);
  EXPECT_EQ(code(post("group", {{"groupId", groupId}}, cat)), 865004) << "once removed";
}

// A name is refused when it only looks like another: control and format
// characters, and blanks of any script, as ASCII blanks are.
TEST_F(ImServerRawTest, RegisterRefusesNamesThatLookLikeAnother) {
  ASSERT_EQ(code(post("register", {{"userName", "pa"}, {"password", "pw"}})), 0);
  const std::vector<std::string> lookAlikes = {std::string("pa\0", 3),
                                               std::string("a\0b", 3),
                                               "\u202epa",
                                               "pa\u200b",
                                               "\u00a0pa",
                                               "pa\u3000",
                                               " pa",
                                               "p\ta",
                                               "pa\u0085"};
  for (const auto& name : lookAlikes) {
    EXPECT_EQ(code(post("register", {{"userName", name}, {"password", "pw"}})), 863001)
        << services::ImWire::text(sys::Value(name));
    EXPECT_EQ(code(post("login", {{"userName", name}, {"password", "pw"}})), 801003)
        << services::ImWire::text(sys::Value(name));
  }
  EXPECT_EQ(code(post("register", {{"userName", "张三"}, {"password", "pw"}})), 0)
      << "a name in another script is no look-alike";
}

// Over the IM server: a member's device shows the avatar of each member a
// group names, fetching each once however often its views ask; the device
// started again (a new client on its history, nothing in memory) fetches
// each from the server once more.
TEST_F(ImServerRawTest, AGroupsAvatarsAreFetchedOnceAndAgainAfterARestart) {
  devices.reserve(2);
  std::vector<std::string> names;
  std::map<std::string, std::string> avatars;
  std::string ownerToken;
  for (int i = 0; i < 6; ++i) {
    names.push_back("avatarname" + std::to_string(i));
    const std::string token = guest(names.back());
    if (i == 0) ownerToken = token;
    avatars[names.back()] = ui::testing::cameraJpeg(300 + i, 300, 90, 30);
    const auto change =
        services::ImWire::change(services::ImProfileChange::avatar(avatars[names.back()]));
    ASSERT_EQ(code(post("profile", {{"change", change}}, token)), 0);
  }
  Device& ann = device("ann.db");
  signIn(ann, "HDQ10001");
  std::vector<std::string> others(names.begin() + 1, names.end());
  others.push_back("HDQ10001");
  auto made = post("createGroup", {{"name", "头像"}, {"members", others}}, ownerToken);
  ASSERT_EQ(code(made), 0);
  const std::string groupId = body(made)["group"].value("groupId", "");
  ASSERT_TRUE(support::runLoopUntil([&] { return ann.server->knownGroup(groupId).has_value(); }));

  auto showAll = [&](Device& on) {
    services::Im::install(on.client);
    std::map<std::string, ui::ImagePtr> shown;
    for (const auto& name : names) {
      haldren::ImAvatars::shared().userAvatar(
          name, [] { return 92; },
          [&shown](ui::ImagePtr picture, const std::string& owner,
                   const std::optional<services::ImError>& error) {
            EXPECT_FALSE(error) << owner;
            shown[owner] = picture;
          });
    }
    EXPECT_TRUE(support::runLoopUntil([&] { return shown.size() == names.size(); }));
    for (const auto& [name, picture] : shown) {
      EXPECT_TRUE(picture && picture->hasPixels()) << name;
    }
    return shown;
  };
  const auto first = showAll(ann);
  EXPECT_EQ(ann.client->avatarsFetched(), names.size());
  EXPECT_EQ(showAll(ann), first);
  EXPECT_EQ(ann.client->avatarsFetched(), names.size()) << "none fetched twice";

  haldren::ImAvatars::shared().reset();
  Device& again = device("ann.db");
  signIn(again, "HDQ10001", false);
  showAll(again);
  EXPECT_EQ(again.client->avatarsFetched(), names.size());
}

TEST_F(ImServerTest, AnotherMemberSendsFromAConnectionOfHisOwn) {
  devices.reserve(1);
  Device& bob = device("bob.db");
  bob.listen("HDQ10004_1");
  signIn(bob, "HDQ10002");
  // He has no account yet: his connection makes it as his device would.
  auto peer =
      std::make_shared<services::ImPeer>(connectionOf(bob, "HDQ10004"), "HDQ10004", "10004-secret");
  auto sent = answer([&](auto done) { peer->sendText("HDQ10002", "来自另一台设备", done); });
  ASSERT_FALSE(sent) << sent->code << " " << sent->description;
  ASSERT_TRUE(support::runLoopUntil([&] { return bob.heard->received.size() == 1; }));
  EXPECT_EQ(bob.heard->received[0]->sender->userName, "HDQ10004");
  auto wrong =
      std::make_shared<services::ImPeer>(connectionOf(bob, "HDQ10004"), "HDQ10004", "guess");
  auto refused = answer([&](auto done) { wrong->sendText("HDQ10002", "冒充", done); });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, services::kImErrorWrongPassword);
}

// A member's two devices: the client on one, and another session of his
// polled by hand on the other, which takes and confirms every message as it
// comes. The client still keeps each one, while it runs and, started again,
// all that came while it was away.
TEST_F(ImServerRawTest, TheClientKeepsEveryMessageThatAnotherSessionOfItsMemberTakes) {
  devices.reserve(2);
  const auto sessionFile = home / "IM" / "session.json";
  Device& phone = device("bob.db");
  phone.client->keepSessionIn(sessionFile);
  phone.listen("HDQ10001_1");
  signIn(phone, "HDQ10002");
  const auto pad = post("login", {{"userName", "HDQ10002"},
                                  {"password", "HDQ10002-pw"},
                                  {"platformToken", platformToken("HDQ10002")}});
  const std::string padToken = sys::stringAt(body(pad), "token").value_or("");
  ASSERT_FALSE(padToken.empty());
  std::int64_t padCursor = 0;
  auto alice =
      std::make_shared<services::ImPeer>(connectionOf(phone, "HDQ10001"), "HDQ10001", "alice-pw");

  // While the client runs: texts and pictures, each taken by the pad at once.
  std::vector<std::string> sent;
  auto sendOne = [&](int i) {
    const std::string text = "第" + std::to_string(i) + "条";
    if (i % 3 == 2) {
      ASSERT_FALSE(answer([&](auto done) { alice->sendImage("HDQ10002", picture(), done); }));
      sent.push_back("");
    } else {
      ASSERT_FALSE(answer([&](auto done) { alice->sendText("HDQ10002", text, done); }));
      sent.push_back(text);
    }
    ASSERT_EQ(takeAll(padToken, padCursor).size(), 1u) << i;
  };
  for (int i = 0; i < 12; ++i) sendOne(i);
  ASSERT_TRUE(support::runLoopUntil([&] { return phone.heard->received.size() == 12; }))
      << phone.heard->received.size() << " of 12";

  // While it is away: the pad takes each, and the client, started again on
  // its kept login, finds them all.
  devices.clear();
  for (int i = 12; i < 18; ++i) sendOne(i);
  Device& again = device("bob.db");
  again.listen("HDQ10001_1");
  again.client->keepSessionIn(sessionFile);
  ASSERT_TRUE(support::runLoopUntil([&] { return again.heard->received.size() == 6; }))
      << again.heard->received.size() << " of 6";
  std::vector<ChatMessagePtr> history;
  bool paged = false;
  again.client->fetchMessages("HDQ10001_1", 0, 50, [&](const auto& page, const auto&) {
    history = page;
    paged = true;
  });
  ASSERT_TRUE(support::runLoopUntil([&] { return paged; }));
  ASSERT_EQ(history.size(), sent.size()) << "each once";
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const ChatMessage& kept = *history[sent.size() - 1 - i];  // newest first
    EXPECT_EQ(kept.contentKind, sent[i].empty() ? ChatContentKind::Image : ChatContentKind::Text)
        << i;
    EXPECT_EQ(kept.text, sent[i]) << i;
  }
}

}  // namespace
