/*
 * Tests the placeholder view shown when a list has no rows. The view picks one of two forms,
 * logged-out or logged-in, from the login state at the moment it is constructed. Its action button
 * pushes a screen onto the navigation stack that holds it. The fixture's showInList builds a
 * window whose root is a navigation controller over a plain base controller, then adds the view to
 * that controller's view so a tap has a stack to push onto. The login state is set through app()
 * or logIn() before the view is made; changing it afterwards leaves an existing view as it was.
 */
#include "shell/widgets/NoDataView.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Window.h"
#include "shell/base/BaseViewController.h"
#include "support/ClientFixture.h"

namespace {

using haldren::NoDataView;

class NoDataViewTest : public support::ClientFixture {
 protected:
  // The friends' list stands in a navigation stack; the view is put in it.
  std::shared_ptr<NoDataView> showInList() {
    // The frame is 603 high, while the first test expects a 617-high content view, so the
    // content's size does not follow this frame.
    auto view = std::make_shared<NoDataView>(ui::Rect(0, 0, 375, 603));
    list_ = std::make_shared<haldren::BaseViewController>();
    // The stack holds only list_ at this point, which is why the tap tests expect a count of 2
    // after a push and 1 when nothing is pushed.
    navigation_ = std::make_shared<ui::NavigationController>(list_);
    window_ = std::make_shared<ui::Window>();
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
    list_->view()->addSubview(view);
    return view;
  }
  // The colour of the text's characters, one per character.
  static std::vector<ui::Color> colours(const ui::Label& label) {
    std::vector<ui::Color> out;
    const auto& text = *label.attributedText();
    // The label's textColor is passed to colorAt as the default, so characters without a colour of
    // their own compare as that colour.
    for (std::size_t i = 0; i < text.length(); ++i)
      out.push_back(text.colorAt(i, label.textColor()));
    return out;
  }

  std::shared_ptr<haldren::BaseViewController> list_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(NoDataViewTest, TheVariantFollowsTheLoginStateAtCreation) {
  const ui::Color grey = ui::Color::white(0.35);
  const ui::Color blue = ui::Color::rgb(0.145, 0.482, 1.0);
  struct Case {
    bool loggedIn;
    const char* picture;
    ui::Rect pictureFrame;
    const char* text;
    std::vector<ui::Color> colours;
    long tag;
  };
  // Each colour list has one entry per character of its text: ten for the logged-out text with the
  // first two blue, and eight for the logged-in text with the third and fourth blue. The two forms
  // also differ in picture, picture frame and button tag.
  const Case cases[] = {
      {false,
       "好友未登录.png",
       {0, 0, 375, 375},
       "登录查看你的好友项目",
       {blue, blue, grey, grey, grey, grey, grey, grey, grey, grey},
       200},
      {true,
       "广场无项目.png",
       {0, 0, 375, 617},
       "点击邀请你的好友",
       {grey, grey, blue, blue, grey, grey, grey, grey},
       100},
  };
  for (const Case& c : cases) {
    // The state is set before each construction because the form is fixed when the view is built.
    app()->setIsLogin(c.loggedIn);
    NoDataView view({0, 0, 375, 603});
    const char* what = c.loggedIn ? "logged in" : "logged out";
    EXPECT_EQ(view.backgroundColor(), ui::Color::whiteColor()) << what;
    // The content view is 617 high in both forms, taller than the 603-point frame; the picture is
    // 375 square when logged out and covers the full 617 when logged in.
    EXPECT_EQ(view.contentView()->frame(), ui::Rect(0, 0, 375, 617)) << what;
    EXPECT_EQ(view.pictureView()->image()->name(), c.picture) << what;
    EXPECT_EQ(view.pictureView()->frame(), c.pictureFrame) << what;
    EXPECT_EQ(view.actionButton()->frame(), ui::Rect(0, 492, 375, 75)) << what;
    EXPECT_EQ(view.actionButton()->tag(), c.tag) << what;
    EXPECT_EQ(view.actionButton()->backgroundColor(), ui::Color::clear()) << what;
    EXPECT_EQ(view.textLabel()->frame(), ui::Rect(0, 0, 375, 50)) << what;
    EXPECT_EQ(view.textLabel()->text(), c.text) << what;
    EXPECT_EQ(view.textLabel()->textAlignment(), ui::TextAlignment::Center) << what;
    EXPECT_EQ(colours(*view.textLabel()), c.colours) << what;
  }
}

TEST_F(NoDataViewTest, MadeLoggedOutItKeepsItsLoginButtonAfterALogin) {
  auto view = showInList();
  // Logging in after the view exists changes none of its tag, text or picture.
  logIn();
  EXPECT_EQ(view->actionButton()->tag(), NoDataView::kLoginTag);
  EXPECT_EQ(view->textLabel()->text(), "登录查看你的好友项目");
  EXPECT_EQ(view->pictureView()->image()->name(), "好友未登录.png");

  // With kLoginTag the tap pushes LoginViewController over list_, making two controllers.
  ASSERT_TRUE(view->actionButton()->tap());
  ASSERT_EQ(navigation_->viewControllers().size(), 2u);
  EXPECT_EQ(navigation_->topViewController()->className(), "LoginViewController");

  // Only a new view shows the logged-in form.
  NoDataView fresh({0, 0, 375, 603});
  EXPECT_EQ(fresh.actionButton()->tag(), NoDataView::kInviteTag);
}

TEST_F(NoDataViewTest, TheInviteButtonOpensTheContactsScreen) {
  logIn();
  auto view = showInList();
  // Logged in before creation, the button carries kInviteTag, and its tap pushes
  // AddressBookViewController.
  ASSERT_TRUE(view->actionButton()->tap());
  ASSERT_EQ(navigation_->viewControllers().size(), 2u);
  EXPECT_EQ(navigation_->topViewController()->className(), "AddressBookViewController");
}

TEST_F(NoDataViewTest, OtherTagsAndViewsOffAStackOpenNothing) {
  auto view = showInList();
  // 300 matches neither tag of the first test, 200 or 100, so the tap pushes nothing and the stack
  // keeps list_ alone.
  view->actionButton()->setTag(300);
  ASSERT_TRUE(view->actionButton()->tap());
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);

  // Not on any screen: nowhere to push, and nothing breaks.
  NoDataView loose({0, 0, 375, 603});
  EXPECT_TRUE(loose.actionButton()->tap());
}

}  // namespace
