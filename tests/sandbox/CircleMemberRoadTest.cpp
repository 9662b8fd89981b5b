// The roads of the circle's members through the sandbox: from the circle tab
// a member opens his follows and a followed member's profile, unfollows and
// follows him again; sees his fans and follows one back; finds the
// registered members among the sample address book on the contacts screen
// and invites another contact by SMS; pushes of types 1 and 2 open the
// contacts and the fans; the Mine tab opens his own home page, whose share
// panel sends the link to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SandboxProcess.h"
#include "circle/AddressBookCell.h"
#include "circle/AddressBookUserCell.h"
#include "circle/AddressBookViewController.h"
#include "circle/HomePageController.h"
#include "circle/HomePageView.h"
#include "circle/MyAttentionViewController.h"
#include "circle/MyFansViewController.h"
#include "circle/MyMomentsTableView.h"
#include "circle/ProfileViewController.h"
#include "funds/MineTableView.h"
#include "funds/MineViewController.h"
#include "platform/services/AddressBook.h"
#include "platform/services/MessageComposeViewController.h"
#include "platform/services/Sharing.h"
#include "platform/ui/controllers/Application.h"
#include "shell/start/MainViewController.h"
#include "support/ClientFixture.h"
#include "support/services/ServicesDriver.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;
using sandboxtest::codeOf;

// Every test starts logged in as member 10001 on the tab at index 2, with the sandbox freshly
// started. `token` is the same session the client uses, so the direct commands in `publicList` and
// the client's screens act for the same member.
class CircleMemberRoadTest : public support::ClientFixture {
 protected:
  void SetUp() override {
    support::ClientFixture::SetUp();
    // The same file is passed to the sandbox at start and then loaded as the client's settings, so
    // the load comes after a successful start.
    const auto clientConfig = sandbox.folder() / "client.json";
    ASSERT_TRUE(sandbox.start({"--client-config", clientConfig.string()}));
    applySettings(sys::Settings::load(clientConfig));
    // `login` yields the token and the member's id; only the token is kept.
    auto session = sandbox.login("13800000001", "abc123");
    ASSERT_TRUE(session);
    token = session->first;
    // The client is handed the sandbox's session before launch, so `launchReturning` opens it as
    // an already signed-in member.
    logIn(token, 10001, "13800000001");
    launchReturning();
    ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
    // `at` throws if there are fewer than three tab buttons.
    ASSERT_TRUE(drive::tap(rootAs<haldren::MainViewController>()->tabButtons().at(2)));
  }
  // The members `userId` follows (subscribeList, rows from element 2) or his
  // fans (subscribedList, rows from element 1), as the sandbox has them.
  std::vector<long long> publicList(const char* command, int alias, std::size_t first,
                                    long long userId) {
    // Read in 10001's session whatever `userId` is, with `shareId` naming the member whose list is
    // read. Rows start at `first`; a missing answer yields an empty list.
    std::vector<long long> ids;
    auto list = sandbox.command(
        command, alias,
        {{"token", token}, {"userId", 10001}, {"shareId", userId}, {"page", 1}, {"size", 20}});
    for (std::size_t i = first; list.answer && i < list.answer->size(); ++i) {
      ids.push_back((*list.answer)[i]["userId"].get<long long>());
    }
    return ids;
  }
  std::vector<long long> followed(long long userId = 10001) {
    return publicList("subscribeList", 6413, 2, userId);
  }
  std::vector<long long> fansOf(long long userId) {
    return publicList("subscribedList", 6414, 1, userId);
  }
  // Installs a local address book built from the source tree's sample contacts.json. The sample
  // holds the numbers of members 10002, 10003 and 10004, plus non-members.
  void installSampleBook() {
    services::AddressBook::install(services::LocalAddressBook::fromFile(
        home() / "AddressBook.json",
        std::filesystem::path(HALDREN_SOURCE_DIR) / "config" / "contacts.json"));
  }
  // The contacts screen once the phone's permission is given and the
  // registered members among the sample book (10002, 10003, 10004) are in.
  std::shared_ptr<haldren::AddressBookViewController> contactsWithTheBookShown() {
    auto contacts = std::dynamic_pointer_cast<haldren::AddressBookViewController>(topScreen());
    if (!contacts || !drive::tapAlertButton("好")) return nullptr;
    if (!waitFor([&] { return contacts->downloadContractArray().size() == 3; }, 10)) return nullptr;
    return contacts;
  }
  // A push as the phone delivers it while the app is open: its alert, then
  // "去看看".
  void receivePush(int type) {
    // The notification is delivered on the main run loop, as the phone would deliver it. The first
    // drain lets its alert appear; the second lets the screen that "去看看" opens be pushed before
    // the caller inspects it.
    sys::RunLoop::main().turn([&] {
      ui::Application::shared().receiveRemoteNotification(
          {{"aps", {{"alert", "好友动态"}}}, {"type", type}});
    });
    drain();
    // An assertion in a void helper only returns from it, so the caller continues after a failure
    // here.
    ASSERT_TRUE(drive::tapAlertButton("去看看")) << screenText();
    drain();
  }

  // Started in SetUp; the client's settings come from its client.json.
  sandboxtest::SandboxProcess sandbox;
  std::string token;
};

TEST_F(CircleMemberRoadTest, FollowsFansAndAProfileWithItsFollowButton) {
  ASSERT_TRUE(drive::tapText("我的粉丝")) << screenText();
  auto fans = std::dynamic_pointer_cast<haldren::MyFansViewController>(topScreen());
  ASSERT_TRUE(fans);
  // Seed: 10001's fans are 10002 and 10003, and he follows both back.
  ASSERT_TRUE(waitFor([&] { return fans->dataArr().size() == 2; }, 10)) << screenText();
  EXPECT_TRUE(fans->dataArr()[0].isFollowed());
  ASSERT_TRUE(drive::tapBack());

  ASSERT_TRUE(drive::tapText("我的关注")) << screenText();
  auto follows = std::dynamic_pointer_cast<haldren::MyAttentionViewController>(topScreen());
  ASSERT_TRUE(follows);
  ASSERT_TRUE(waitFor([&] { return follows->subscribeArray().size() == 2; }, 10));
  // Row 0 of the follows is 10002, the first of the seed list.
  ASSERT_TRUE(drive::tapRow(follows->tableView(), {0, 0})) << drive::listError();
  auto profile = std::dynamic_pointer_cast<haldren::ProfileViewController>(topScreen());
  ASSERT_TRUE(profile) << screenText();
  EXPECT_EQ(profile->shareId(), 10002);
  auto button = profile->profileView()->userView()->subscribeBtn();
  // The button shows selected while the member follows the profile's owner.
  ASSERT_TRUE(waitFor([&] { return button->isSelected(); }, 10));

  ASSERT_TRUE(drive::tap(button));
  ASSERT_TRUE(waitFor([&] { return !button->isSelected(); }, 10));
  // Unfollowing from the profile removes 10002 on the server. 10002's fans list becomes empty, so
  // 10001 was his only fan.
  EXPECT_EQ(followed(), std::vector<long long>{10003});
  EXPECT_EQ(fansOf(10002), std::vector<long long>{});  // the other side
  ASSERT_TRUE(drive::tap(button));
  ASSERT_TRUE(waitFor([&] { return button->isSelected(); }, 10));
  // Following again appends him at the end: {10003, 10002} instead of the seed order.
  EXPECT_EQ(followed(), (std::vector<long long>{10003, 10002}));
}

TEST_F(CircleMemberRoadTest, ContactsScreenMarksTheRegisteredMembersOfTheSampleBook) {
  installSampleBook();
  ASSERT_TRUE(drive::tapText("通讯录好友")) << screenText();
  auto contacts = contactsWithTheBookShown();
  ASSERT_TRUE(contacts) << screenText();
  std::vector<long long> registered;
  for (const auto& row : contacts->downloadContractArray()) {
    registered.push_back(row["contactId"].get<long long>());
  }
  // Sorted because only the set of registered members is checked, not their order.
  std::sort(registered.begin(), registered.end());
  EXPECT_EQ(registered, (std::vector<long long>{10002, 10003, 10004}));
  EXPECT_TRUE(drive::isShown("TessaroID:10004")) << screenText();
  // The "Z" key of `contractsDic` holds at least one contact of the sample book.
  EXPECT_FALSE(contacts->contractsDic().at("Z").empty());

  // Follow 10004 from his row: the sandbox has it.
  long row = -1;
  for (std::size_t i = 0; i < contacts->downloadContractArray().size(); ++i) {
    // If 10004 is not found, `row` stays -1, the row lookup yields no cell, and the assertion
    // below fails.
    if (contacts->downloadContractArray()[i]["contactId"] == 10004) row = static_cast<long>(i);
  }
  auto cell = std::dynamic_pointer_cast<haldren::AddressBookCell>(
      drive::showRow(contacts->tableView(), {0, row}));
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->attentionBtn()->isSelected());
  ASSERT_TRUE(drive::tap(cell->attentionBtn()));
  ASSERT_TRUE(waitFor([&] { return cell->attentionBtn()->isSelected(); }, 10));
  EXPECT_EQ(followed(), (std::vector<long long>{10002, 10003, 10004}));
  // The server agrees with the button: 10001 is added after 10003 among 10004's fans.
  EXPECT_EQ(fansOf(10004), (std::vector<long long>{10003, 10001}));  // the other side
}

// The member's own number in his book is a member's: it shows among the
// registered members, and no invitation is offered to it.
TEST_F(CircleMemberRoadTest, TheMembersOwnNumberInHisBookShowsAsARegisteredMember) {
  std::ifstream sampleFile(std::filesystem::path(HALDREN_SOURCE_DIR) / "config" / "contacts.json");
  sys::Value book = sys::Value::parse(sampleFile);
  // The own number is written with dashes, "138-0000-0001". It is still matched to 10001, so the
  // number's dashes do not prevent the match.
  book["people"].push_back({{"compositeName", "我自己"}, {"phoneNumbers", {"138-0000-0001"}}});
  const auto bookWithMe = home() / "book-with-me.json";
  std::ofstream(bookWithMe) << book.dump();
  services::AddressBook::install(
      services::LocalAddressBook::fromFile(home() / "AddressBook.json", bookWithMe));
  ASSERT_TRUE(drive::tapText("通讯录好友")) << screenText();
  auto contacts = std::dynamic_pointer_cast<haldren::AddressBookViewController>(topScreen());
  ASSERT_TRUE(contacts);
  // The permission alert is confirmed on this first visit only; the second visit below taps no
  // alert.
  ASSERT_TRUE(drive::tapAlertButton("好")) << screenText();
  ASSERT_TRUE(waitFor([&] { return contacts->downloadContractArray().size() == 4; }, 10))
      << screenText();
  std::vector<long long> registered;
  for (const auto& row : contacts->downloadContractArray()) {
    registered.push_back(row["contactId"].get<long long>());
  }
  std::sort(registered.begin(), registered.end());
  // Four registered members now: the three of the sample plus 10001 himself.
  EXPECT_EQ(registered, (std::vector<long long>{10001, 10002, 10003, 10004}));
  EXPECT_TRUE(drive::isShown("TessaroID:10001")) << screenText();
  // The next visit sorts the book knowing its members: no invitation to him.
  ASSERT_TRUE(drive::tapBack());
  ASSERT_TRUE(drive::tapText("通讯录好友")) << screenText();
  contacts = std::dynamic_pointer_cast<haldren::AddressBookViewController>(topScreen());
  ASSERT_TRUE(contacts);
  ASSERT_TRUE(waitFor([&] { return contacts->downloadContractArray().size() == 4; }, 10))
      << screenText();
  // Each key of `contractsDic` maps to pairs whose second element is a phone number, as the check
  // compares; the own number must be in none of them.
  for (const auto& [key, pairs] : contacts->contractsDic()) {
    for (const auto& pair : pairs) {
      EXPECT_NE(pair.second, "13800000001") << "offered an invitation under " << key;
    }
  }
}

TEST_F(CircleMemberRoadTest, AFanIsFollowedBackFromTheFansList) {
  // Unfollows 10002 first, so he is a fan who is not followed back.
  ASSERT_EQ(codeOf(sandbox.command("unSubscribeUser", 6416,
                                   {{"token", token}, {"userId", 10001}, {"shareUserId", 10002}})),
            0);
  ASSERT_TRUE(drive::tapText("我的粉丝")) << screenText();
  auto fans = std::dynamic_pointer_cast<haldren::MyFansViewController>(topScreen());
  ASSERT_TRUE(fans);
  ASSERT_TRUE(waitFor([&] { return fans->dataArr().size() == 2; }, 10)) << screenText();
  long row = -1;
  for (std::size_t i = 0; i < fans->dataArr().size(); ++i) {
    if (fans->dataArr()[i].userId == 10002) row = static_cast<long>(i);
  }
  ASSERT_GE(row, 0);
  EXPECT_FALSE(fans->dataArr()[row].isFollowed());
  auto cell = drive::showRow(fans->tableView(), {0, row});
  // The follow button of fan row `row` carries the tag 100 + row, for example 101 for the second
  // row.
  auto button = std::dynamic_pointer_cast<ui::Button>(cell->viewWithTag(100 + row));
  ASSERT_TRUE(button) << screenText();
  ASSERT_TRUE(drive::tap(button));
  ASSERT_TRUE(waitFor([&] { return fans->dataArr()[row].isFollowed(); }, 10));
  // Following back appends 10002 to 10001's follows, and 10001 becomes 10002's only fan.
  EXPECT_EQ(followed(), (std::vector<long long>{10003, 10002}));
  EXPECT_EQ(fansOf(10002), std::vector<long long>{10001});
}

TEST_F(CircleMemberRoadTest, AContactWhoIsNoMemberIsInvitedBySms) {
  installSampleBook();
  ASSERT_TRUE(drive::tapText("通讯录好友")) << screenText();
  auto contacts = contactsWithTheBookShown();
  ASSERT_TRUE(contacts) << screenText();
  // The first contact cell with a phone number, which is taken as the one to invite.
  auto invited = drive::findFirst<haldren::AddressBookUserCell>(
      [](const haldren::AddressBookUserCell& cell) { return !cell.mobileNbr().empty(); });
  ASSERT_TRUE(invited) << screenText();
  const std::string number = invited->mobileNbr();
  ASSERT_TRUE(drive::tap(invited->invitationBtn())) << drive::lastError();
  auto composer = services::MessageComposeViewController::showing();
  ASSERT_TRUE(composer) << screenText();
  EXPECT_EQ(composer->recipients(), std::vector<std::string>{number});
  // The body carries the link to 10001's own home page.
  EXPECT_NE(composer->body().find("/myhomepage?userId=10001"), std::string::npos);
  // Answering the composer with Sent leaves the tip "发送成功" on the contacts screen, which is on top
  // again.
  ASSERT_TRUE(drive::answerSms(services::MessageComposeResult::Sent)) << drive::servicesError();
  EXPECT_EQ(contacts->tipLabel()->text(), "发送成功");
  EXPECT_EQ(topScreen(), contacts);
}

TEST_F(CircleMemberRoadTest, PushesOfTypesOneAndTwoOpenTheContactsAndTheFans) {
  installSampleBook();
  // A type-1 push opens the contacts screen, whose permission alert the helper confirms.
  receivePush(1);
  ASSERT_TRUE(contactsWithTheBookShown()) << screenText();
  ASSERT_TRUE(drive::tapBack());

  receivePush(2);
  auto fans = std::dynamic_pointer_cast<haldren::MyFansViewController>(topScreen());
  ASSERT_TRUE(fans) << screenText();
  ASSERT_TRUE(waitFor([&] { return fans->dataArr().size() == 2; }, 10)) << screenText();
  // A second push of type 2 while the fans are open pushes nothing.
  const auto depth = drive::navigationStack().size();
  receivePush(2);
  EXPECT_EQ(topScreen(), fans);
  EXPECT_EQ(drive::navigationStack().size(), depth);
}

TEST_F(CircleMemberRoadTest, OwnHomePageFromTheMineTabListsHisMomentsAndSharesItsLink) {
  // The local sharing service records each share sent, so `sent` can be read back.
  auto sharing = services::Sharing::installLocal();
  ASSERT_TRUE(drive::tap(rootAs<haldren::MainViewController>()->tabButtons().at(3)));
  auto mine = std::dynamic_pointer_cast<haldren::MineViewController>(topScreen());
  ASSERT_TRUE(mine) << screenText();
  // Waits for the Mine screen's indicator to stop, then lets the layout settle before dragging.
  // The drag of 200 brings "我的主页" into view.
  ASSERT_TRUE(waitFor([&] { return !mine->indicator()->isAnimating(); }, 10));
  drive::settle();
  ASSERT_TRUE(drive::dragUp(mine->mineTableView(), 200)) << drive::lastError();
  ASSERT_TRUE(drive::tapText("我的主页")) << screenText();
  auto page = std::dynamic_pointer_cast<haldren::HomePageController>(topScreen());
  ASSERT_TRUE(page) << screenText();
  const auto& moments = page->homePageView()->myMomentsTableView();
  ASSERT_TRUE(waitFor([&] { return moments->momentsList().size() == 1; }, 10)) << screenText();
  EXPECT_EQ(moments->momentsList()[0]->momentId(), 5001);
  ASSERT_TRUE(waitFor([] { return drive::isShown("小明"); }, 10)) << screenText();
  // His projects in operation, each with the share still open that the
  // square shows: 稳盈一号 has 320 000 of 500 000 (not his own 10 000).
  ASSERT_TRUE(waitFor([] { return drive::isShown("剩余36.00%"); }, 10)) << screenText();
  // Counting only his own 10 000 would leave 490 000 of 500 000, that is 98%. The open share of
  // 180 000 is 36%.
  EXPECT_FALSE(drive::isShown("剩余98.00%")) << screenText();
  // The "我的嘚瑟" tab shows the text of his moment 5001.
  ASSERT_TRUE(drive::tapText("我的嘚瑟"));
  EXPECT_TRUE(drive::isShown("合作二号运行稳定，收益不错，大家一起来看看")) << screenText();

  ASSERT_TRUE(drive::tap(page->shareButton()));
  ASSERT_NE(sharing->openPanel(), nullptr);
  ASSERT_TRUE(sharing->pickPlatform(services::SharePlatform::SinaWeibo));
  // The web server comes from the client settings loaded in SetUp.
  const std::string link = settings().webServer + "/myhomepage?userId=10001";
  EXPECT_EQ(sharing->sent().back().data.text,
            "投资就是跟对人，圈子对了，事就成了，我在Haldren投资圈，" + link);
  ASSERT_TRUE(drive::tap(page->shareButton()));
  ASSERT_TRUE(sharing->pickPlatform(services::SharePlatform::WechatSession));
  // The WeChat session share carries the link as its url, not in the text.
  EXPECT_EQ(sharing->sent().back().data.url, link);
}

}  // namespace
