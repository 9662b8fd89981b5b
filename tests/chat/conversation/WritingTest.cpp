// Writing in a conversation: the input area riding on the keyboard and the
// extras panel, the growing field, and what the member sends from it (text,
// pictures from the album, the camera and the pasteboard, voice).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "chat/ConversationFixture.h"
#include "chat/conversation/ORVOAlertToSendImage.h"
#include "chat/conversation/ORVOSendMsgManager.h"
#include "chat/conversation/ORVOToolBar.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/services/Audio.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/alerts/ProgressHUD.h"
#include "platform/ui/driver/Dump.h"
#include "platform/ui/images/ImagePickerController.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/text/MenuController.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/ScreenRegistry.h"

namespace {

using chattest::kPartner;
using haldren::ORVOConversationViewController;
using haldren::ORVOSendMsgManager;
using haldren::ORVOToolBar;
using services::ChatContentKind;
using services::ChatMessagePtr;

using Screen = std::shared_ptr<ORVOConversationViewController>;

// Each test gets one fresh single conversation from the fixture. The helpers below drive that
// conversation's screen through its tool bar and read back what the history filed, so the
// assertions look at stored messages and not only at the rows on screen.
class WritingTest : public chattest::ConversationFixture {
 protected:
  void SetUp() override {
    chattest::ConversationFixture::SetUp();
    // Made after the base set-up has run. `sent()` without an id falls back to this conversation.
    conversation = single();
  }

  // Reads `screen->toolBar()` on every call rather than keeping the bar, so a helper always works
  // on the bar the screen has now.
  static std::shared_ptr<ORVOToolBar> bar(const Screen& screen) { return screen->toolBar(); }

  // Types `text` into the field and presses send.
  static void send(const Screen& screen, const std::string& text) {
    // An empty `text` skips typing, so `send(screen, "")` presses return on whatever the field
    // already holds. The first test relies on this to send what it typed itself, and to show that
    // an empty field sends nothing.
    if (!text.empty()) {
      ASSERT_TRUE(ui::testing::type(bar(screen)->textView(), text));
    }
    ui::testing::pressReturn(bar(screen)->textView());
    // Lets the queued work of the send run, so the history and the rows already show the message
    // when the caller asserts.
    settle();
  }

  // The own history of the conversation, oldest first.
  std::vector<ChatMessagePtr> sent(const std::string& conversationId = {}) {
    // The history page comes newest first. That is why it is reversed below.
    auto page = history(conversationId.empty() ? conversation.conversationId() : conversationId);
    // Builds a reversed copy. For example, a page `[c, b, a]` comes back as `[a, b, c]`, so index
    // 0 is the oldest message.
    return {page.rbegin(), page.rend()};
  }

  static std::vector<std::filesystem::path> recordings() {
    std::vector<std::filesystem::path> out;
    // Looks only at the top level of the documents folder. A recording is recognised by its name
    // suffix alone, so other files there never count.
    for (const auto& entry : std::filesystem::directory_iterator(sys::AppHome::documents())) {
      if (entry.path().filename().string().ends_with("-MySound.ilbc")) out.push_back(entry.path());
    }
    return out;
  }

  // The talk button of the bar in voice mode.
  static std::shared_ptr<ui::Button> talkButton(const Screen& screen) {
    // Taps only while the voice button is unselected. A second call therefore keeps voice mode
    // instead of toggling back to text.
    if (!bar(screen)->voiceButton()->isSelected()) ui::testing::tap(bar(screen)->voiceButton());
    return bar(screen)->startRecordButton();
  }

  static ui::ViewControllerPtr presentedScreen() {
    auto chain = ui::testing::presented();
    // The last screen of the presented chain is the topmost one. An empty chain gives nullptr, so
    // tests can assert that nothing is presented.
    return chain.empty() ? nullptr : chain.back();
  }

  static int pixelWidth(const ChatMessagePtr& message) {
    auto picture = ui::Image::fromData(message->imageData);
    // -1 marks data that does not decode as a picture. No real width can equal it.
    return picture ? picture->pixelWidth() : -1;
  }

  services::ChatConversation conversation;
};

// --- text -----------------------------------------------------------------------

TEST_F(WritingTest, TheSendKeySendsTheTextOnceAndClearsTheDraft) {
  auto screen = open(conversation);
  auto& drafts = ORVOSendMsgManager::ins();
  // Typing alone, before any send, already puts the text into the draft manager for this
  // conversation.
  ASSERT_TRUE(ui::testing::type(bar(screen)->textView(), "你好"));
  EXPECT_EQ(drafts.draftStringWithConversation(conversation), "你好");

  // The field still holds the typed text, so pressing return here sends it.
  send(screen, "");
  auto out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->text, "你好");
  // The message is marked done, so the service's answer came back during the settle.
  EXPECT_EQ(out[0]->status, services::kChatStatusDone);
  EXPECT_EQ(drafts.draftStringWithConversation(conversation), "");
  EXPECT_EQ(bar(screen)->textView()->text(), "");
  // The first message gets its time row.
  EXPECT_EQ(rows(*screen), (std::vector<std::string>{"time", "你好"}));

  // An empty field sends nothing; a space is a message.
  send(screen, "");
  EXPECT_EQ(sent().size(), 1u);
  // A lone space is not trimmed away. It goes out and gets its own row.
  send(screen, " ");
  EXPECT_EQ(texts(*screen), (std::vector<std::string>{"你好", " "}));
  EXPECT_EQ(sent().size(), 2u);
}

TEST_F(WritingTest, SixLinesGrowTheBarAndTheSeventhScrollsTheField) {
  auto screen = open(conversation);
  auto field = bar(screen)->textView();
  // One line first, so the bar's one-line height can serve as the baseline.
  ASSERT_TRUE(ui::testing::type(field, "1"));
  settle();
  const double oneLine = screen->toolBarHeight();
  // Pastes through the general pasteboard. The clock then moves one second before the settle, so
  // any timed work the paste starts has run before heights are read.
  auto paste = [&](const std::string& text) {
    ui::Pasteboard::general().setString(text);
    field->paste();
    ui::testing::advance(1);
    settle();
  };
  // Adds five lines after "1", six lines in all.
  paste("\n2\n3\n4\n5\n6");
  const double sixLines = screen->toolBarHeight();
  EXPECT_GT(sixLines, oneLine);
  // The bar's cap is the field's maximum height plus 16. Six lines stay below that cap.
  EXPECT_LT(sixLines, ORVOToolBar::maxHeight() + 16);
  // An offset of 0 means the field has not scrolled yet: all six lines fit.
  EXPECT_EQ(field->contentOffset().y, 0);

  // The seventh line brings the bar to its cap. From here on the field scrolls instead of the bar
  // growing.
  paste("\n7");
  EXPECT_EQ(screen->toolBarHeight(), ORVOToolBar::maxHeight() + 16);
  // The field keeps its last line in view.
  EXPECT_GT(field->contentOffset().y, 0);
  paste("\n8\n9");
  EXPECT_EQ(screen->toolBarHeight(), ORVOToolBar::maxHeight() + 16);

  // Back to one line, the bar shrinks again.
  field->setSelectedRange({0, ui::utf16Length(field->text())});
  ASSERT_TRUE(ui::testing::type(field, "x"));
  settle();
  EXPECT_LT(screen->toolBarHeight(), sixLines);
}

TEST_F(WritingTest, TheInputAreaRidesOnTheKeyboardAndThePanelAndATapLowersIt) {
  auto screen = open(conversation);
  // The view's height is the reference for where the bar container's bottom edge should sit.
  const double viewHeight = screen->view()->bounds().height();
  auto field = bar(screen)->textView();
  ASSERT_TRUE(ui::testing::tap(field));
  ui::testing::advance(0.3);
  // With the keyboard up, the extras area is exactly the keyboard's height.
  EXPECT_EQ(screen->moreViewHeight(), ui::Keyboard::height());

  // The panel: the keyboard goes, the panel stands at 227 with the bar on it.
  ASSERT_TRUE(ui::testing::tap(bar(screen)->addButton()));
  ui::testing::advance(0.3);
  EXPECT_FALSE(ui::Keyboard::isVisible());
  EXPECT_EQ(screen->moreViewHeight(), 227);
  EXPECT_TRUE(bar(screen)->addButton()->isSelected());
  // The container's bottom sits 227 above the view's bottom. The bar rests on the panel.
  EXPECT_EQ(screen->toolBarContainer()->frame().maxY(), viewHeight - 227);
  EXPECT_TRUE(ui::testing::isShown("照片"));

  // The keyboard back: its height is the container's; the panel stays in it
  // as it was, under the keyboard.
  ASSERT_TRUE(ui::testing::tap(field));
  ui::testing::advance(0.3);
  EXPECT_EQ(screen->moreViewHeight(), ui::Keyboard::height());
  EXPECT_FALSE(screen->moreView()->isHidden());
  // The panel keeps its place in the container while the keyboard covers it.
  EXPECT_EQ(screen->moreView()->superview(), screen->moreViewContainer());

  // A tap on the list lowers everything.
  ASSERT_TRUE(ui::testing::tap(screen->messageTableView()));
  ui::testing::advance(0.3);
  EXPECT_EQ(screen->moreViewHeight(), 0);
  EXPECT_FALSE(bar(screen)->addButton()->isSelected());
  EXPECT_EQ(screen->toolBarContainer()->frame().maxY(), viewHeight);
  // The flag is set once the bar is back at the bottom of the view.
  EXPECT_TRUE(screen->barBottomFlag());

  // Voice mode lowers the bar to its own height; back in text it grows again
  // from a remembered 31.
  bar(screen)->textView()->setText("1\n2\n3");
  ASSERT_TRUE(ui::testing::tap(bar(screen)->voiceButton()));
  // In voice mode the bar takes its fixed height of 45, whatever the field held.
  EXPECT_EQ(screen->toolBarHeight(), 45);
  // 31 is the content height remembered for the field. Back in text mode the bar grows again from
  // it.
  EXPECT_EQ(screen->previousTextViewContentHeight(), 31);
  ASSERT_TRUE(ui::testing::tap(bar(screen)->voiceButton()));
  settle();
  EXPECT_GT(screen->toolBarHeight(), 45);
}

// --- voice ----------------------------------------------------------------------

class VoiceTest : public WritingTest {
 protected:
  void SetUp() override {
    WritingTest::SetUp();
    // Permission is answered before the screen opens, so a touch on the talk button starts
    // recording at once.
    services::AudioSession::shared().answerRecordPermission(true);
    screen = open(conversation);
    talk = talkButton(screen);
    // A failed ASSERT in SetUp ends the test before any test body runs without a talk button.
    ASSERT_TRUE(talk);
  }
  // A finger on the talk button for `seconds`, lifted inside or outside.
  void hold(double seconds, bool inside = true) {
    ASSERT_TRUE(ui::testing::touchDown(talk));
    settle();  // the microphone's answer
    if (!inside) {
      // Drags the finger out of the button before the time passes. Lifting it there cancels, as
      // the drag-out test shows.
      ASSERT_TRUE(ui::testing::touchMove(talk, false));
    }
    // The test clock moves by `seconds`. That time is the length of the recording.
    ui::testing::advance(seconds);
    // Lifting inside the button sends; lifting outside cancels.
    ASSERT_TRUE(ui::testing::touchUp(talk, inside));
    settle();
  }
  Screen screen;
  std::shared_ptr<ui::Button> talk;
};

TEST_F(VoiceTest, AHoldOfSomeSecondsSendsItsWholeSecondsAndLeavesNoFile) {
  ASSERT_TRUE(ui::testing::touchDown(talk));
  settle();
  ASSERT_TRUE(screen->voiceRecordHUD());
  EXPECT_EQ(screen->voiceRecordHUD()->hintLabel()->text(), "手指上滑，取消发送");
  // The recording file exists from the moment the finger goes down.
  EXPECT_EQ(recordings().size(), 1u);
  // Held 3.4 s. The message's duration is the whole seconds, 3.
  ui::testing::advance(3.4);
  ASSERT_TRUE(ui::testing::touchUp(talk, true));
  settle();
  auto out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->contentKind, ChatContentKind::Voice);
  EXPECT_EQ(out[0]->voiceDuration, 3);
  // The recorded sound itself lasts at least the 3 whole seconds reported.
  EXPECT_EQ(services::wavDuration(out[0]->voiceData).value_or(0) >= 3, true);
  EXPECT_EQ(texts(*screen), std::vector<std::string>{"voice"});
  // Once sent, the recording's file is removed from the documents folder.
  EXPECT_TRUE(recordings().empty());
  ui::testing::advance(0.5);
  // The recording notice is gone half a second after the release.
  EXPECT_FALSE(screen->voiceRecordHUD());
}

// A recording whose file the disk refuses holds no voice: nothing is sent,
// and the member is told as he is of a text the history refuses to file.
TEST_F(VoiceTest, ARecordingTheDiskRefusesSendsNothingAndSaysSo) {
  ASSERT_TRUE(ui::testing::touchDown(talk));
  settle();
  ASSERT_EQ(recordings().size(), 1u);
  // The recording's folder gives way to a plain file: its last write fails.
  const std::filesystem::path documents = sys::AppHome::documents();
  const std::filesystem::path aside = documents.string() + ".aside";
  // Moves the real documents folder aside and writes a plain file under its name. Writes into that
  // folder path then fail.
  std::filesystem::rename(documents, aside);
  std::ofstream(documents) << "not a folder";
  ui::testing::advance(3.4);
  ASSERT_TRUE(ui::testing::touchUp(talk, true));
  settle();
  // No message is filed and no row appears for the refused recording.
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(texts(*screen).empty());
  EXPECT_TRUE(sys::Log::contains("the recording could not be written"));
  EXPECT_TRUE(ui::testing::isShown("数据库插入失败"));
  // Removes the plain file first, then moves the folder back, so later tests and `recordings()`
  // find the real folder.
  std::filesystem::remove(documents);
  std::filesystem::rename(aside, documents);
}

TEST_F(VoiceTest, AHoldUnderOneSecondSendsNothingShowsNothingAndKeepsItsFile) {
  // 0.9 s is under the one-second minimum that this test's name gives.
  hold(0.9);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(texts(*screen).empty());
  // The short recording's file is left on disk, unlike a sent one.
  EXPECT_EQ(recordings().size(), 1u);
  EXPECT_TRUE(sys::Log::contains("录音时长小于 0.5s"));
  EXPECT_FALSE(ui::testing::isShown("录音时间太短"));
  // No progress notice appears at all, not even a short-lived one.
  EXPECT_TRUE(ui::testing::findAll<ui::ProgressHUD>().empty()) << "no notice of any kind";
}

TEST_F(VoiceTest, ADurationOverSixtySecondsSendsNothingAndKeepsItsFile) {
  // Takes a fresh recording path and writes a file there, so it can be checked whether the
  // rejection keeps it.
  const std::string path = screen->getRecorderPath();
  std::ofstream(path) << "x";
  // The duration arrives as the string "61.0". It is over 60, so nothing is sent.
  screen->SendMessageWithVoice(path, "61.0");
  settle();
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(texts(*screen).empty());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(sys::Log::contains("录音时长大于 60s"));
}

TEST_F(VoiceTest, DraggingOutShowsTheReleaseHintAndReleasingThereCancels) {
  ASSERT_TRUE(ui::testing::touchDown(talk));
  settle();
  // Moving outside the button switches the hint; moving back in switches it back.
  ASSERT_TRUE(ui::testing::touchMove(talk, false));
  EXPECT_EQ(screen->voiceRecordHUD()->hintLabel()->text(), "松开手指，取消发送");
  ASSERT_TRUE(ui::testing::touchMove(talk, true));
  EXPECT_EQ(screen->voiceRecordHUD()->hintLabel()->text(), "手指上滑，取消发送");
  ASSERT_TRUE(ui::testing::touchMove(talk, false));
  ui::testing::advance(4);
  // Released outside after 4 s, the recording is cancelled. Its file is removed and recording
  // stops.
  ASSERT_TRUE(ui::testing::touchUp(talk, false));
  settle();
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(recordings().empty());
  EXPECT_FALSE(screen->isRecordingVoice());
}

TEST_F(VoiceTest, TheSixtySecondLimitSendsAsIfReleasedAndTheReleaseAddsNothing) {
  ASSERT_TRUE(ui::testing::touchDown(talk));
  settle();
  // 61 s passes with the finger still down. The limit sends the recording by itself.
  ui::testing::advance(61);
  settle();
  ASSERT_EQ(sent().size(), 1u);
  // The duration is capped at 60 even though 61 s went by.
  EXPECT_EQ(sent()[0]->voiceDuration, 60);
  // The late release finds nothing left to send, so the history stays at one message.
  ASSERT_TRUE(ui::testing::touchUp(talk, true));
  settle();
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_TRUE(recordings().empty());
}

TEST_F(VoiceTest, ARefusedMicrophoneRecordsNothingAndSaysSo) {
  // Clears the earlier answer, so this touch asks for permission instead of recording.
  services::AudioSession::shared().reset();
  ASSERT_TRUE(ui::testing::touchDown(talk));
  settle();
  // The member is asked; nothing records before his answer.
  EXPECT_FALSE(screen->isRecordingVoice());
  services::AudioSession::shared().answerRecordPermission(false);
  settle();
  EXPECT_FALSE(screen->isRecordingVoice());
  ASSERT_TRUE(ui::testing::topAlert());
  EXPECT_EQ(ui::testing::topAlert()->title(), "无法录音");
  ASSERT_TRUE(ui::testing::tapAlertButton("关闭"));
  // Lifting the finger after the refusal still sends nothing, and no file is left.
  ASSERT_TRUE(ui::testing::touchUp(talk, true));
  settle();
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(recordings().empty());
}

TEST_F(VoiceTest, AYesAfterTheFingerWasLiftedRecordsNothing) {
  services::AudioSession::shared().reset();
  ASSERT_TRUE(ui::testing::touchDown(talk));
  // The finger is down and up before the member answers.
  ASSERT_TRUE(ui::testing::touchUp(talk, true));
  settle();
  // The yes comes too late for that touch: no recording starts and no file appears.
  services::AudioSession::shared().answerRecordPermission(true);
  settle();
  EXPECT_FALSE(screen->isRecordingVoice());
  EXPECT_TRUE(recordings().empty());
  // The next hold records.
  hold(2.1);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0]->voiceDuration, 2);
}

TEST_F(VoiceTest, ARecordingUnderWayWhenTheScreenGoesKeepsItsFileUnsent) {
  ASSERT_TRUE(ui::testing::touchDown(talk));
  settle();
  ASSERT_TRUE(screen->isRecordingVoice());
  ui::testing::advance(2);
  // The screen leaves the navigation stack while still recording. Both references are dropped so
  // that it can go away.
  navigation_->popViewController(false);
  talk.reset();
  screen.reset();
  settle();
  // Moves past the 60 s limit to show that no send happens for the closed screen, while its file
  // stays.
  ui::testing::advance(60);
  settle();
  EXPECT_EQ(recordings().size(), 1u);
  EXPECT_TRUE(sent().empty());
}

TEST_F(VoiceTest, RecordingsInTheSameSecondGetNamesOfTheirOwn) {
  const std::string first = screen->getRecorderPath();
  // The first path now holds a file, so the second call in the same second must pick another name.
  std::ofstream(first) << "x";
  const std::string second = screen->getRecorderPath();
  EXPECT_NE(first, second);
  EXPECT_TRUE(second.ends_with("-MySound.ilbc"));
  // Removes the file this test wrote so that no other test counts it.
  std::filesystem::remove(first);
}

// --- pictures -------------------------------------------------------------------

TEST_F(WritingTest, PicturesWiderThan720PointsAreScaledDownAndSentAsPNG) {
  auto screen = open(conversation);
  // 1000×500 scales by 0.72 to 720×360. 640×100 is already narrow enough and stays as it is.
  // 1080×1920 scales by 2/3 to 720×1280.
  screen->prepareImageMessage(ui::Image::filled({1000, 500}, 10, 200, 10));
  screen->prepareImageMessage(ui::Image::filled({640, 100}, 10, 200, 10));
  screen->prepareImageMessage(ui::Image::filled({1080, 1920}, 10, 200, 10));
  settle();
  auto out = sent();
  ASSERT_EQ(out.size(), 3u);
  const struct { int width, height; } expected[] = {{720, 360}, {640, 100}, {720, 1280}};
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto picture = ui::Image::fromData(out[i]->imageData);
    ASSERT_TRUE(picture);
    // Bytes 1 to 3 of any PNG file spell "PNG" in its signature.
    EXPECT_EQ(out[i]->imageData.substr(1, 3), "PNG");
    EXPECT_EQ(picture->pixelWidth(), expected[i].width) << i;
    EXPECT_EQ(picture->pixelHeight(), expected[i].height) << i;
  }
  EXPECT_EQ(texts(*screen), (std::vector<std::string>{"image", "image", "image"}));
}

TEST_F(WritingTest, QueuedPicturesGoInOrderWhenAStrayResultArrives) {
  auto screen = open(conversation);
  // Holds the service's answer to the next send, the first picture, so the two after it have to
  // wait in the queue.
  imScripts().holdNext(services::ImCall::SendMessage);
  for (int width : {10, 20, 30})
    screen->prepareImageMessage(ui::Image::filled({double(width), 10}, 1, 1, 1));
  settle();
  // A text's result arrives while the first picture waits at the service.
  send(screen, "插一句");
  // Only one send is held. The other two pictures have not gone out yet.
  ASSERT_EQ(imScripts().heldCount(), 1u);
  imScripts().releaseHeld();
  settle();
  auto out = sent();
  ASSERT_EQ(out.size(), 4u);
  std::vector<int> widths;
  for (const auto& m : out) {
    EXPECT_EQ(m->status, services::kChatStatusDone);
    if (m->contentKind == ChatContentKind::Image) widths.push_back(pixelWidth(m));
  }
  // The pictures reach the history in the order they were prepared, despite the text's earlier
  // answer.
  EXPECT_EQ(widths, (std::vector<int>{10, 20, 30}));
  // Every row answers to the id its message went out with.
  for (const auto& m : out) {
    // Each message's row can be looked up by the id its message went out with.
    EXPECT_TRUE(screen->modelFor(haldren::ChatRowKey::message(m->messageId))) << m->messageId;
  }
  // The text's row comes last, after all three pictures.
  EXPECT_EQ(texts(*screen), (std::vector<std::string>{"image", "image", "image", "插一句"}));
}

TEST_F(WritingTest, APastedPictureGoesOnlyToTheScreenItWasPastedInto) {
  auto first = open(conversation);
  auto other = single("HDQ10003");
  // A second screen opens for another conversation, and the paste below goes into it.
  auto second = open(other);
  ui::Pasteboard::general().setImage(ui::Image::filled({50, 40}, 9, 9, 9));
  auto field = bar(second)->textView();
  ASSERT_TRUE(ui::testing::tap(field));
  ASSERT_TRUE(ui::testing::longPress(field));
  ASSERT_TRUE(ui::MenuController::shared().tapItem("粘贴"));
  settle();
  // Pasting a picture puts no text in the field. It asks first, and "确定" sends it.
  EXPECT_EQ(field->text(), "");
  ASSERT_TRUE(ui::testing::tapText("确定"));
  settle();
  // Only the conversation that was pasted into gets the picture. The first screen's conversation
  // stays empty.
  EXPECT_EQ(sent(other.conversationId()).size(), 1u);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(texts(*first).empty());
  EXPECT_EQ(texts(*second), std::vector<std::string>{"image"});

  // "取消" sends nothing.
  ASSERT_TRUE(ui::testing::longPress(field));
  ASSERT_TRUE(ui::MenuController::shared().tapItem("粘贴"));
  // "取消" closes the question without sending, so the count stays at one.
  ASSERT_TRUE(ui::testing::tapText("取消"));
  settle();
  EXPECT_EQ(sent(other.conversationId()).size(), 1u);
}

TEST_F(WritingTest, TheCameraSendsTheShotAsTakenAndRefusesFilms) {
  auto screen = open(conversation);
  ui::Device::current().setHasCamera(false);
  // With no camera, the camera action presents no picker.
  screen->cameraClick();
  EXPECT_FALSE(presentedScreen());
  ui::Device::current().setHasCamera(true);
  ASSERT_TRUE(ui::testing::tap(bar(screen)->addButton()));
  ui::testing::advance(0.3);
  ASSERT_TRUE(ui::testing::tapText("拍摄"));
  settle();
  auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(presentedScreen());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->sourceType(), ui::ImagePickerSourceType::Camera);
  // The picker allows editing and offers images only, which is why a film can only arrive by hand
  // below.
  EXPECT_TRUE(picker->allowsEditing());
  EXPECT_EQ(picker->mediaTypes(), std::vector<std::string>{ui::kMediaTypeImage});

  screen->imagePickerDidFinishPicking(*picker,
                                      {ui::kMediaTypeImage, ui::Image::filled({300, 200}, 1, 1, 1),
                                       ui::Image::filled({200, 200}, 1, 1, 1)});
  ui::testing::advance(0.5);
  settle();
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(pixelWidth(sent()[0]), 300) << "the picture as taken, not the edited one";
  // After the shot is sent the extras panel is closed and the picker is gone.
  EXPECT_EQ(screen->moreViewHeight(), 0);
  EXPECT_FALSE(presentedScreen());

  ASSERT_TRUE(ui::testing::tap(bar(screen)->addButton()));
  ui::testing::advance(0.3);
  ASSERT_TRUE(ui::testing::tapText("拍摄"));
  settle();
  picker = std::dynamic_pointer_cast<ui::ImagePickerController>(presentedScreen());
  ASSERT_TRUE(picker);
  screen->imagePickerDidFinishPicking(
      *picker, {ui::kMediaTypeMovie, ui::Image::filled({9, 9}, 1, 1, 1), nullptr});
  settle();
  EXPECT_TRUE(ui::testing::isShown("不支持视频发送"));
  EXPECT_EQ(sent().size(), 1u);
}

// The album picker as its opener sees it: made by class name, given its
// receiver, and handing back what the member chose.
class FakePicker : public ui::ViewController, public haldren::ORVOPhotoPickerReceiving {
 public:
  // Keeps the receiver the screen hands over, so the test can answer the way a real picker would.
  void setPhotoDelegate(ui::Weak<haldren::ORVOPhotoPickerViewControllerDelegate> d) override {
    delegate = d;
  }
  // Held weakly, so the picker does not keep the screen's receiver alive on its own.
  ui::Weak<haldren::ORVOPhotoPickerViewControllerDelegate> delegate;
};

TEST_F(WritingTest, TheAlbumOpensThePickerAndItsPicturesGoInOrder) {
  std::shared_ptr<FakePicker> picker;
  // Replaces the factory for the picker's class name. The screen then makes a FakePicker, and the
  // reference capture lets the test reach it.
  haldren::ScreenRegistry::registerClass(ORVOConversationViewController::kPhotoPickerClass,
                                         [&](const sys::Value&) {
                                           picker = std::make_shared<FakePicker>();
                                           return picker;
                                         });
  auto screen = open(conversation);
  ASSERT_TRUE(ui::testing::tap(bar(screen)->addButton()));
  ui::testing::advance(0.3);
  ASSERT_TRUE(ui::testing::tapText("照片"));
  settle();
  ASSERT_TRUE(picker);
  EXPECT_EQ(presentedScreen(), picker);
  ASSERT_TRUE(picker->delegate);
  // Three pictures, 11, 22 and 33 wide, so their order can be checked in the history.
  picker->delegate->selectedPhotoArray(
      *picker, {ui::Image::filled({11, 5}, 1, 1, 1), ui::Image::filled({22, 5}, 1, 1, 1),
                ui::Image::filled({33, 5}, 1, 1, 1)});
  settle();
  std::vector<int> widths;
  for (const auto& m : sent()) widths.push_back(pixelWidth(m));
  EXPECT_EQ(widths, (std::vector<int>{11, 22, 33}));
  // Handing back the pictures also closes the extras panel.
  EXPECT_EQ(screen->moreViewHeight(), 0);
  // Only the first can get a time row: the others follow within 120 s.
  EXPECT_EQ(rows(*screen), (std::vector<std::string>{"time", "image", "image", "image"}));
}

// Every kind of row a member sends comes into view at the bottom of a
// conversation longer than the screen, also when the extras panel closes
// right after it (the camera, the album).
TEST_F(WritingTest, EveryKindOfRowSentComesIntoViewBelowALongConversation) {
  // The voice case below needs recording allowed, as in the voice tests.
  services::AudioSession::shared().answerRecordPermission(true);
  std::shared_ptr<FakePicker> album;
  haldren::ScreenRegistry::registerClass(ORVOConversationViewController::kPhotoPickerClass,
                                         [&](const sys::Value&) {
                                           album = std::make_shared<FakePicker>();
                                           return album;
                                         });
  bool saved = false;
  // A picture is written to the photo library and its callback awaited, so the library is not
  // empty when the cases run.
  services::PhotoLibrary::client().writeImageToSavedPhotosAlbum(
      ui::Image::filled({300, 300}, 200, 100, 0),
      [&](const std::optional<services::PhotoLibraryError>&) { saved = true; });
  settle();
  ASSERT_TRUE(saved);
  ui::Device::current().setHasCamera(true);

  // Taps `item` on the extras panel.
  const auto panelItem = [](const Screen& screen, const char* item) {
    ASSERT_TRUE(ui::testing::tap(bar(screen)->addButton()));
    ui::testing::advance(0.3);
    ASSERT_TRUE(ui::testing::tapText(item));
    settle();
  };
  struct Case {
    const char* kind;
    std::function<void(const Screen&)> send;
    std::vector<std::string> last;  // the rows that end the list
  };
  const Case cases[] = {
      {"text", [](const Screen& screen) { send(screen, "最后一句"); }, {"最后一句"}},
      {"paste",
       [](const Screen& screen) {
         ui::Pasteboard::general().setImage(ui::Image::filled({200, 300}, 9, 9, 9));
         ASSERT_TRUE(ui::testing::longPress(bar(screen)->textView()));
         ASSERT_TRUE(ui::MenuController::shared().tapItem("粘贴"));
         ASSERT_TRUE(ui::testing::tapText("确定"));
       },
       {"image"}},
      {"voice",
       [](const Screen& screen) {
         auto talk = talkButton(screen);
         ASSERT_TRUE(ui::testing::touchDown(talk));
         settle();
         ui::testing::advance(2.2);
         ASSERT_TRUE(ui::testing::touchUp(talk, true));
       },
       {"voice"}},
      {"camera",
       [&](const Screen& screen) {
         panelItem(screen, "拍摄");
         auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(presentedScreen());
         ASSERT_TRUE(picker);
         // Picks with the camera picker. The panel then closes right after the picture is sent.
         ASSERT_TRUE(picker->pick(1));
       },
       {"image"}},
      {"album",
       [&](const Screen& screen) {
         panelItem(screen, "照片");
         ASSERT_TRUE(album && album->delegate);
         album->delegate->selectedPhotoArray(*album, {ui::Image::filled({120, 300}, 1, 1, 1),
                                                      ui::Image::filled({300, 120}, 1, 1, 1)});
         // The album is dismissed right after the choice, as the panel closes.
         album->dismissViewController(true);
       },
       {"image", "image"}},
  };
  receiveTexts(30);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // A fresh screen per case opens at the bottom of the long list. Earlier cases' messages stay
    // in the history, so only the tail of the rows is compared.
    auto screen = open(conversation);
    auto table = screen->messageTableView();
    ASSERT_GT(table->contentSize().height, table->bounds().height());
    c.send(screen);
    ui::testing::advance(1);
    settle();
    const auto shown = rows(*screen);
    ASSERT_GE(shown.size(), c.last.size());
    // Compares only the last `c.last.size()` rows with what the case sent.
    EXPECT_EQ(std::vector<std::string>(shown.end() - static_cast<long>(c.last.size()), shown.end()),
              c.last);
    const long last = table->numberOfRowsInSection(0) - 1;
    const ui::Rect row = table->rectForRowAtIndexPath(ui::IndexPath::forRow(last, 0));
    // The last row must lie wholly within the table's visible bounds, whose `y` is the scroll
    // offset. Otherwise the table is dumped.
    EXPECT_GE(row.y(), table->bounds().y()) << ui::dump(table);
    EXPECT_LE(row.maxY(), table->bounds().maxY()) << ui::dump(table);
    navigation_->popViewController(false);
    settle();
  }
}

TEST_F(WritingTest, ARefusedAlbumSaysSo) {
  // The local photo library refuses access for the rest of this test.
  services::PhotoLibrary::installLocal()->setAccessDenied(true);
  auto screen = open(conversation);
  screen->photoClick();
  settle();
  ASSERT_TRUE(ui::testing::topAlert());
  EXPECT_EQ(ui::testing::topAlert()->title(), "没有相册权限");
  EXPECT_EQ(ui::testing::topAlert()->message(), "请到设置页面获取相册权限");
  // After the refusal an alert is shown and no picker is presented.
  EXPECT_FALSE(presentedScreen());
}

}  // namespace
