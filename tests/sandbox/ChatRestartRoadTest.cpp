// The chat over the sandbox's IM server across a restart of the client, a
// failed login and an ended login: the list and the conversation screen show
// groups and partners as the service knows them, the details button has its
// picture, a new conversation has its title at once, pictures that cannot go
// out end as failed messages, a refused login leaves the login standing, the
// newest row stays in sight over the keyboard, and a row never keeps another
// row's placeholder. Across a start without the IM server the kept login
// stays and comes up once the server answers; across a store made afresh
// under a kept app home, new messages and failed ones sent again are
// delivered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ChatRoadFixture.h"
#include "SandboxProcess.h"
#include "chat/ChatScreens.h"
#include "chat/account/ORVOLoginViewController.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/conversation/ORVOMessageTableViewCell.h"
#include "chat/list/ORVOConversationListCell.h"
#include "chat/list/ORVOConversationListViewController.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/im/Im.h"
#include "platform/services/im/ImHistory.h"
#include "platform/services/im/ImPeer.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/services/im/NetworkImServer.h"
#include "platform/ui/controllers/NavigationController.h"
#include "shell/base/ScreenRegistry.h"
#include "support/SqliteRoom.h"
#include "support/services/ImEventRecorder.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;
using haldren::ORVOConversationListCell;
using haldren::ORVOConversationListViewController;
using haldren::ORVOConversationViewController;
using services::ChatGroup;
using services::ImError;

constexpr const char* kMe = "HDQ10001";
constexpr const char* kWang = "HDQ10002";  // nicknamed 小王
constexpr const char* kLi = "HDQ10003";    // no nickname

class ChatRestartRoadTest : public sandboxtest::ChatRoadFixture {
 protected:
  void SetUp() override {
    ChatRoadFixture::SetUp();
    ASSERT_TRUE(sandbox_.start()) << "build haldren-sandbox first";
    startClient();
    showNavigation();
    haldren::registerChatScreens();
  }

  // The client as a start makes it: its history, login and session kept in
  // the app home from the run before.
  // The device and the other members speak through the run's backstage: the
  // members here have no platform sessions, and what is tested is the
  // client across its restarts, not who may log in.
  // `address`: the server's address, when the sandbox is not running now.
  void startClient(const std::string& address = {}) {
    services::Im::useServer(address.empty() ? url() : address, home_ / "IM");
    client().server().setBackstageSecret(sandbox_.phoneSecret().value_or(""));
  }
  // The client ends with its screens (the app quits).
  void stopClient() {
    navigation_.reset();
    drive::settle();
    services::Im::install(nullptr);
  }
  void restartClient() {
    stopClient();
    startClient();
    ASSERT_TRUE(drive::settleUntil([] { return services::Im::client().isLoggedIn(); }));
    showNavigation();
  }

  static std::optional<ImError> login(const std::string& user, const std::string& password) {
    std::optional<std::optional<ImError>> answer;
    client().login(user, password,
                   [&](const std::optional<services::ChatUser>&,
                       const std::optional<ImError>& error) { answer = error; });
    EXPECT_TRUE(drive::settleUntil([&] { return answer.has_value(); }));
    return answer.value_or(ImError{-1, "no answer"});
  }
  void signUp(const std::string& user) {
    std::optional<std::optional<ImError>> registered;
    client().registerUser(user, user + "-pw",
                          [&](const std::optional<services::ChatUser>&,
                              const std::optional<ImError>& error) { registered = error; });
    ASSERT_TRUE(drive::settleUntil([&] { return registered.has_value(); }));
    ASSERT_FALSE(*registered) << (*registered)->description;
    ASSERT_FALSE(login(user, user + "-pw"));
  }

  static void done(const std::function<void(services::ImServer::Done)>& action) {
    std::optional<std::optional<ImError>> answer;
    action([&](const std::optional<ImError>& error) { answer = error; });
    ASSERT_TRUE(drive::settleUntil([&] { return answer.has_value(); }));
    ASSERT_FALSE(*answer) << (*answer)->description;
  }
  static ChatGroup madeGroup(const std::function<void(services::ImServer::GroupDone)>& action) {
    std::optional<ChatGroup> made;
    bool answered = false;
    action([&](const std::optional<ChatGroup>& group, const std::optional<ImError>&) {
      made = group;
      answered = true;
    });
    EXPECT_TRUE(drive::settleUntil([&] { return answered; }));
    EXPECT_TRUE(made);
    return made.value_or(ChatGroup{});
  }
  void nickname(services::ImPeer& who, const std::string& name) {
    bool answered = false;
    who.act(
        [&](services::ImServer& server) {
          server.updateProfile(services::ImProfileChange::nickname(name),
                               [&](const std::optional<services::ChatUser>&,
                                   const std::optional<ImError>&) { answered = true; });
        },
        [&](const std::optional<ImError>&) { answered = true; });
    ASSERT_TRUE(drive::settleUntil([&] { return answered; }));
  }
  // Another member with an IM account, as his first login makes it.
  void enrol(const std::string& name) {
    bool answered = false;
    peer(name).act([&](services::ImServer&) { answered = true; },
                   [&](const std::optional<ImError>&) { answered = true; });
    ASSERT_TRUE(drive::settleUntil([&] { return answered; }));
  }
  // Another member's own device, listening, with a history of its own;
  // registered at the service first when it does not know him.
  std::shared_ptr<services::LocalImClient> device(const std::string& name) {
    auto server = std::make_shared<services::NetworkImServer>(url());
    server->setBackstageSecret(sandbox_.phoneSecret().value_or(""));
    auto other = std::make_shared<services::LocalImClient>(
        std::static_pointer_cast<services::ImServer>(server), home_ / (name + ".db"));
    std::optional<std::optional<ImError>> registered;
    other->registerUser(name, name + "-pw",
                        [&](const auto&, const auto& error) { registered = error; });
    EXPECT_TRUE(drive::settleUntil([&] { return registered.has_value(); }));
    std::optional<std::optional<ImError>> loggedIn;
    other->login(name, name + "-pw", [&](const auto&, const auto& error) { loggedIn = error; });
    EXPECT_TRUE(drive::settleUntil([&] { return loggedIn.has_value(); }));
    EXPECT_FALSE(loggedIn.value_or(ImError{-1, "no answer"})) << name;
    return other;
  }
  static std::vector<std::string> texts(services::LocalImClient& device,
                                        const std::string& conversationId) {
    std::optional<std::vector<std::string>> out;
    device.fetchMessages(conversationId, 0, 50, [&](const auto& messages, const auto&) {
      out.emplace();
      for (const auto& message : messages) out->insert(out->begin(), message->text);
    });
    EXPECT_TRUE(drive::settleUntil([&] { return out.has_value(); }));
    return out.value_or(std::vector<std::string>{});
  }
  // Sends as the member from this device and waits for the answer.
  static services::ChatMessagePtr sent(const std::string& conversationId,
                                       services::ChatMessagePtr message) {
    client().sendMessage(conversationId, message);
    EXPECT_TRUE(
        drive::settleUntil([&] { return message->status != services::kChatStatusSending; }));
    return message;
  }
  std::filesystem::path sessionFile() const { return home_ / "IM" / "session.json"; }
  static bool hasConversations(std::size_t count) {
    return drive::settleUntil([count] { return client().conversations().size() == count; });
  }

  std::shared_ptr<ORVOConversationListViewController> openList() {
    auto list = std::make_shared<ORVOConversationListViewController>();
    navigation_->pushViewController(list, false);
    drive::settle();
    return list;
  }
  static std::vector<std::string> titles(ORVOConversationListViewController& list) {
    std::vector<std::string> out;
    auto table = list.chatTableView();
    for (long i = 0; i < table->numberOfRowsInSection(0); ++i) {
      auto cell = std::dynamic_pointer_cast<ORVOConversationListCell>(
          drive::showRow(table, ui::IndexPath::forRow(i, 0)));
      out.push_back(cell ? cell->nickName()->text() : "?");
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::shared_ptr<ORVOConversationViewController> push(const services::ChatConversation& c) {
    auto screen = std::make_shared<ORVOConversationViewController>();
    screen->setConversation(c);
    navigation_->pushViewController(screen, false);
    drive::settle();
    drive::advance(0.02);  // the input bar's container places the bar
    return screen;
  }
  static std::shared_ptr<haldren::ORVOMessageTableViewCell> rowOf(
      ORVOConversationViewController& screen, const std::string& messageId) {
    for (long i = 0; i < static_cast<long>(screen.allmessageIdArr().size()); ++i) {
      auto model = screen.modelAt(i);
      if (!model || !model->message() || model->message()->messageId != messageId) continue;
      return std::dynamic_pointer_cast<haldren::ORVOMessageTableViewCell>(
          drive::showRow(screen.messageTableView(), ui::IndexPath::forRow(i, 0)));
    }
    return nullptr;
  }
};

TEST_F(ChatRestartRoadTest, TheListShowsGroupsAndPartnersAsTheServiceKnowsThemAfterARestart) {
  signUp(kMe);
  auto& wang = peer(kWang);
  auto& li = peer(kLi);
  nickname(wang, "小王");
  done([&](auto d) { wang.sendText(kMe, "你好", d); });
  done([&](auto d) { li.sendText(kMe, "在吗", d); });
  const ChatGroup nameless = madeGroup([&](auto d) {
    client().createGroup("", "", {kWang, kLi}, d);
  });
  const ChatGroup weekend =
      madeGroup([&](auto d) { client().createGroup("周末群", "", {kWang}, d); });
  const ChatGroup theirs = madeGroup([&](auto d) { wang.createGroup("别人的群", {kMe}, d); });
  done([&](auto d) { wang.sendGroupText(theirs.groupId, "欢迎", d); });
  ASSERT_TRUE(hasConversations(5));

  // Away, the group is renamed by another member.
  stopClient();
  madeGroup([&](auto d) { wang.updateGroup(weekend.groupId, "新名字", d); });
  startClient();
  ASSERT_TRUE(drive::settleUntil([] { return services::Im::client().isLoggedIn(); }));
  showNavigation();

  auto list = openList();
  const std::vector<std::string> expected = {"Haldrenid:10003", "别人的群", "小王", "新名字",
                                             "群聊(3)"};
  // The service's answers come after the login; every appearance reads the
  // list again.
  ASSERT_TRUE(drive::settleUntil([&] {
    list->getConversationList();
    return titles(*list) == expected;
  })) << testing::PrintToString(titles(*list));

  // The row the conversation screen calls 群聊(3) opens it, with its
  // details button.
  ASSERT_TRUE(drive::tapText("群聊(3)")) << drive::screenDump();
  auto screen =
      std::dynamic_pointer_cast<ORVOConversationViewController>(navigation_->topViewController());
  ASSERT_TRUE(screen);
  ASSERT_TRUE(drive::settleUntil([&] { return screen->title() == "群聊(3)"; })) << screen->title();
  EXPECT_FALSE(screen->rightBtn()->isHidden());
  EXPECT_EQ(ui::describe(screen->rightBtn()->currentImage()), "群聊详情.png");
  EXPECT_EQ(nameless.groupId, screen->conversation()->targetId);
}

TEST_F(ChatRestartRoadTest, AGroupFirstKnownAfterTheScreenIsSetUpShowsItsDetailsPicture) {
  signUp(kMe);
  enrol(kWang);
  enrol(kLi);
  const ChatGroup group = madeGroup([&](auto d) { client().createGroup("", "", {kWang, kLi}, d); });
  restartClient();
  // The conversation as an opener may hand it over before the group is known.
  services::ChatConversation bare;
  bare.kind = services::kConversationGroup;
  bare.targetId = group.groupId;
  auto screen = push(bare);
  ASSERT_TRUE(drive::settleUntil([&] { return !screen->rightBtn()->isHidden(); }));
  EXPECT_EQ(ui::describe(screen->rightBtn()->currentImage()), "群聊详情.png");
  EXPECT_EQ(screen->title(), "群聊(3)");
}

TEST_F(ChatRestartRoadTest, ANewConversationHasItsPartnersNicknameAsTitleFromItsFirstShowing) {
  signUp("HDQ10001");
  auto& wang = peer("HDQ10002");
  nickname(wang, "小王");
  auto screen = std::dynamic_pointer_cast<ORVOConversationViewController>(
      haldren::ScreenRegistry::create("ORVOConversationViewController", {{"userId", 10002}}));
  ASSERT_TRUE(screen);
  navigation_->pushViewController(screen, false);
  ASSERT_TRUE(drive::settleUntil([&] { return screen->title() == "小王"; })) << screen->title();
  ASSERT_TRUE(client().conversation("HDQ10002_1"));

  // A partner without a nickname: his IM name is never a title.
  auto other = std::dynamic_pointer_cast<ORVOConversationViewController>(
      haldren::ScreenRegistry::create("ORVOConversationViewController", {{"userId", 10003}}));
  done([&](auto d) { peer("HDQ10003").sendText("HDQ10001", "hi", d); });
  navigation_->pushViewController(other, false);
  ASSERT_TRUE(drive::settleUntil(
      [] { return services::Im::client().conversation("HDQ10003_1").has_value(); }));
  ASSERT_TRUE(drive::settleUntil([&] { return drive::isShown("hi"); }));
  EXPECT_EQ(other->title(), "");
}

TEST_F(ChatRestartRoadTest, PicturesThatCannotGoOutEndAsFailedMessagesKeptInTheHistory) {
  signUp(kMe);
  done([&](auto d) { peer(kWang).sendText(kMe, "你好", d); });
  ASSERT_TRUE(hasConversations(1));
  auto screen = push(*client().conversation(std::string(kWang) + "_1"));
  const auto picture = ui::Image::filled({40, 30}, 200, 40, 40);

  // Three at once: the first goes out, two wait their turn; the login ends.
  screen->selectedPhotoArray(*screen, {picture, picture, picture});
  std::vector<std::string> ids;
  for (long i = 0; i < static_cast<long>(screen->allmessageIdArr().size()); ++i) {
    auto model = screen->modelAt(i);
    if (model && model->message() &&
        model->message()->contentKind == services::ChatContentKind::Image)
      ids.push_back(model->message()->messageId);
  }
  ASSERT_EQ(ids.size(), 3u);
  bool loggedOut = false;
  client().logout([&](const std::optional<ImError>&) { loggedOut = true; });
  ASSERT_TRUE(drive::settleUntil([&] {
    if (!loggedOut) return false;
    for (const auto& id : ids) {
      auto cell = rowOf(*screen, id);
      if (!cell || cell->sendFailView()->isHidden() || !cell->circleView()->isHidden())
        return false;
    }
    return true;
  })) << drive::screenDump();
  EXPECT_TRUE(drive::isShown("用户没有登录")) << drive::screenDump();

  // Logged out, a picture fails at once as a text does.
  screen->selectedPhotoArray(*screen, {picture});
  screen->sendText("还在吗");
  ASSERT_TRUE(drive::settleUntil([&] {
    long failed = 0;
    for (long i = 0; i < static_cast<long>(screen->allmessageIdArr().size()); ++i) {
      auto model = screen->modelAt(i);
      if (model && model->message() && !model->message()->received &&
          model->message()->status == services::kChatStatusFailed)
        ++failed;
    }
    return failed == 5;
  })) << drive::screenDump();

  // Back in, the three are in his history, failed.
  ASSERT_FALSE(login(kMe, std::string(kMe) + "-pw"));
  std::vector<services::ChatMessagePtr> page;
  bool fetched = false;
  client().fetchMessages(
      std::string(kWang) + "_1", 0, 20,
      [&](const std::vector<services::ChatMessagePtr>& messages, const std::optional<ImError>&) {
        page = messages;
        fetched = true;
      });
  ASSERT_TRUE(drive::settleUntil([&] { return fetched; }));
  std::set<std::string> failedPictures;
  for (const auto& message : page) {
    if (message->contentKind == services::ChatContentKind::Image &&
        message->status == services::kChatStatusFailed)
      failedPictures.insert(message->messageId);
  }
  EXPECT_EQ(failedPictures, std::set<std::string>(ids.begin(), ids.end()));
}

TEST_F(ChatRestartRoadTest, ARefusedLoginOnTheChatsLoginScreenLeavesTheLoginStanding) {
  signUp(kMe);
  done([&](auto d) { peer(kWang).sendText(kMe, "你好", d); });
  ASSERT_TRUE(hasConversations(1));

  auto screen = std::make_shared<haldren::ORVOLoginViewController>();
  navigation_->pushViewController(screen, false);
  drive::settle();
  ASSERT_TRUE(drive::type(screen->usernameTextField(), kMe));
  ASSERT_TRUE(drive::type(screen->passwordTextField(), "wrong-pw"));
  ASSERT_TRUE(drive::tap(screen->loginBtn()));
  ASSERT_TRUE(drive::settleUntil([] { return drive::isShown("密码错误"); })) << drive::screenDump();
  EXPECT_TRUE(client().isLoggedIn());
  EXPECT_EQ(client().myInfo()->userName, kMe);
  ASSERT_TRUE(client().conversation(std::string(kWang) + "_1"));

  // The session is still the server's: a message reaches him, and the next
  // start takes the login up with its conversations.
  done([&](auto d) { peer(kLi).sendText(kMe, "还在", d); });
  ASSERT_TRUE(hasConversations(2));
  restartClient();
  auto list = openList();
  EXPECT_EQ(list->chatTableView()->numberOfRowsInSection(0), 2);
}

TEST_F(ChatRestartRoadTest, TheNewestRowStaysInSightWhenTheKeyboardRises) {
  signUp(kMe);
  auto& wang = peer(kWang);
  for (int i = 0; i < 20; ++i) {
    done([&](auto d) { wang.sendText(kMe, "第" + std::to_string(i) + "条", d); });
  }
  ASSERT_TRUE(drive::settleUntil([] {
    auto c = services::Im::client().conversation(std::string(kWang) + "_1");
    return c && c->unreadCount == 20;
  }));
  auto screen = push(*client().conversation(std::string(kWang) + "_1"));
  ASSERT_TRUE(drive::settleUntil([&] { return drive::isShown("第19条"); }));
  ASSERT_TRUE(drive::type(screen->toolBar()->textView(), "键盘测试"));
  drive::advance(1);
  ASSERT_GT(screen->moreViewHeight(), 0);
  auto table = screen->messageTableView();
  const double shownBottom = table->contentOffset().y + table->bounds().height();
  EXPECT_GE(shownBottom, table->contentSize().height - 0.5)
      << "offset " << table->contentOffset().y << " height " << table->bounds().height()
      << " content " << table->contentSize().height;
  EXPECT_TRUE(drive::isShown("第19条")) << drive::screenDump();
}

TEST_F(ChatRestartRoadTest, ARowNeverKeepsAnotherRowsPlaceholder) {
  signUp(kMe);
  auto& wang = peer(kWang);
  auto& li = peer(kLi);
  // Newest first: the group, then 李, then 王.
  done([&](auto d) { wang.sendText(kMe, "王", d); });
  ASSERT_TRUE(hasConversations(1));
  drive::advance(5);
  done([&](auto d) { li.sendText(kMe, "李", d); });
  ASSERT_TRUE(hasConversations(2));
  drive::advance(5);
  const ChatGroup group = madeGroup([&](auto d) { wang.createGroup("别人的群", {kMe}, d); });
  done([&](auto d) { wang.sendGroupText(group.groupId, "群里好", d); });
  ASSERT_TRUE(hasConversations(3));
  auto list = openList();
  auto images = [&] {
    std::vector<std::string> out;
    for (long row = 0; row < list->chatTableView()->numberOfRowsInSection(0); ++row) {
      auto cell = std::dynamic_pointer_cast<ORVOConversationListCell>(
          drive::showRow(list->chatTableView(), ui::IndexPath::forRow(row, 0)));
      auto image = cell ? cell->headView()->image() : nullptr;
      out.push_back(image ? image->name() : std::string("(none)"));
    }
    return out;
  };
  const std::vector<std::string> before = {"群聊详情.png", "单聊详情.png", "单聊详情.png"};
  ASSERT_TRUE(drive::settleUntil([&] { return images() == before; }))
      << testing::PrintToString(images());

  // 王 writes last: the rows move, and no avatar can be fetched now.
  drive::advance(5);
  done([&](auto d) { wang.sendText(kMe, "又一条", d); });
  ASSERT_TRUE(drive::settleUntil([] {
    auto c = services::Im::client().conversation(std::string(kWang) + "_1");
    return c && c->latestMessage && c->latestMessage->text == "又一条";
  }));
  services::Im::scripted()->scriptAll(services::ImCall::FetchMedia,
                                      {ImError{services::kImErrorServerTimeout, "x"}});
  list->getConversationList();
  drive::settle();
  ASSERT_EQ(list->conversationArr()->at(1).kind, services::kConversationGroup);
  EXPECT_EQ(images(), (std::vector<std::string>{"单聊详情.png", "群聊详情.png", "单聊详情.png"}));
}

// The IM server is away for one start: the kept login waits for it rather
// than ending, the next start takes it up, and a start in the same state
// takes it up in the same run once the server answers again.
TEST_F(ChatRestartRoadTest, TheChatLoginOutlivesAStartWithoutItsServer) {
  signUp(kMe);
  done([&](auto d) { peer(kWang).sendText(kMe, "你好", d); });
  ASSERT_TRUE(hasConversations(1));
  const std::string port = std::to_string(sandbox_.port());
  const std::string address = url();
  const std::string conversation = std::string(kWang) + "_1";
  peers_.clear();

  stopClient();
  ASSERT_TRUE(sandbox_.stopKeepingPort());
  startClient(address);
  ASSERT_TRUE(drive::settleUntil([] { return client().keptLoginWaiting().has_value(); }));
  EXPECT_FALSE(client().isLoggedIn());
  EXPECT_TRUE(std::filesystem::exists(sessionFile()));

  // The app ends before the server is back; the next start finds it.
  stopClient();
  ASSERT_TRUE(sandbox_.start({"--port", port})) << sandbox_.errors();
  startClient();
  ASSERT_TRUE(drive::settleUntil([] { return services::Im::client().isLoggedIn(); }));
  showNavigation();
  auto list = openList();
  EXPECT_EQ(titles(*list), std::vector<std::string>{"Haldrenid:10002"});
  EXPECT_EQ(texts(client(), conversation), std::vector<std::string>{"你好"});

  // Away at a start again, back while the app runs: the list, opened then,
  // takes the login up at once (the clock that would bring the retry stands
  // still), and what is sent to the member reaches him.
  stopClient();
  ASSERT_TRUE(sandbox_.stopKeepingPort());
  startClient(address);
  ASSERT_TRUE(drive::settleUntil([] { return client().keptLoginWaiting().has_value(); }));
  ASSERT_TRUE(sandbox_.start({"--port", port})) << sandbox_.errors();
  showNavigation();
  list = openList();
  ASSERT_TRUE(drive::settleUntil([] { return services::Im::client().isLoggedIn(); }));
  EXPECT_FALSE(client().keptLoginWaiting());
  ASSERT_TRUE(drive::settleUntil([&] {
    return list->chatTableView()->numberOfRowsInSection(0) == 1;
  })) << "the list shows the conversation once the login is taken up";
  done([&](auto d) { peer(kLi).sendText(kMe, "回来了", d); });
  ASSERT_TRUE(hasConversations(2));
}

// Another server on the IM server's address for a while (a sandbox of
// another store) refuses the member's session, its poll included. Once the
// server that issued the session answers again, the session goes on: what he
// sends goes out, and what is sent to him reaches him.
TEST_F(ChatRestartRoadTest, ReceivingGoesOnWhenTheSessionsServerAnswersAgain) {
  signUp(kMe);
  enrol(kWang);
  const std::string conversation = std::string(kWang) + "_1";
  std::optional<std::optional<ImError>> opened;
  client().getConversation(services::kConversationSingle, kWang,
                           [&](const auto&, const auto& error) { opened = error; });
  ASSERT_TRUE(drive::settleUntil([&] { return opened.has_value(); }));
  const std::string port = std::to_string(sandbox_.port());
  auto& network = dynamic_cast<services::NetworkImServer&>(services::Im::scripted()->inner());
  ASSERT_TRUE(drive::settleUntil([&] { return network.polling(); }));
  peers_.clear();

  ASSERT_TRUE(sandbox_.stopKeepingPort());
  const std::filesystem::path elsewhere = home_ / "another-sandbox";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::permissions(elsewhere, std::filesystem::perms::owner_all);
  ASSERT_TRUE(sandbox_.start({"--port", port, "--db", (elsewhere / "sandbox.db").string()}))
      << sandbox_.errors();
  ASSERT_TRUE(
      drive::settleUntil([] { return sys::Log::contains("refused by the server's poll"); }));
  ASSERT_TRUE(sandbox_.stopKeepingPort());
  ASSERT_TRUE(sandbox_.start({"--port", port})) << sandbox_.errors();

  auto mine = sent(conversation, services::ChatMessage::textMessage("回来了"));
  EXPECT_EQ(mine->status, services::kChatStatusDone);
  done([&](auto d) { peer(kWang).sendText(kMe, "收到", d); });
  EXPECT_TRUE(drive::settleUntil([&] {
    auto c = client().conversation(conversation);
    return c && c->latestMessage && c->latestMessage->text == "收到";
  })) << "what is sent to him after the session is served again reaches him";
}

// A logout while the kept login waits for the server ends it on the device:
// its token is forgotten, and no later start takes it up.
TEST_F(ChatRestartRoadTest, ALogoutWhileTheServerIsAwayEndsTheKeptLogin) {
  signUp(kMe);
  const std::string port = std::to_string(sandbox_.port());
  const std::string address = url();
  const std::string tokenKey = std::string("IM session ") + kMe;
  ASSERT_TRUE(sys::Keychain::standard().stringForKey(tokenKey));
  stopClient();
  ASSERT_TRUE(sandbox_.stopKeepingPort());
  startClient(address);
  ASSERT_TRUE(drive::settleUntil([] { return client().keptLoginWaiting().has_value(); }));
  std::optional<std::optional<ImError>> loggedOut;
  client().logout([&](const std::optional<ImError>& error) { loggedOut = error; });
  ASSERT_TRUE(drive::settleUntil([&] { return loggedOut.has_value(); }));
  EXPECT_FALSE(client().keptLoginWaiting());
  EXPECT_FALSE(std::filesystem::exists(sessionFile()));
  EXPECT_FALSE(sys::Keychain::standard().stringForKey(tokenKey)) << "a logout forgets the token";

  ASSERT_TRUE(sandbox_.start({"--port", port})) << sandbox_.errors();
  stopClient();
  startClient();
  drive::settle();
  EXPECT_FALSE(client().isLoggedIn());
  EXPECT_FALSE(client().keptLoginWaiting());
}

// The sandbox's store made afresh under a kept app home: its serials and so
// the ids it gives start again, and the history holds those ids already.
TEST_F(ChatRestartRoadTest, AfterTheStoreIsMadeAfreshSendsAndResendsAreDelivered) {
  signUp(kMe);
  auto wang = device(kWang);
  const std::string conversation = std::string(kWang) + "_1";
  std::optional<std::optional<ImError>> opened;
  client().getConversation(services::kConversationSingle, kWang,
                           [&](const auto&, const auto& error) { opened = error; });
  ASSERT_TRUE(drive::settleUntil([&] { return opened.has_value(); }));
  std::set<std::string> ids;
  for (const char* text : {"一", "二"}) {
    auto message = sent(conversation, services::ChatMessage::textMessage(text));
    ASSERT_EQ(message->status, services::kChatStatusDone) << text;
    ids.insert(message->messageId);
  }
  // His device holds them before the store goes: the sender's answer waits
  // for no receiver (a device takes a text at its next poll, which may come
  // after it), and what the device has not taken then goes with the store.
  const std::vector<std::string> before = {"一", "二"};
  ASSERT_TRUE(drive::settleUntil([&] { return texts(*wang, std::string(kMe) + "_1") == before; }))
      << testing::PrintToString(texts(*wang, std::string(kMe) + "_1"));
  wang.reset();
  stopClient();
  sandbox_.stop();
  ASSERT_TRUE(sandbox_.start({"--reset"})) << sandbox_.errors();
  {
    // Failed messages the history kept from before: one an earlier client
    // filed under a local id, one under a serial the new store never gave.
    services::ImHistory kept(home_ / "IM" / "history.db");
    for (const auto& [id, text] : {std::pair{"m1.1~2", "没发出去"}, std::pair{"m99.1", "别的号"}}) {
      auto message = services::ChatMessage::textMessage(text);
      message->messageId = id;
      message->status = services::kChatStatusFailed;
      message->conversationKind = services::kConversationSingle;
      message->targetId = kWang;
      message->sender = services::ChatUser{kMe, {}, 0, {}, {}, {}, {}, {}};
      ASSERT_TRUE(kept.insert(kMe, conversation, *message));
    }
  }

  // The new store does not know the kept session: the login ends (made
  // again only with a platform session, which these members have none of),
  // and the member logs in again.
  startClient();
  ASSERT_TRUE(drive::settleUntil([] { return !services::Im::client().keptLoginWaits(); }));
  EXPECT_FALSE(client().isLoggedIn());
  EXPECT_FALSE(client().keptLoginWaiting());
  signUp(kMe);
  wang = device(kWang);
  for (const char* text : {"三", "四"}) {
    auto message = sent(conversation, services::ChatMessage::textMessage(text));
    EXPECT_EQ(message->status, services::kChatStatusDone) << text << " as " << message->messageId;
    EXPECT_TRUE(ids.insert(message->messageId).second) << message->messageId;
  }
  for (const char* id : {"m1.1~2", "m99.1"}) {
    auto message = client().messageById(conversation, id);
    ASSERT_TRUE(message) << id;
    sent(conversation, message);
    EXPECT_EQ(message->status, services::kChatStatusDone) << id << " as " << message->messageId;
    EXPECT_TRUE(ids.insert(message->messageId).second) << message->messageId;
  }
  // His device kept its history too.
  const std::vector<std::string> delivered = {"一", "二", "三", "四", "没发出去", "别的号"};
  ASSERT_TRUE(drive::settleUntil([&] { return texts(*wang, std::string(kMe) + "_1").size() >= 6; }))
      << testing::PrintToString(texts(*wang, std::string(kMe) + "_1"));
  EXPECT_EQ(texts(*wang, std::string(kMe) + "_1"), delivered);
  EXPECT_EQ(texts(client(), conversation),
            (std::vector<std::string>{"一", "二", "没发出去", "别的号", "三", "四"}));
}

// A text the device's history cannot keep (its disk full) is not
// acknowledged: it waits at the IM server, the device hears why once, and
// it arrives, once, when the history has room again.
TEST_F(ChatRestartRoadTest, ATextTheHistoryCannotKeepWaitsAtTheServerUntilItCan) {
  constexpr const char* kFull = kLi;
  support::SqliteRoom room(home_ / (std::string(kFull) + ".db"));
  auto mine = device(kFull);
  ASSERT_GE(room.connections(), 1u);
  ui::testing::ImEventRecorder heard;
  const std::string withWang = std::string(kWang) + "_1";
  mine->addDelegate(&heard, withWang);
  auto& wang = peer(kWang);
  room.fill();
  std::size_t sent = 0;
  while (heard.receiveErrors.empty() && sent < 300) {
    ++sent;
    done([&](auto d) { wang.sendText(kFull, "满了吗" + std::to_string(sent), d); });
    ASSERT_TRUE(drive::settleUntil(
        [&] { return heard.received.size() == sent || !heard.receiveErrors.empty(); }));
  }
  ASSERT_EQ(heard.receiveErrors.size(), 1u);
  EXPECT_EQ(heard.receiveErrors[0].code, services::kImErrorDatabaseInsert);
  EXPECT_EQ(texts(*mine, withWang).size(), sent - 1);

  room.free();
  ASSERT_TRUE(drive::settleUntil([&] { return heard.received.size() == sent; }));
  const auto kept = texts(*mine, withWang);
  ASSERT_EQ(kept.size(), sent);
  EXPECT_EQ(kept.back(), "满了吗" + std::to_string(sent));
  EXPECT_EQ(heard.receiveErrors.size(), 1u);
  mine->removeDelegate(&heard, withWang);
}

}  // namespace
