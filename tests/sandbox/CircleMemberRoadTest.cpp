// The roads of the circle's members through the sandbox: from the circle tab
// a member opens his follows and a followed member's profile, unfollows and
// follows him again; sees his fans; and finds the registered members among
// the sample address book on the contacts screen.
#include <gtest/gtest.h>

#include "SandboxProcess.h"
#include "circle/AddressBookCell.h"
#include "circle/AddressBookViewController.h"
#include "circle/MyAttentionViewController.h"
#include "circle/MyFansViewController.h"
#include "circle/ProfileViewController.h"
#include "platform/services/AddressBook.h"
#include "shell/MainViewController.h"
#include "support/ClientFixture.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;

class CircleMemberRoadTest : public support::ClientFixture {
 protected:
  void SetUp() override {
    support::ClientFixture::SetUp();
    const auto clientConfig = sandbox.folder() / "client.json";
    ASSERT_TRUE(sandbox.start({"--client-config", clientConfig.string()}));
    applySettings(sys::Settings::load(clientConfig));
    auto session = sandbox.login("13800000001", "abc123");
    ASSERT_TRUE(session);
    token = session->first;
    logIn(token, 10001, "13800000001");
    launchReturning();
    ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
    ASSERT_TRUE(drive::tap(rootAs<haldren::MainViewController>()->tabButtons().at(2)));
  }
  // The members 10001 follows, as the sandbox has them.
  std::vector<long long> followed() {
    std::vector<long long> ids;
    auto list = sandbox.command("subscribeList", 6413,
                                {{"userId", 10001}, {"shareId", 10001}, {"page", 1}, {"size", 20}});
    for (std::size_t i = 2; list.answer && i < list.answer->size(); ++i) {
      ids.push_back((*list.answer)[i]["userId"].get<long long>());
    }
    return ids;
  }

  sandboxtest::SandboxProcess sandbox;
  std::string token;
};

TEST_F(CircleMemberRoadTest, FollowsFansAndAProfileWithItsFollowButton) {
  ASSERT_TRUE(drive::tapText("我的粉丝")) << screenText();
  auto fans = std::dynamic_pointer_cast<haldren::MyFansViewController>(topScreen());
  ASSERT_TRUE(fans);
  ASSERT_TRUE(waitFor([&] { return fans->dataArr().size() == 2; }, 10)) << screenText();
  EXPECT_TRUE(fans->dataArr()[0].isFollowed());
  ASSERT_TRUE(drive::tapBack());

  ASSERT_TRUE(drive::tapText("我的关注")) << screenText();
  auto follows = std::dynamic_pointer_cast<haldren::MyAttentionViewController>(topScreen());
  ASSERT_TRUE(follows);
  ASSERT_TRUE(waitFor([&] { return follows->subscribeArray().size() == 2; }, 10));
  ASSERT_TRUE(drive::tapRow(follows->tableView(), {0, 0})) << drive::listError();
  auto profile = std::dynamic_pointer_cast<haldren::ProfileViewController>(topScreen());
  ASSERT_TRUE(profile) << screenText();
  EXPECT_EQ(profile->shareId(), 10002);
  auto button = profile->profileView()->userView()->subscribeBtn();
  ASSERT_TRUE(waitFor([&] { return button->isSelected(); }, 10));

  ASSERT_TRUE(drive::tap(button));
  ASSERT_TRUE(waitFor([&] { return !button->isSelected(); }, 10));
  EXPECT_EQ(followed(), std::vector<long long>{10003});
  ASSERT_TRUE(drive::tap(button));
  ASSERT_TRUE(waitFor([&] { return button->isSelected(); }, 10));
  EXPECT_EQ(followed(), (std::vector<long long>{10003, 10002}));
}

TEST_F(CircleMemberRoadTest, ContactsScreenMarksTheRegisteredMembersOfTheSampleBook) {
  auto book = services::LocalAddressBook::fromFile(
      home() / "AddressBook.json",
      std::filesystem::path(HALDREN_SOURCE_DIR) / "config" / "contacts.json");
  services::AddressBook::install(book);
  ASSERT_TRUE(drive::tapText("通讯录好友")) << screenText();
  auto contacts = std::dynamic_pointer_cast<haldren::AddressBookViewController>(topScreen());
  ASSERT_TRUE(contacts);
  ASSERT_TRUE(drive::tapAlertButton("好")) << screenText();
  ASSERT_TRUE(waitFor([&] { return contacts->downloadContractArray().size() == 3; }, 10))
      << screenText();
  std::vector<long long> registered;
  for (const auto& row : contacts->downloadContractArray()) {
    registered.push_back(row["contactId"].get<long long>());
  }
  std::sort(registered.begin(), registered.end());
  EXPECT_EQ(registered, (std::vector<long long>{10002, 10003, 10004}));
  EXPECT_TRUE(drive::isShown("TessaroID:10004")) << screenText();
  EXPECT_FALSE(contacts->contractsDic().at("Z").empty());

  // Follow 10004 from his row: the sandbox has it.
  long row = -1;
  for (std::size_t i = 0; i < contacts->downloadContractArray().size(); ++i) {
    if (contacts->downloadContractArray()[i]["contactId"] == 10004) row = static_cast<long>(i);
  }
  auto cell = std::dynamic_pointer_cast<haldren::AddressBookCell>(
      drive::showRow(contacts->tableView(), {0, row}));
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->attentionBtn()->isSelected());
  ASSERT_TRUE(drive::tap(cell->attentionBtn()));
  ASSERT_TRUE(waitFor([&] { return cell->attentionBtn()->isSelected(); }, 10));
  EXPECT_EQ(followed(), (std::vector<long long>{10002, 10003, 10004}));
}

}  // namespace
