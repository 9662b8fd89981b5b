// Message rows and their bubbles: voices played one after another, the
// unplayed dot, sending states, the edit menu, and avatars that open member
// pages.
#include <gtest/gtest.h>

#include <thread>

#include "chat/ConversationFixture.h"
#include "chat/conversation/ORVOAudioPlayerHelper.h"
#include "platform/services/Audio.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/text/MenuController.h"
#include "platform/ui/views/Screen.h"

namespace {

using chattest::kMe;
using chattest::kPartner;
using haldren::ORVOAudioPlayerHelper;
using haldren::ORVOConversationViewController;
using haldren::ORVOMessageTableViewCell;

// Fixture for the row tests. Its helpers find a bubble by its position among message rows and tap
// it with the queued work settled. They also feed the screen voices from the partner. `player` is
// the shared audio helper, so a test can check whether anything is playing or stop playback
// itself.
class MessageCellTest : public chattest::ConversationFixture {
 protected:
  // Row of the message row `n` (0 first) of the screen.
  static long messageRow(const ORVOConversationViewController& screen, int n) {
    // Walks allmessageIdArr and decrements `n` only on Message keys, because the `&&` skips it for
    // time rows. It returns the index at which `n` was zero. With keys [time, msg, msg] and n = 1,
    // row 1 compares 1 and row 2 compares 0, so the result is 2. With fewer message rows than n +
    // 1, it returns -1.
    for (long i = 0; i < static_cast<long>(screen.allmessageIdArr().size()); ++i) {
      if (screen.allmessageIdArr()[static_cast<std::size_t>(i)].kind ==
              haldren::ChatRowKey::Kind::Message &&
          n-- == 0) {
        return i;
      }
    }
    return -1;
  }
  // The row may be -1 when no such message exists, so the tests assert the returned pointer before
  // they use it.
  std::shared_ptr<ORVOMessageTableViewCell> cell(ORVOConversationViewController& screen, int n) {
    return cellAt(screen, messageRow(screen, n));
  }
  // Settles after the tap so that play, mark and animation work queued by the tap is done before
  // the caller asserts. The result only says whether the tap landed.
  static bool tap(const std::shared_ptr<ORVOMessageTableViewCell>& c) {
    const bool ok = ui::testing::tap(c->messageContent());
    settle();
    return ok;
  }
  // Drains each voice and then moves the clock one second, so the voices get distinct times in
  // order. An ASSERT failure here returns from this helper only, not from the test.
  void receiveVoices(int n, int seconds) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(im().receiveVoice(kPartner, seconds));
      drain();
      ui::testing::advance(1);
    }
  }
  // Names the image in the voice bubble, which the tests compare with the playing animation's
  // frame names and its resting image.
  static std::string icon(const std::shared_ptr<ORVOMessageTableViewCell>& c) {
    return ui::describe(c->messageContent()->voiceConent()->image());
  }
  // The same instance the cells play through, so its isPlaying reflects every row.
  ORVOAudioPlayerHelper& player = ORVOAudioPlayerHelper::shareInstance();
};

TEST_F(MessageCellTest, AVoiceTappedAloneEndsWithoutGoingOnAndATapWhileOnePlaysChainsTheNext) {
  // Three received voices of two seconds each: the first row has two after it to chain into.
  receiveVoices(3, 2);
  auto screen = open(single());
  auto first = cell(*screen, 0), second = cell(*screen, 1), third = cell(*screen, 2);
  ASSERT_TRUE(first && second && third);
  // A received voice that was never played shows the dot, and its label renders the two seconds as
  // 2''.
  EXPECT_FALSE(first->readView()->isHidden()) << "a received voice not yet played";
  EXPECT_EQ(first->voiceTimeLabel()->text(), "2''");

  // Nothing plays when the first is tapped: it ends alone.
  ASSERT_TRUE(tap(first));
  // The player was idle at the tap, so continuePlayer stays false. The tap alone marks the message
  // played (played = 1) and hides the dot.
  EXPECT_TRUE(first->isPlaying());
  EXPECT_FALSE(first->continuePlayer());
  EXPECT_TRUE(first->readView()->isHidden());
  EXPECT_EQ(first->model()->message()->played, 1);
  EXPECT_EQ(icon(first), "ReceiverVoiceNodePlaying000");
  // The animation advances one frame every quarter second: frame 000 at the tap, 001 after 0.25 s.
  ui::testing::advance(0.25);
  EXPECT_EQ(icon(first), "ReceiverVoiceNodePlaying001");
  // Two seconds of audio plus half a second of margin. After that the bubble falls back to the
  // resting image and the second row is neither played nor marked.
  ui::testing::advance(2);
  ui::testing::advance(0.5);
  settle();
  EXPECT_FALSE(first->isPlaying());
  EXPECT_EQ(icon(first), "ReceiverVoiceNodePlaying.png");
  EXPECT_FALSE(second->isPlaying()) << "the player was not playing when the first was tapped";
  EXPECT_EQ(second->model()->message()->played, 0);

  // The second tapped while the first plays: the first stops, and the
  // second goes on to the third once it has played to its end.
  ASSERT_TRUE(tap(first));
  ASSERT_TRUE(tap(second));
  EXPECT_FALSE(first->isPlaying());
  EXPECT_EQ(icon(first), "ReceiverVoiceNodePlaying.png");
  EXPECT_TRUE(second->isPlaying());
  EXPECT_TRUE(second->continuePlayer());
  // The second ends after its two seconds; half a second later the chain has started the third.
  ui::testing::advance(2);
  EXPECT_FALSE(second->isPlaying());
  ui::testing::advance(0.5);
  settle();
  EXPECT_TRUE(third->isPlaying());
  // The third ends after 2.5 s and nothing follows it, since it is the last row.
  ui::testing::advance(2.5);
  settle();
  EXPECT_FALSE(third->isPlaying()) << "the last row goes on to nothing";

  // A tap on the voice that plays stops it.
  ASSERT_TRUE(tap(third));
  EXPECT_TRUE(third->isPlaying());
  ASSERT_TRUE(tap(third));
  EXPECT_FALSE(third->isPlaying());
  EXPECT_FALSE(player.isPlaying());
  for (const auto& m : history(single().conversationId())) EXPECT_EQ(m->played, 1);
}

TEST_F(MessageCellTest, TheScreenChainsToTheNextRowOnlyWhenItIsAVoice) {
  // Two voices followed by a text, so the second voice's next row is a text and is the last row.
  receiveVoices(2, 2);
  ASSERT_TRUE(im().receiveText(kPartner, "不是语音"));
  drain();
  auto screen = open(single());
  auto first = cell(*screen, 0), second = cell(*screen, 1);
  ASSERT_TRUE(first && second);
  // The next voice is played whatever its played flag.
  second->model()->message()->played = 1;
  screen->successionalPlayVoice(*first, first->indexPath());
  settle();
  EXPECT_TRUE(second->isPlaying());
  // Next to a voice already played, a voice does not go on, whatever plays.
  first->setContinuePlayer(false);
  screen->getContinuePlay(*first, first->indexPath());
  EXPECT_FALSE(first->continuePlayer());
  // Stopped so the next case starts from silence.
  player.stopAudio();
  settle();

  // Next to a text row, or on the last row, neither does anything.
  const long textRow = messageRow(*screen, 2);
  const long last = static_cast<long>(screen->allmessageIdArr().size()) - 1;
  ASSERT_EQ(textRow, last);
  second->setContinuePlayer(false);
  // Five seconds of silence keep the player busy, so the refusals below do not come from an idle
  // player.
  ASSERT_TRUE(player.playAudioWithData(services::silentWav(5)));
  screen->getContinuePlay(*second, second->indexPath());
  EXPECT_FALSE(second->continuePlayer());
  screen->successionalPlayVoice(*second, second->indexPath());
  screen->successionalPlayVoice(*second, ui::IndexPath::forRow(last, 0));
  screen->getContinuePlay(*second, ui::IndexPath::forRow(last, 0));
  settle();
  EXPECT_FALSE(first->isPlaying());
  EXPECT_FALSE(second->isPlaying());
  EXPECT_FALSE(second->continuePlayer());
}

TEST_F(MessageCellTest, AnInterruptedVoiceDoesNotStartTheNext) {
  // Three-second voices; the second is tapped while the first plays, so it is set to chain.
  receiveVoices(3, 3);
  auto screen = open(single());
  auto first = cell(*screen, 0), second = cell(*screen, 1), third = cell(*screen, 2);
  ASSERT_TRUE(tap(first));
  ASSERT_TRUE(tap(second));
  ASSERT_TRUE(second->continuePlayer());
  // An outside stop before the second ends: even 4 s later, past its three seconds, the third
  // neither plays nor is marked.
  player.stopAudio();  // the screen goes away, or a recording starts
  ui::testing::advance(4);
  settle();
  EXPECT_FALSE(second->isPlaying());
  EXPECT_FALSE(third->isPlaying());
  EXPECT_EQ(third->model()->message()->played, 0);
}

TEST_F(MessageCellTest, TheEarpieceWhileAVoicePlaysNearTheEar) {
  receiveVoices(1, 5);
  auto screen = open(single());
  ASSERT_TRUE(tap(cell(*screen, 0)));
  // Near the ear the session switches to PlayAndRecord while the voice plays, and back to Playback
  // when the device moves away.
  ui::Device::current().setProximityState(ui::ProximityState::Near);
  EXPECT_EQ(services::AudioSession::shared().category(), services::AudioCategory::PlayAndRecord);
  ui::Device::current().setProximityState(ui::ProximityState::Far);
  EXPECT_EQ(services::AudioSession::shared().category(), services::AudioCategory::Playback);
}

TEST_F(MessageCellTest, AVoiceIsMarkedPlayedWhenTappedAndOnlyAFailedFetchSaysSo) {
  // A voice whose data is a plain string and whose length is 4 seconds, addressed to this account
  // so that it lands in the single conversation ahead of the real voice.
  auto junk = services::ChatMessage::voiceMessage("not a voice", 4);
  junk->conversationKind = services::kConversationSingle;
  junk->targetId = kMe;
  ASSERT_FALSE(im().service().route(kPartner, *junk));
  drain();
  receiveVoices(1, 2);
  auto screen = open(single());
  // Data the player cannot play: nothing sounds, nothing is said.
  auto bad = cell(*screen, 0);
  // Undecodable data stops the animation without any notice, yet the voice still counts as played
  // and loses its dot.
  ASSERT_TRUE(tap(bad));
  EXPECT_FALSE(bad->isPlaying()) << "the animation stops";
  EXPECT_FALSE(ui::testing::isShown("语音无法播放"));
  EXPECT_EQ(bad->model()->message()->played, 1);
  EXPECT_TRUE(bad->readView()->isHidden());

  // A fetch that fails: the notice, and the voice stays marked played.
  ui::testing::advance(2);
  // Every media fetch from here on fails, so the good voice's data cannot be downloaded.
  imScripts().scriptAll(services::ImCall::FetchMedia, {services::ImError{860015, "x"}, false, 0});
  auto good = cell(*screen, 1);
  // Precondition: the dot is still shown before the tap, so the hidden dot afterwards comes from
  // this tap.
  ASSERT_FALSE(good->readView()->isHidden());
  ASSERT_TRUE(tap(good));
  EXPECT_FALSE(good->isPlaying());
  EXPECT_TRUE(ui::testing::isShown("下载语音数据失败"));
  EXPECT_EQ(good->model()->message()->played, 1);
  EXPECT_TRUE(good->readView()->isHidden());
  for (const auto& m : history(single().conversationId())) EXPECT_EQ(m->played, 1);
}

TEST_F(MessageCellTest, OwnAndReceivedSides) {
  ASSERT_TRUE(im().receiveText(kPartner, "hi"));
  drain();
  const auto conversation = single();
  im().sendMessage(conversation.conversationId(),
                   services::ChatMessage::voiceMessage(services::silentWav(3), 3));
  drain();
  auto screen = open(conversation);
  // Screen width, against which the own side is laid out from the right edge.
  const double W = ui::Screen::main().bounds().width();
  auto received = cell(*screen, 0), own = cell(*screen, 1);
  const auto size = received->model()->contentSize();
  // The received avatar sits at x = 5 and is 46 wide, so the bubble starts at 5 + 46 = 51.
  EXPECT_EQ(received->headView()->frame(), ui::Rect(5, 0, 46, 46));
  EXPECT_EQ(received->messageContent()->frame(), ui::Rect(51, 0, size.width, size.height));
  EXPECT_EQ(ui::describe(received->messageContent()->image()), "otherChatBg");
  EXPECT_EQ(received->messageContent()->textContent()->text(), "hi");

  const auto ownSize = own->model()->contentSize();
  // The own side mirrors that. With W = 375 the avatar is at 324, and a 100-wide bubble spans 224
  // to 324.
  EXPECT_EQ(own->headView()->frame(), ui::Rect(W - 51, 0, 46, 46));
  EXPECT_EQ(own->messageContent()->frame(),
            ui::Rect(W - 51 - ownSize.width, 0, ownSize.width, ownSize.height));
  EXPECT_EQ(ui::describe(own->messageContent()->image()), "mychatBg");
  EXPECT_TRUE(own->readView()->isHidden()) << "an own voice never shows the dot";
  EXPECT_EQ(own->voiceTimeLabel()->text(), "3''");
  // The own voice's duration label is right-aligned.
  EXPECT_EQ(own->voiceTimeLabel()->textAlignment(), ui::TextAlignment::Right);
  // The mask covers the bubble in the bubble's own coordinates.
  EXPECT_EQ(own->messageContent()->maskView()->frame(),
            ui::Rect(0, 0, ownSize.width, ownSize.height));
}

TEST_F(MessageCellTest, SendingFailedAndSentAgain) {
  const auto conversation = single();
  // Holds the picture's send, so its row stays in the sending state. The next send, the text, is
  // scripted to fail.
  imScripts().holdNext(services::ImCall::SendMessage);
  im().sendMessage(
      conversation.conversationId(),
      services::ChatMessage::imageMessage(ui::Image::filled({200, 100}, 5, 5, 5)->pngData()));
  imScripts().failNext(services::ImCall::SendMessage, 865002);
  im().sendMessage(conversation.conversationId(), services::ChatMessage::textMessage("oops"));
  drain();
  auto screen = open(conversation);
  auto image = cell(*screen, 0), text = cell(*screen, 1);
  ASSERT_TRUE(image && text);
  // A row that is sending shows the spinner, a half-transparent bubble and the percent label.
  EXPECT_TRUE(image->circleView()->isAnimating());
  EXPECT_EQ(image->messageContent()->alpha(), 0.5);
  EXPECT_FALSE(image->percentLabel()->isHidden());
  // The row's own handler hears the client from its upload thread.
  const auto uploading = image->model()->message();
  // Reports arrive from a worker thread. Only the report carrying this row's message id counts:
  // 0.456 shows as 45% (truncated, not rounded to 46), and the 0.9 for another id is ignored.
  std::thread([uploading] {
    uploading->uploadProgress.report(0.456f, uploading->messageId);
    uploading->uploadProgress.report(0.9f, "another message");
  }).join();
  settle();
  EXPECT_EQ(image->percentLabel()->text(), "45%");

  EXPECT_FALSE(text->sendFailView()->isHidden());
  EXPECT_FALSE(text->circleView()->isAnimating());
  // The failure mark asks before resending. Confirming ends with the message done, and relaying
  // out the row by its id hides the mark.
  ASSERT_TRUE(ui::testing::tap(text->sendFailView()));
  ASSERT_TRUE(ui::testing::topAlert());
  EXPECT_EQ(ui::testing::topAlert()->message(), "是否重新发送消息");
  ASSERT_TRUE(ui::testing::tapAlertButton("确定"));
  settle();
  EXPECT_EQ(text->model()->message()->status, services::kChatStatusDone);
  screen->relayoutTableCellWithMsgId(text->model()->message()->messageId);
  EXPECT_TRUE(text->sendFailView()->isHidden());
  // Lets the held picture send finish, so nothing stays pending after the test.
  imScripts().releaseHeld();
  settle();
}

TEST_F(MessageCellTest, APictureSentAgainDropsAnotherMessagesProgressWhereItIsReported) {
  const auto conversation = single();
  // The first send fails, so the picture row starts with the failure mark; its resend is then held
  // to keep it uploading.
  imScripts().failNext(services::ImCall::SendMessage, 865002);
  im().sendMessage(
      conversation.conversationId(),
      services::ChatMessage::imageMessage(ui::Image::filled({200, 100}, 5, 5, 5)->pngData()));
  drain();
  auto screen = open(conversation);
  auto image = cell(*screen, 0);
  ASSERT_TRUE(image);
  ASSERT_FALSE(image->sendFailView()->isHidden());
  imScripts().holdNext(services::ImCall::SendMessage);
  ASSERT_TRUE(ui::testing::tap(image->sendFailView()));
  ASSERT_TRUE(ui::testing::tapAlertButton("确定"));
  settle();
  EXPECT_EQ(image->messageContent()->alpha(), 0.5);
  const auto message = image->model()->message();
  // Another message's report goes no further than the reporting thread.
  std::thread([message] { message->uploadProgress.report(0.3f, "another message"); }).join();
  EXPECT_FALSE(sys::RunLoop::main().hasPosted());
  std::thread([message] { message->uploadProgress.report(0.456f, message->messageId); }).join();
  EXPECT_TRUE(sys::RunLoop::main().hasPosted());
  settle();
  EXPECT_EQ(image->percentLabel()->text(), "45%");
  imScripts().releaseHeld();
  settle();
  EXPECT_EQ(message->status, services::kChatStatusDone);
}

TEST_F(MessageCellTest, AReceivedMessageNeverShowsTheFailureMark) {
  ASSERT_TRUE(im().receiveImage(kPartner, ui::Image::filled({90, 90}, 1, 2, 3)->pngData()));
  drain();
  auto screen = open(single());
  auto c = cell(*screen, 0);
  ASSERT_TRUE(c);
  settle();
  // Whatever status is forced onto a received message, relaying out never shows the failure mark.
  for (int status : {2, 4, 7}) {
    c->model()->message()->status = status;
    c->layoutAllView();
    EXPECT_TRUE(c->sendFailView()->isHidden()) << status;
  }
  EXPECT_TRUE(c->sendFailView()->isHidden());
  // A tap on a picture whose thumbnail failed only starts the spinner.
  ASSERT_TRUE(tap(c));
  EXPECT_TRUE(c->circleView()->isAnimating());
}

TEST_F(MessageCellTest, CopyAndDeleteFromTheMenu) {
  ASSERT_TRUE(im().receiveText(kPartner, "复制我"));
  drain();
  ASSERT_TRUE(im().receiveVoice(kPartner, 2));
  drain();
  ASSERT_TRUE(im().receiveText(kPartner, "删掉我"));
  drain();
  auto screen = open(single());
  auto& menu = ui::MenuController::shared();

  ASSERT_TRUE(ui::testing::longPress(cell(*screen, 0)->messageContent()));
  ASSERT_TRUE(menu.isMenuVisible());
  // A text offers two menu items, and Copy puts its text on the pasteboard.
  ASSERT_EQ(menu.menuItems().size(), 2u);
  ASSERT_TRUE(ui::testing::tapMenuItem("拷贝"));
  EXPECT_EQ(ui::Pasteboard::general().string(), "复制我");

  ASSERT_TRUE(ui::testing::longPress(cell(*screen, 1)->messageContent()));
  // A voice offers Delete as its only menu item.
  ASSERT_EQ(menu.menuItems().size(), 1u) << "a voice offers Delete only";
  EXPECT_EQ(menu.menuItems()[0].title, "删除");
  // Hidden so that the next long press opens a fresh menu.
  menu.setMenuVisible(false);

  // The id is captured first, because the row is gone after the delete.
  const std::string gone = cell(*screen, 2)->model()->message()->messageId;
  ASSERT_TRUE(ui::testing::longPress(cell(*screen, 2)->messageContent()));
  ASSERT_TRUE(ui::testing::tapMenuItem("删除"));
  settle();
  // The voice row appears as "voice" in texts(). The deleted message is removed from the store as
  // well as from the list.
  EXPECT_EQ(texts(*screen), (std::vector<std::string>{"复制我", "voice"}));
  EXPECT_FALSE(im().messageById(single().conversationId(), gone));
}

TEST_F(MessageCellTest, CopyOnAPictureTakesTheThumbnail) {
  const std::string png = ui::Image::filled({300, 300}, 9, 9, 9)->pngData();
  ASSERT_TRUE(im().receiveImage(kPartner, png));
  drain();
  auto screen = open(single());
  auto c = cell(*screen, 0);
  settle();
  ASSERT_TRUE(ui::testing::longPress(c->messageContent()));
  ASSERT_TRUE(ui::testing::tapMenuItem("拷贝"));
  settle();
  ASSERT_TRUE(ui::Pasteboard::general().image());
  // Copy takes the thumbnail, so the width is kThumbnailSide rather than the 300 pixels of the
  // received picture.
  EXPECT_EQ(ui::Pasteboard::general().image()->pixelWidth(), services::kThumbnailSide);
}

TEST_F(MessageCellTest, ALateThumbnailIsDroppedWhenTheBubbleShowsAnotherMessage) {
  // Builds a received, done picture whose thumbnail is its own image data, so the bubble fetches
  // and shows that data; the shade tells the two apart.
  auto picture = [](std::uint8_t shade) {
    auto m = services::ChatMessage::imageMessage(
        ui::Image::filled({40, 40}, shade, shade, shade)->pngData());
    m->thumbnailData = m->imageData;
    m->received = true;
    m->status = services::kChatStatusDone;
    return m;
  };
  const auto first = picture(10), second = picture(200);
  haldren::ORVOMessageContentView bubble;
  bubble.setFrame(ui::Rect(0, 0, 135, 135));
  // Only the next fetch, the first picture's, is held. The second's answer comes first, and the
  // first's later answer must not replace it.
  imScripts().holdNext(services::ImCall::FetchMedia);
  bubble.setMessageContentWith(first);
  bubble.setMessageContentWith(second);  // rebound before the first answer
  drain();
  imScripts().releaseHeld();
  drain();
  ASSERT_TRUE(bubble.image() && bubble.image()->hasPixels());
  // A red value of 200 is the second picture's shade; the late 10 was dropped.
  EXPECT_EQ(bubble.image()->rgba()[0], 200);
}

TEST_F(MessageCellTest, AvatarsOpenTheRightMemberPage) {
  ASSERT_TRUE(im().receiveText(kPartner, "his"));
  drain();
  const auto conversation = single();
  im().sendMessage(conversation.conversationId(), services::ChatMessage::textMessage("mine"));
  drain();
  auto screen = open(conversation);

  // The partner's avatar opens ProfileViewController with shareId 10002 and hides the bottom bar.
  ASSERT_TRUE(ui::testing::tap(cell(*screen, 0)->headView()));
  settle();
  auto page = topPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->openedClass(), "ProfileViewController");
  EXPECT_EQ(page->properties()["shareId"], 10002);
  EXPECT_TRUE(page->hidesBottomBarWhenPushed());
  navigation_->popViewController(false);
  settle();

  // The own avatar opens HomePageController instead.
  ASSERT_TRUE(ui::testing::tap(cell(*screen, 1)->headView()));
  settle();
  ASSERT_TRUE(topPage());
  EXPECT_EQ(topPage()->openedClass(), "HomePageController");
  navigation_->popViewController(false);
  settle();

  // A message without a sender opens nothing.
  auto anonymous = cell(*screen, 0)->model();
  // With the sender cleared, selectHeadView shows the notice and pushes nothing.
  anonymous->message()->sender.reset();
  screen->selectHeadView(anonymous);
  settle();
  EXPECT_TRUE(ui::testing::isShown("该用户为API用户"));
  EXPECT_EQ(navigation_->topViewController(), screen);
}

}  // namespace
