// The chat's writing road through the sandbox: a member logged in on the
// login screen opens a conversation and sends a text, receives an answer
// while it is open, holds to talk and lets go, drags out to cancel, pastes a
// picture and confirms it, sends a shot from the camera, and sends a text
// the service refuses, which he sends again from its failure mark.
#include <gtest/gtest.h>

#include "AccountRoadsFixture.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/conversation/ORVOMessageTableViewCell.h"
#include "chat/conversation/ORVOToolBar.h"
#include "platform/services/Audio.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/ui/images/ImagePickerController.h"
#include "platform/ui/text/MenuController.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/MainViewController.h"

namespace {

namespace drive = ui::testing;
using haldren::ORVOConversationViewController;
using services::ChatContentKind;

class ChatWritingRoadTest : public sandboxtest::AccountRoadsFixture {
 protected:
  // What the rows show, top to bottom: texts, "voice", "image".
  static std::vector<std::string> shown(const ORVOConversationViewController& screen) {
    std::vector<std::string> out;
    for (long i = 0; i < static_cast<long>(screen.allmessageIdArr().size()); ++i) {
      auto model = screen.modelAt(i);
      if (!model || !model->message()) continue;
      switch (model->contentKind()) {
        case ChatContentKind::Voice:
          out.push_back("voice");
          break;
        case ChatContentKind::Image:
          out.push_back("image");
          break;
        default:
          out.push_back(model->message()->text);
      }
    }
    return out;
  }
  // The member's own messages in the conversation, oldest first.
  std::vector<services::ChatMessagePtr> own(const std::string& conversationId) {
    std::vector<services::ChatMessagePtr> page;
    bool done = false;
    imClient().fetchMessages(conversationId, 0, 100,
                             [&](const std::vector<services::ChatMessagePtr>& got,
                                 const std::optional<services::ImError>&) {
                               page = got;
                               done = true;
                             });
    EXPECT_TRUE(waitFor([&] { return done; }));
    std::vector<services::ChatMessagePtr> out;
    for (auto it = page.rbegin(); it != page.rend(); ++it)
      if (!(*it)->received) out.push_back(*it);
    return out;
  }
};

TEST_F(ChatWritingRoadTest, AMemberWritesTalksPastesShootsReceivesAndResends) {
  logInOnTheLoginScreen("13800000001", "abc123");
  // Member 10002 has chatted before (so the service knows him).
  ASSERT_TRUE(imClient().receiveText("HDQ10002", "在吗"));
  drain();
  ASSERT_TRUE(drive::tap(rootAs<haldren::MainViewController>()->tabButtons().at(2)));
  auto screen = std::dynamic_pointer_cast<ORVOConversationViewController>(
      haldren::ScreenRegistry::create("ORVOConversationViewController", {{"userId", 10002}}));
  ASSERT_TRUE(screen);
  showingNavigation()->pushViewController(screen, true);
  ASSERT_TRUE(waitFor([&] { return !screen->isLoadingMessages(); })) << screenText();
  advance(0.02);  // the input bar's container places the bar
  const std::string id = screen->conversationId();
  auto bar = screen->toolBar();
  ASSERT_TRUE(bar);

  // A text: typed, sent with the send key, through.
  ASSERT_TRUE(drive::type(bar->textView(), "周末见"));
  drive::pressReturn(bar->textView());
  ASSERT_TRUE(waitFor([&] {
    auto mine = own(id);
    return !mine.empty() && mine.back()->status == services::kChatStatusDone;
  })) << screenText();
  EXPECT_EQ(shown(*screen), (std::vector<std::string>{"在吗", "周末见"}));
  EXPECT_EQ(bar->textView()->text(), "");

  // The other member answers while the conversation is open.
  ASSERT_TRUE(imClient().receiveText("HDQ10002", "好的"));
  ASSERT_TRUE(waitFor([&] { return shown(*screen).size() == 3; })) << screenText();
  EXPECT_EQ(shown(*screen).back(), "好的");

  // Hold to talk for three seconds and let go inside: a voice of 3 seconds.
  services::AudioSession::shared().answerRecordPermission(true);
  ASSERT_TRUE(drive::tap(bar->voiceButton()));
  auto talk = bar->startRecordButton();
  ASSERT_TRUE(drive::touchDown(talk));
  ASSERT_TRUE(waitFor([&] { return screen->isRecordingVoice(); }));
  advance(3.2);
  ASSERT_TRUE(drive::touchUp(talk, true));
  ASSERT_TRUE(waitFor([&] { return own(id).size() == 2; }));
  EXPECT_EQ(own(id).back()->voiceDuration, 3);
  // Dragged out and let go there: nothing.
  ASSERT_TRUE(drive::touchDown(talk));
  ASSERT_TRUE(waitFor([&] { return screen->isRecordingVoice(); }));
  ASSERT_TRUE(drive::touchMove(talk, false));
  advance(2);
  ASSERT_TRUE(drive::touchUp(talk, false));
  drain();
  EXPECT_FALSE(screen->isRecordingVoice());
  EXPECT_EQ(own(id).size(), 2u);

  // A picture pasted into the field, confirmed.
  ASSERT_TRUE(drive::tap(bar->voiceButton()));
  ui::Pasteboard::general().setImage(ui::Image::filled({1000, 600}, 30, 60, 90));
  ASSERT_TRUE(drive::longPress(bar->textView()));
  ASSERT_TRUE(drive::tapMenuItem("粘贴"));
  ASSERT_TRUE(drive::tapText("确定")) << screenText();
  ASSERT_TRUE(waitFor([&] {
    auto mine = own(id);
    return mine.size() == 3 && mine.back()->status == services::kChatStatusDone;
  }));
  EXPECT_EQ(ui::Image::fromData(own(id).back()->imageData)->pixelWidth(), 720);

  // A shot from the camera.
  ui::Device::current().setHasCamera(true);
  bool saved = false;
  services::PhotoLibrary::client().writeImageToSavedPhotosAlbum(
      ui::Image::filled({300, 300}, 200, 100, 0),
      [&](const std::optional<services::PhotoLibraryError>&) { saved = true; });
  ASSERT_TRUE(waitFor([&] { return saved; }));
  ASSERT_TRUE(drive::tap(bar->addButton()));
  advance(0.3);
  ASSERT_TRUE(drive::tapText("拍摄")) << screenText();
  auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(drive::presented().back());
  ASSERT_TRUE(picker);
  ASSERT_TRUE(picker->pick(1));
  ASSERT_TRUE(waitFor([&] { return own(id).size() == 4; }));
  EXPECT_EQ(own(id).back()->contentKind, ChatContentKind::Image);

  // The service refuses a text: the mark and the notice; sent again, done.
  imScripts().failNext(services::ImCall::SendMessage, services::kImErrorNotLoggedIn);
  ASSERT_TRUE(drive::type(bar->textView(), "再发一次"));
  drive::pressReturn(bar->textView());
  ASSERT_TRUE(waitFor([&] { return drive::isShown("用户没有登录"); })) << screenText();
  const auto failed = own(id).back();
  EXPECT_EQ(failed->status, services::kChatStatusFailed);
  const auto row = static_cast<long>(screen->allmessageIdArr().size()) - 1;
  auto table = screen->messageTableView();
  table->scrollToRowAtIndexPath(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::Bottom,
                                false);
  drain();
  auto cell = std::dynamic_pointer_cast<haldren::ORVOMessageTableViewCell>(
      table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
  ASSERT_TRUE(cell);
  ASSERT_FALSE(cell->sendFailView()->isHidden());
  advance(2);  // the notice has gone
  ASSERT_TRUE(drive::tap(cell->sendFailView())) << drive::lastError();
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  ASSERT_TRUE(waitFor([&] { return failed->status == services::kChatStatusDone; }));
  drain();
  EXPECT_TRUE(cell->sendFailView()->isHidden());
  EXPECT_EQ(shown(*screen), (std::vector<std::string>{"在吗", "周末见", "好的", "voice", "image",
                                                      "image", "再发一次"}));
}

}  // namespace
