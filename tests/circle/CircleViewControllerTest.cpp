// The circle tab: its two looks, its header and rows, and where each entry
// leads.
#include "circle/CircleViewController.h"

#include <gtest/gtest.h>

#include "CircleFixture.h"
#include "circle/MomentsController.h"
#include "platform/ui/driver/Dump.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

using haldren::CircleTableView;
using haldren::CircleViewController;
namespace drive = ui::testing;

class CircleViewControllerTest : public circletest::CircleFixture {
 protected:
  std::shared_ptr<CircleViewController> circle() {
    return std::dynamic_pointer_cast<CircleViewController>(topScreen());
  }
  // Commands other than the start-up's own and the lists the other tab
  // roots load when their views load.
  std::size_t circleCommands() {
    std::size_t count = 0;
    for (const auto& command : server().received()) {
      if (command.command != "userInfo" && command.command != "controlLine" &&
          command.command != "buyNowAvailableProjectList" &&
          command.command != "grandProjectList") {
        ++count;
      }
    }
    return count;
  }
};

TEST_F(CircleViewControllerTest, VisitorSeesOnlyThePicture) {
  openCircleTab(false);
  auto tab = circle();
  ASSERT_TRUE(tab) << screenText();
  EXPECT_FALSE(tab->isLogin());
  ASSERT_TRUE(tab->loggedOutView());
  EXPECT_EQ(tab->loggedOutView()->image()->name(), "圈子未登录.png");
  EXPECT_EQ(tab->loggedOutView()->frame(), ui::Rect(0, 0, 375, 667 - 114));
  EXPECT_TRUE(tab->circleTableView()->isHidden());
  EXPECT_FALSE(drive::isShown("好友圈"));
  EXPECT_FALSE(drive::tapText("我的粉丝"));
}

TEST_F(CircleViewControllerTest, MemberSeesHeaderButtonsAndRowsAndNothingIsLoaded) {
  openCircleTab();
  auto tab = circle();
  ASSERT_TRUE(tab) << screenText();
  EXPECT_TRUE(tab->isLogin());
  EXPECT_FALSE(tab->loggedOutView());
  auto table = tab->circleTableView();
  EXPECT_EQ(table->frame(), ui::Rect(0, 0, 375, 617));
  EXPECT_EQ(table->style(), ui::TableViewStyle::Grouped);

  // On a 375-point screen: a 130-point header of three 125 x 100 buttons
  // with 35-point pictures.
  const auto& header = table->headerView();
  EXPECT_EQ(header->frame().height(), 130);
  ASSERT_EQ(header->subviews().size(), 3u);
  const char* captions[] = {"我的关注", "我的粉丝", "通讯录好友"};
  for (std::size_t i = 0; i < 3; ++i) {
    auto button = std::dynamic_pointer_cast<ui::Button>(header->subviews()[i]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), ui::Rect(125.0 * static_cast<double>(i), 0, 125, 100));
    EXPECT_EQ(button->tag(), 100 + static_cast<long>(i));
    EXPECT_EQ(button->subviews().at(0)->frame(), ui::Rect(45, 10, 35, 35));
    EXPECT_TRUE(drive::isShown(captions[i]));
  }
  // The tab lies below the opaque bar: every button, its picture included,
  // is where a finger reaches it, not under the bar.
  EXPECT_EQ(tab->view()->frame().y(), 64);
  for (const auto& button : header->subviews()) {
    EXPECT_GE(button->frameInWindow().y(), 64) << ui::dump(button);
  }
  for (const char* text :
       {"好友圈", "分享投资心得，一起投资吧", "投资资讯", "最优质的资讯在哪里!", "最近联系人"}) {
    EXPECT_TRUE(drive::isShown(text)) << text;
  }
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 70);

  // Coming back into view loads nothing either.
  ASSERT_TRUE(drive::tapText("好友圈"));
  ASSERT_TRUE(waitFor([&] { return !received("momentsList").empty(); }));
  server().reset();
  ASSERT_TRUE(drive::tapBack());
  drain();
  EXPECT_EQ(circleCommands(), 0u);
}

TEST_F(CircleViewControllerTest, EntriesOpenTheirScreens) {
  openCircleTab();
  ASSERT_TRUE(circle());

  ASSERT_TRUE(drive::tapText("投资资讯"));
  ASSERT_TRUE(drive::topAlert());
  EXPECT_EQ(drive::topAlert()->title(), "敬请期待");
  EXPECT_EQ(drive::topAlert()->message(), "");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_TRUE(circle());

  ASSERT_TRUE(drive::tapText("最近联系人"));
  auto conversations = opened("ORVOConversationListViewController");
  ASSERT_TRUE(conversations) << screenText();
  EXPECT_TRUE(conversations->hidesBottomBarWhenPushed());
  EXPECT_EQ(conversations->properties(), sys::Value::object());
  ASSERT_TRUE(drive::tapBack());

  ASSERT_TRUE(drive::tapText("我的关注"));
  EXPECT_TRUE(opened("MyAttentionViewController")) << screenText();
  ASSERT_TRUE(drive::tapBack());
  ASSERT_TRUE(drive::tapText("我的粉丝"));
  EXPECT_EQ(topScreen()->title(), "我的粉丝");
  ASSERT_TRUE(drive::tapBack());

  ASSERT_TRUE(drive::tapText("好友圈"));
  auto moments = std::dynamic_pointer_cast<haldren::MomentsController>(topScreen());
  ASSERT_TRUE(moments) << screenText();
  EXPECT_TRUE(moments->hidesBottomBarWhenPushed());
  // The tab roots load their own lists meanwhile: wait for this one.
  ASSERT_TRUE(waitFor([&] { return !received("momentsList").empty(); }));
  auto sent = received("momentsList");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].pair(), sys::Value::parse(R"([{"command": "momentsList", "alias": 6402},
      {"token": "tok-10001", "userId": 10001, "page": 1, "size": 10}])"));
}

}  // namespace
