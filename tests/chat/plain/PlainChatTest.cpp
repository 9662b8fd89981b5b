// The plain chat screen: it shows its own conversation's messages only,
// sorts them into the member's and the others' rows by the logged-in IM
// user, adds each sent message once, only logs failures, shows a picked
// picture without sending it; its rows' bubbles; and the input bar's moves.
#include <gtest/gtest.h>

#include "chat/ChatFixture.h"
#include "chat/ChatScreens.h"
#include "chat/ConversationFixture.h"
#include "chat/common/ORVOStringUtils.h"
#include "chat/plain/ChatController.h"
#include "chat/plain/ChatTableView.h"
#include "chat/plain/ChatView.h"
#include "chat/plain/MeChatCell.h"
#include "chat/plain/OtherChatCell.h"
#include "platform/foundation/Log.h"
#include "platform/ui/alerts/ProgressHUD.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/ScreenRegistry.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;
using haldren::ChatController;
using haldren::ChatView;

// Each test opens the plain chat through the screen registry, not by constructing it, so the
// registration in SetUp must come before openPlainChat; navigation_ holds the stack the chat is
// pushed onto for the rest of the test.
class PlainChatScreenTest : public chattest::ChatFixture {
 protected:
  void SetUp() override {
    chattest::ChatFixture::SetUp();
    // The base fixture's SetUp runs first; the chat screens are registered next because
    // ScreenRegistry::create finds the controller only by its class name.
    haldren::registerChatScreens();
  }

  // The plain chat of `conversation`, opened by class name, on a stack of
  // its own.
  std::shared_ptr<ChatController> openPlainChat(const sys::Value& properties) {
    // A fresh stack with an empty root each time, so the pushed chat is its top and no screen from
    // an earlier test takes part.
    navigation_ =
        std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    drive::show(navigation_);
    // If create returns nothing or a controller of another class, the cast gives null: EXPECT_TRUE
    // records the failure and the early return hands null to the caller's ASSERT_TRUE.
    auto screen = std::dynamic_pointer_cast<ChatController>(
        haldren::ScreenRegistry::create(ChatController::kClassName, properties));
    EXPECT_TRUE(screen);
    if (!screen) return nullptr;
    // Pushed without animation and then settled, so the table has loaded its history before the
    // caller reads any row.
    navigation_->pushViewController(screen, false);
    chattest::settleScreens();
    return screen;
  }

  // The rows as "me: text" or "other: text", top to bottom.
  static std::vector<std::string> plainRows(ChatController& screen) {
    std::vector<std::string> out;
    auto table = screen.chatView()->table();
    // Only section 0 is read. Each row's cell is built through the driver, and its class decides
    // the side: a MeChatCell counts as the member's, any other cell as the others'. A cell that is
    // not a ChatTextCell gives "?", so a wrong kind shows up in the comparison instead of
    // crashing.
    for (long i = 0; i < table->numberOfRowsInSection(0); ++i) {
      auto cell = drive::showRow(table, ui::IndexPath::forRow(i, 0));
      const bool mine = std::dynamic_pointer_cast<haldren::MeChatCell>(cell) != nullptr;
      auto text = std::dynamic_pointer_cast<haldren::ChatTextCell>(cell);
      out.push_back(std::string(mine ? "me: " : "other: ") + (text ? text->label()->text() : "?"));
    }
    return out;
  }

  // Sends without going through any screen, so a test can put the member's own message into the
  // conversation before a chat is opened.
  void sendOwn(const std::string& conversationId, const std::string& text) {
    im().sendMessage(conversationId, services::ChatMessage::textMessage(text));
    drain();
  }

  // Types `text` and taps the send button.
  void typeAndSend(ChatController& screen, const std::string& text) {
    // An ASSERT inside a void helper ends only this helper, so the calling test goes on after a
    // failed type or tap; settling afterwards lets the send's result reach the table.
    auto field = screen.chatView()->textView();
    ASSERT_TRUE(drive::type(field, text));
    ASSERT_TRUE(drive::tap(screen.chatView()->sendButton()));
    chattest::settleScreens();
  }

  std::shared_ptr<ui::NavigationController> navigation_;
};

TEST_F(PlainChatScreenTest, ShowsItsOwnConversationOnlyWithTheMembersRowsOnTheRight) {
  const auto partner = single();
  ASSERT_TRUE(im().receiveText(chattest::kPartner, "你好"));
  drain();
  sendOwn(partner.conversationId(), "在呢");
  // A third member's message belongs to another conversation; the chat opened for 10002 must leave
  // it out.
  ASSERT_TRUE(im().receiveText("HDQ10003", "别处的消息"));
  drain();

  // userId 10002 picks the partner. The received message shows as "other", the member's reply as
  // "me", in the order they happened.
  auto screen = openPlainChat({{"userId", 10002}});
  ASSERT_TRUE(screen);
  EXPECT_EQ(plainRows(*screen), (std::vector<std::string>{"other: 你好", "me: 在呢"}));
  EXPECT_TRUE(screen->isNoOtherMessage());

  // While the screen shows: the partner's message joins, another member's not.
  ASSERT_TRUE(im().receiveText("HDQ10003", "还是别处"));
  ASSERT_TRUE(im().receiveText(chattest::kPartner, "晚上见"));
  drain();
  chattest::settleScreens();
  EXPECT_EQ(plainRows(*screen),
            (std::vector<std::string>{"other: 你好", "me: 在呢", "other: 晚上见"}));
}

// Two sends through the input bar: each must give exactly one row and one history entry, and the
// field is emptied after each.
TEST_F(PlainChatScreenTest, EachSentMessageHasOneRow) {
  auto screen = openPlainChat({{"userId", 10002}});
  ASSERT_TRUE(screen);
  typeAndSend(*screen, "第一条");
  typeAndSend(*screen, "第二条");
  EXPECT_EQ(plainRows(*screen), (std::vector<std::string>{"me: 第一条", "me: 第二条"}));
  // HDQ10002_1 is the history the test reads for this chat; two sends must leave exactly two
  // entries in it.
  EXPECT_EQ(history("HDQ10002_1").size(), 2u);
  EXPECT_EQ(screen->chatView()->textView()->text(), "");
}

TEST_F(PlainChatScreenTest, FailuresAreOnlyLoggedAndNothingOnTheScreenSaysSo) {
  ASSERT_TRUE(im().receiveText(chattest::kPartner, "你好"));
  drain();
  // The history does not load: no rows.
  imScripts().failNext(services::ImCall::FetchMessages, 500, "no history");
  auto screen = openPlainChat({{"userId", 10002}});
  ASSERT_TRUE(screen);
  EXPECT_TRUE(plainRows(*screen).empty());

  // A failed send keeps its row.
  imScripts().failNext(services::ImCall::SendMessage, services::kImErrorNotLoggedIn);
  typeAndSend(*screen, "第三条");
  EXPECT_EQ(history("HDQ10002_1").front()->status, services::kChatStatusFailed);
  EXPECT_EQ(plainRows(*screen), std::vector<std::string>{"me: 第三条"});
  EXPECT_TRUE(sys::Log::contains("发送消息"));

  // A receive error is logged and dropped.
  screen->onReceiveMessage(nullptr, services::ImError{864002, "lost"});
  chattest::settleScreens();
  EXPECT_EQ(plainRows(*screen), std::vector<std::string>{"me: 第三条"});
  EXPECT_TRUE(sys::Log::contains("errpr=lost"));
  EXPECT_TRUE(sys::Log::contains("收到消息"));

  // No progress HUD and no alert text for the not-logged-in error: both failures reach only the
  // log.
  EXPECT_TRUE(drive::findAll<ui::ProgressHUD>().empty());
  EXPECT_FALSE(drive::isShown("用户没有登录"));
}

TEST_F(PlainChatScreenTest, TheMembersRowsFollowTheLoggedInUser) {
  // The same history read by the partner: his own rows are on the right.
  sendOwn(single().conversationId(), "从10001发出");
  logInAs(chattest::kPartner);
  auto screen = openPlainChat({{"userId", 10001}});
  ASSERT_TRUE(screen);
  typeAndSend(*screen, "从10002发出");
  EXPECT_EQ(plainRows(*screen),
            (std::vector<std::string>{"other: 从10001发出", "me: 从10002发出"}));
}

TEST_F(PlainChatScreenTest, APickedPictureShowsOnTheScreenAndNeverReachesTheConversation) {
  auto screen = openPlainChat({{"userId", 10002}});
  ASSERT_TRUE(screen);
  auto view = screen->chatView();
  // The right button opens the panel; the 0.3-second advance lets its animation end before the
  // picture button inside it is tapped.
  ASSERT_TRUE(drive::tap(view->rightButton()));
  drive::advance(0.3);
  ASSERT_TRUE(drive::tap(view->pictureButton()));
  chattest::settleScreens();
  auto picker =
      std::dynamic_pointer_cast<ui::ImagePickerController>(screen->presentedViewController());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->sourceType(), ui::ImagePickerSourceType::PhotoLibrary);
  // Counted before picking, so the thumbnail can be found as the one new, last subview.
  const std::size_t viewsBefore = screen->view()->subviews().size();
  // A 1000 x 500 image: shown 100 wide, its height is 100 * 500 / 1000 = 50, hence the 100 x 50
  // frame at the origin.
  auto image = ui::Image::filled({1000, 500}, 1, 1, 1);
  // The picker's delegate method is called directly with an image result instead of driving the
  // picker's interface; afterwards the picker must be dismissed.
  view->imagePickerDidFinishPicking(*picker, {ui::kMediaTypeImage, image, nullptr});
  chattest::settleScreens();
  EXPECT_FALSE(screen->presentedViewController());
  ASSERT_EQ(screen->view()->subviews().size(), viewsBefore + 1);
  auto thumbnail = std::dynamic_pointer_cast<ui::ImageView>(screen->view()->subviews().back());
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->image(), image);
  EXPECT_EQ(thumbnail->frame(), (ui::Rect{0, 0, 100, 50}));
  // Nothing is sent: the history stays empty and no row appears.
  EXPECT_TRUE(history("HDQ10002_1").empty());
  EXPECT_TRUE(plainRows(*screen).empty());
}

// --- the rows ---------------------------------------------------------------------------

TEST(PlainChatCellTest, BubblesFollowTheTextsLength) {
  // Each case gives the expected bubble frame for the member's cell and for the others' cell, both
  // laid out in a 320 x 80 cell.
  struct Case {
    std::string text;
    ui::Rect me;
    ui::Rect other;
  };
  // Five digits and five Chinese characters give the same 105-wide bubble, so the width follows
  // the character count. The member's bubble is right-aligned: 95 + 105 = 200, the container's
  // width; the others' starts at 0.
  const Case cases[] = {
      {"12345", {95, 0, 105, 40}, {0, 0, 105, 40}},
      {"你好你好你", {95, 0, 105, 40}, {0, 0, 105, 40}},
      // 13 characters: 208 points is past both bounds; the bubble fills the container.
      {"1234567890123", {0, 0, 200, 60}, {0, 0, 200, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    haldren::MeChatCell me;
    haldren::OtherChatCell other;
    for (haldren::ChatTextCell* cell :
         {static_cast<haldren::ChatTextCell*>(&me), static_cast<haldren::ChatTextCell*>(&other)}) {
      // The frame is set and layoutSubviews called by hand, so the bubble is computed from the
      // text just set; the 320 x 80 frame is the same in every case.
      cell->setFrame({0, 0, 320, 80});
      cell->label()->setText(c.text);
      cell->layoutSubviews();
    }
    EXPECT_EQ(me.view()->frame(), c.me);
    EXPECT_EQ(other.view()->frame(), c.other);
    // With no avatar given, the member's cell shows the default head image.
    EXPECT_EQ(me.headImg()->image()->name(), "默认头像50px.png");
  }
}

// --- the input bar ------------------------------------------------------------------------

class PlainChatInputTest : public drive::ToolkitTest {
 protected:
  void SetUp() override {
    drive::ToolkitTest::SetUp();
    root_ = std::make_shared<ui::ViewController>();
    drive::show(root_);
    // The ChatView fills the root view. height_ is kept because the bar's and the panel's expected
    // frames are measured up from the bottom.
    view_ = std::make_shared<ChatView>(root_->view()->bounds());
    root_->view()->addSubview(view_);
    height_ = root_->view()->bounds().height();
  }
  // The y of the view that rises with the keyboard or the panel: 0 at rest, negative when raised.
  double totalY() const { return view_->totalView()->frame().y(); }
  double panelHeight() const { return view_->anotherView()->frame().height(); }
  // 0.3 seconds covers the bar's animations; each tap in these tests is followed by it.
  void finish() { drive::advance(0.3); }

  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ChatView> view_;
  double height_ = 0;
};

TEST_F(PlainChatInputTest, TheKeyboardThePanelAndTheCoverMoveTheBar) {
  // At rest the table takes all but the 50-point bottom bar, and the send button has an empty
  // frame until there is text.
  EXPECT_EQ(view_->table()->frame(), (ui::Rect{0, 0, 375, height_ - 50}));
  EXPECT_EQ(view_->bottomView()->frame(), (ui::Rect{0, height_ - 50, 375, 50}));
  EXPECT_EQ(view_->sendButton()->frame(), ui::Rect());

  ASSERT_TRUE(drive::tap(view_->textView()));
  finish();
  EXPECT_TRUE(view_->isKeyboardShow());
  EXPECT_FALSE(view_->backView()->isHidden());
  // The bar is raised by exactly the keyboard's height.
  EXPECT_EQ(totalY(), -ui::Keyboard::height());

  // The panel with the keyboard up, then the keyboard back.
  ASSERT_TRUE(drive::tap(view_->rightButton()));
  finish();
  EXPECT_TRUE(view_->isAnotherViewShow());
  EXPECT_FALSE(ui::Keyboard::isVisible());
  EXPECT_EQ(totalY(), -150);
  EXPECT_EQ(view_->anotherView()->frame(), (ui::Rect{0, height_ - 150, 375, 150}));
  ASSERT_TRUE(drive::tap(view_->rightButton()));
  finish();
  EXPECT_FALSE(view_->isAnotherViewShow());
  EXPECT_TRUE(ui::Keyboard::isVisible());

  // The return key closes everything and inserts nothing.
  ASSERT_TRUE(drive::type(view_->textView(), "你好"));
  // Once there is text, the send button gets its 40 x 30 frame at x 330 in the bar.
  EXPECT_EQ(view_->sendButton()->frame(), (ui::Rect{330, 10, 40, 30}));
  // pressReturn returns false: the return is refused, so no newline is added; the text stays while
  // keyboard, bar and panel all go back to rest.
  EXPECT_FALSE(drive::pressReturn(view_->textView()));
  finish();
  EXPECT_EQ(view_->textView()->text(), "你好");
  EXPECT_FALSE(ui::Keyboard::isVisible());
  EXPECT_FALSE(view_->isKeyboardShow());
  EXPECT_EQ(totalY(), 0);
  EXPECT_EQ(panelHeight(), 0);
}

TEST_F(PlainChatInputTest, VoiceModeAndTheCoverCloseTheKeyboard) {
  ASSERT_TRUE(drive::tap(view_->textView()));
  finish();
  // The left button switches to voice: the text view hides, the sound button shows, the keyboard
  // closes and the bar drops to 0.
  ASSERT_TRUE(drive::tap(view_->leftButton()));
  finish();
  EXPECT_TRUE(view_->isSound());
  EXPECT_TRUE(view_->textView()->isHidden());
  EXPECT_FALSE(view_->soundButton()->isHidden());
  EXPECT_TRUE(view_->leftButton()->isSelected());
  EXPECT_FALSE(ui::Keyboard::isVisible());
  EXPECT_EQ(totalY(), 0);

  // The panel leaves voice mode; a tap on the cover closes the panel.
  ASSERT_TRUE(drive::tap(view_->rightButton()));
  finish();
  EXPECT_FALSE(view_->isSound());
  EXPECT_FALSE(view_->textView()->isHidden());
  EXPECT_EQ(panelHeight(), 150);
  // (100, 100) lies on the cover above the bar; tapping it hides the cover and closes the panel to
  // zero height.
  ASSERT_TRUE(drive::tapPoint({100, 100}));
  finish();
  EXPECT_TRUE(view_->backView()->isHidden());
  EXPECT_FALSE(view_->isAnotherViewShow());
  EXPECT_EQ(panelHeight(), 0);
}

TEST_F(PlainChatInputTest, TheSendButtonWithoutAnOwnerOnlyClosesTheKeyboard) {
  std::vector<std::string> sent;
  ASSERT_TRUE(drive::tap(view_->textView()));
  finish();
  // With no onSend set, the action only closes the keyboard and lowers the bar.
  view_->sendButtonAction();
  finish();
  EXPECT_FALSE(ui::Keyboard::isVisible());
  EXPECT_EQ(totalY(), 0);
  view_->setOnSend([&](const std::string& text) { sent.push_back(text); });
  // With an empty field the callback is not called, which the one-element vector checked below
  // bears out.
  view_->sendButtonAction();  // an empty field sends nothing
  ASSERT_TRUE(drive::type(view_->textView(), "在吗"));
  // A send through the button hands the text to the callback and clears the field.
  ASSERT_TRUE(drive::tap(view_->sendButton()));
  EXPECT_EQ(sent, std::vector<std::string>{"在吗"});
  EXPECT_EQ(view_->textView()->text(), "");
}

TEST_F(PlainChatInputTest, AlonePickedPicturesShowAsThumbnailsAHundredWide) {
  // A wide and a tall picture: 1000 x 500 gives a 100 x 50 thumbnail and 300 x 600 gives 100 x
  // 200, by the formula checked below.
  const ui::Size pictures[] = {{1000, 500}, {300, 600}};
  for (const auto& size : pictures) {
    SCOPED_TRACE(ui::toString(size));
    ASSERT_TRUE(drive::tap(view_->rightButton()));
    finish();
    ASSERT_TRUE(drive::tap(view_->pictureButton()));
    drive::settle();
    auto picker =
        std::dynamic_pointer_cast<ui::ImagePickerController>(root_->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), ui::ImagePickerSourceType::PhotoLibrary);
    // Counted before picking, so the new thumbnail is the last subview and the only one added.
    const auto before = view_->subviews().size();
    auto image = ui::Image::filled(size, 1, 1, 1);
    view_->imagePickerDidFinishPicking(*picker, {ui::kMediaTypeImage, image, nullptr});
    drive::settle();
    EXPECT_FALSE(root_->presentedViewController());
    ASSERT_EQ(view_->subviews().size(), before + 1);
    auto thumbnail = std::dynamic_pointer_cast<ui::ImageView>(view_->subviews().back());
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->image(), image);
    EXPECT_EQ(thumbnail->frame(), (ui::Rect{0, 0, 100, 100 * size.height / size.width}));
    // Tapping the cover closes the panel, so the next picture starts from the rest state.
    ASSERT_TRUE(drive::tapPoint({200, 100}));  // the cover closes the panel
    finish();
  }
}

}  // namespace
