// The chat's reading road through the sandbox: a member logs in on the login
// screen (which logs him in to the IM service too), another member writes to
// him, and he opens the conversation from the circle tab by class name, reads
// it, pages back to its first message, plays a voice, copies and deletes a
// message, and opens the writer's profile from his avatar.
#include <gtest/gtest.h>

#include "AccountRoadsFixture.h"
#include "chat/ORVOAudioPlayerHelper.h"
#include "chat/ORVOConversationViewController.h"
#include "chat/ORVOMessageTableViewCell.h"
#include "circle/ProfileViewController.h"
#include "platform/ui/MenuController.h"
#include "shell/MainViewController.h"
#include "shell/ScreenRegistry.h"

namespace {

namespace drive = ui::testing;
using haldren::ORVOConversationViewController;
using haldren::ORVOMessageTableViewCell;

class ChatRoadTest : public sandboxtest::AccountRoadsFixture {
 protected:
  // The message row `n` (0 the oldest shown), brought on screen.
  std::shared_ptr<ORVOMessageTableViewCell> messageCell(ORVOConversationViewController& screen,
                                                        int n) {
    const auto& keys = screen.allmessageIdArr();
    for (long i = 0; i < static_cast<long>(keys.size()); ++i) {
      if (keys[static_cast<std::size_t>(i)].kind != haldren::ChatRowKey::Kind::Message ||
          n-- != 0) {
        continue;
      }
      auto table = screen.messageTableView();
      table->scrollToRowAtIndexPath(ui::IndexPath::forRow(i, 0),
                                    ui::TableViewScrollPosition::Middle, false);
      drain();
      return std::dynamic_pointer_cast<ORVOMessageTableViewCell>(
          table->cellForRowAtIndexPath(ui::IndexPath::forRow(i, 0)));
    }
    return nullptr;
  }
  static std::vector<std::string> texts(const ORVOConversationViewController& screen) {
    std::vector<std::string> out;
    for (long i = 0; i < static_cast<long>(screen.allmessageIdArr().size()); ++i) {
      auto model = screen.modelAt(i);
      if (model && model->message()) {
        out.push_back(model->contentKind() == services::ChatContentKind::Voice
                          ? "voice"
                          : model->message()->text);
      }
    }
    return out;
  }
};

TEST_F(ChatRoadTest, AMemberReadsPagesBackPlaysCopiesDeletesAndOpensTheWriter) {
  logInOnTheLoginScreen("13800000001", "abc123");
  // 30 texts, a voice and a last text from member 10002.
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(imClient().receiveText("HDQ10002", "第" + std::to_string(i) + "条"));
    drain();
  }
  ASSERT_TRUE(imClient().receiveVoice("HDQ10002", 2));
  drain();
  ASSERT_TRUE(imClient().receiveText("HDQ10002", "最后一条"));
  drain();

  ASSERT_TRUE(drive::tap(rootAs<haldren::MainViewController>()->tabButtons().at(2)));
  auto opened =
      haldren::ScreenRegistry::create("ORVOConversationViewController", {{"userId", 10002}});
  auto screen = std::dynamic_pointer_cast<ORVOConversationViewController>(opened);
  ASSERT_TRUE(screen);
  showingNavigation()->pushViewController(screen, true);
  ASSERT_TRUE(waitFor([&] { return texts(*screen).size() == 20; })) << screenText();
  EXPECT_EQ(texts(*screen).back(), "最后一条");
  EXPECT_FALSE(screen->isNoOtherMessage());

  // Back to the first message: the load row at the top brings the rest.
  screen->messageTableView()->setContentOffset({0, 0});
  ASSERT_TRUE(waitFor([&] {
    drain();
    return screen->isNoOtherMessage();
  }));
  const auto all = texts(*screen);
  ASSERT_EQ(all.size(), 32u);
  EXPECT_EQ(all.front(), "第0条");

  // The voice plays and is marked played.
  auto voice = messageCell(*screen, 30);
  ASSERT_TRUE(voice);
  ASSERT_TRUE(drive::tap(voice->messageContent()));
  ASSERT_TRUE(waitFor([&] { return voice->isPlaying(); }));
  EXPECT_EQ(voice->model()->message()->played, 1);
  EXPECT_TRUE(haldren::ORVOAudioPlayerHelper::shareInstance().isPlaying());
  advance(2.1);
  EXPECT_FALSE(voice->isPlaying());

  // Copy the last text, delete the first.
  ASSERT_TRUE(drive::longPress(messageCell(*screen, 31)->messageContent()));
  ASSERT_TRUE(drive::tapMenuItem("拷贝"));
  EXPECT_EQ(ui::Pasteboard::general().string(), "最后一条");
  ASSERT_TRUE(drive::longPress(messageCell(*screen, 0)->messageContent()));
  ASSERT_TRUE(drive::tapMenuItem("删除"));
  drain();
  EXPECT_EQ(texts(*screen).front(), "第1条");
  EXPECT_EQ(texts(*screen).size(), 31u);

  // The writer's avatar opens his profile, loaded from the sandbox.
  ASSERT_TRUE(drive::tap(messageCell(*screen, 0)->headView()));
  drain();
  auto profile = std::dynamic_pointer_cast<haldren::ProfileViewController>(topScreen());
  ASSERT_TRUE(profile) << screenText();
  EXPECT_EQ(profile->shareId(), 10002);
}

}  // namespace
