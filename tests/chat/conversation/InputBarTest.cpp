// The chat's input parts on their own: the text field (line counts,
// placeholder, paste), the pasted-picture confirmation, the recording
// overlay, the input bar and the extras panel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "chat/conversation/ORVOAlertToSendImage.h"
#include "chat/conversation/ORVOAudioPlayerHelper.h"
#include "chat/conversation/ORVOMessageTextView.h"
#include "chat/conversation/ORVOMoreView.h"
#include "chat/conversation/ORVORecordAnimationView.h"
#include "chat/conversation/ORVOToolBar.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/services/Audio.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/text/MenuController.h"
#include "platform/ui/views/GraphicsContext.h"
#include "platform/ui/views/Screen.h"
#include "support/ui/Driver.h"

namespace {

using haldren::AddBtnDelegate;
using haldren::ORVOAlertToSendImage;
using haldren::ORVOMessageTextView;
using haldren::ORVOMoreView;
using haldren::ORVORecordAnimationView;
using haldren::ORVOToolBar;
using haldren::SendMessageDelegate;
namespace MessageInputView = haldren::MessageInputView;

// A screen holding one view, so the view is on a key window.
std::shared_ptr<ui::ViewController> screenWith(const ui::ViewPtr& view) {
  // Showing the controller before adding the view puts the view on the key window straight away;
  // callers keep the returned controller for as long as the view must stay on screen.
  auto screen = std::make_shared<ui::ViewController>();
  ui::testing::show(screen);
  screen->view()->addSubview(view);
  return screen;
}

using InputFieldTest = ui::testing::ToolkitTest;

// A text counts its pieces split at line breaks, plus one: "" is one piece and counts 2, "a\n" is
// two pieces ("a" and "") and counts 3, and "\n\n\n" is four empty pieces and counts 5.
TEST_F(InputFieldTest, LinesAreCountedByBreaksAndByLength) {
  const struct {
    std::string text;
    std::size_t lines;
  } breaks[] = {{"", 2}, {"ab", 2}, {"a\nb", 3}, {"a\n", 3}, {"\n\n\n", 5}};
  for (const auto& c : breaks) {
    EXPECT_EQ(MessageInputView::numberOfLines(c.text), c.lines) << c.text;
  }
  // The model decides how many characters fit on a line: on a phone 32 fit, so 33 take 2 lines and
  // 66 take 3 (32 + 32 + 2). An empty text still takes 1 line, and a tablet takes 33 on one line.
  const std::string of32(32, 'x'), of33(33, 'x'), of66(66, 'x');
  const struct {
    std::string model;
    std::string text;
    std::size_t lines;
  } lengths[] = {{"iPhone", "", 1},   {"iPhone", of32, 1}, {"iPhone", of33, 2},
                 {"iPhone", of66, 3}, {"iPad", of33, 1},   {"iPad", std::string(109, 'x'), 2}};
  for (const auto& c : lengths) {
    // The device model is changed on the shared current device, so each row sets its own model
    // before it asks.
    ui::Device::current().setModel(c.model);
    EXPECT_EQ(ORVOMessageTextView::numberOfLinesForMessage(c.text), c.lines)
        << c.model << " " << c.text.size();
  }
  // Spaces, tabs and line breaks go from both ends only; the space between "a" and "b" stays.
  EXPECT_EQ(MessageInputView::stringByTrimingWhitespace(" \n a b \t\n"), "a b");
}

TEST_F(InputFieldTest, ALongPlaceholderIsShortenedAndTheSameOneDoesNotRedraw) {
  ORVOMessageTextView field(ui::Rect(0, 0, 200, 36));
  // The two leading spaces count among the 25 characters taken, which is why 23 characters remain
  // once they are trimmed away.
  field.setPlaceHolder(std::string(
      "  一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"));
  // 40 characters on a phone: the first 25, trimmed, then "...".
  EXPECT_EQ(field.placeHolder(),
            "一二三四五六七八九十一二三四五六七八九十一二三" + std::string("..."));
  EXPECT_TRUE(field.showsPlaceHolder());
  // Setting the placeholder it already shows must not trigger another display pass.
  const int draws = field.displayCount();
  field.setPlaceHolder(field.placeHolder());
  EXPECT_EQ(field.displayCount(), draws);
  // Any text hides the placeholder.
  field.setText("x");
  EXPECT_FALSE(field.showsPlaceHolder());
  // A field that never got a placeholder never reports showing one.
  ORVOMessageTextView bare(ui::Rect(0, 0, 200, 36));
  EXPECT_FALSE(bare.showsPlaceHolder());
}

// The placeholder is drawn into the field's full size moved by 10 across and 7 down, and it takes
// the field's alignment. Here that is Center, not the default.
TEST_F(InputFieldTest, ThePlaceholderIsDrawnAt10By7WithItsTailTruncatedWhileTheFieldIsEmpty) {
  ORVOMessageTextView field(ui::Rect(0, 0, 200, 36));
  field.setTextAlignment(ui::TextAlignment::Center);
  // With no placeholder set, an empty field draws no text at all.
  EXPECT_TRUE(ui::drawnContents(field).texts().empty()) << "no placeholder, nothing drawn";
  field.setPlaceHolder(std::string("说点什么"));
  const auto drawn = ui::drawnContents(field).texts();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, "说点什么");
  EXPECT_EQ(drawn[0].rect, ui::Rect(10, 7, 200, 36));
  EXPECT_EQ(drawn[0].font, ui::Font::system(16));
  EXPECT_EQ(drawn[0].color, ui::Color::lightGray());
  EXPECT_EQ(drawn[0].lineBreakMode, ui::LineBreakMode::TruncateTail);
  EXPECT_EQ(drawn[0].alignment, ui::TextAlignment::Center);

  // Once the field holds text the placeholder is no longer drawn.
  field.setText("x");
  EXPECT_TRUE(ui::drawnContents(field).texts().empty());
  // Any change of the text redraws, the attributed one too.
  const int draws = field.displayCount();
  field.setAttributedText(ui::AttributedString("y"));
  EXPECT_GT(field.displayCount(), draws);
}

// Typing "ab" leaves the caret at the end, which the paste at the bottom relies on.
TEST_F(InputFieldTest, TheEditMenuOffersPasteOnlyAndAPastedPictureGoesToTheConfirmation) {
  auto field = std::make_shared<ORVOMessageTextView>(ui::Rect(20, 100, 200, 36));
  auto screen = screenWith(field);
  // The paste target is what the confirmation later reports as its target, so pictures can be
  // routed back to the right screen.
  field->setPasteTarget("here");
  ASSERT_TRUE(ui::testing::type(field, "ab"));
  EXPECT_TRUE(field->canPerformAction("paste"));
  // Every other edit action is refused, so the menu can offer paste alone.
  for (const char* other : {"copy", "cut", "select", "selectAll"}) {
    EXPECT_FALSE(field->canPerformAction(other)) << other;
  }
  ASSERT_TRUE(ui::testing::longPress(field));
  std::vector<std::string> titles;
  for (const auto& item : ui::MenuController::shared().menuItems()) titles.push_back(item.title);
  EXPECT_EQ(titles, std::vector<std::string>{"粘贴"});

  // A picture: nothing goes into the text; the confirmation shows it.
  auto picture = ui::Image::filled({30, 20}, 200, 10, 10);
  // With only a picture on the pasteboard, the menu's paste goes to the shared confirmation and
  // adds nothing to the text.
  ui::Pasteboard::general().setImage(picture);
  ASSERT_TRUE(ui::MenuController::shared().tapItem("粘贴"));
  EXPECT_EQ(field->text(), "ab");
  auto& box = ORVOAlertToSendImage::shareInstance();
  ASSERT_TRUE(box.alertView());
  EXPECT_EQ(box.preImage(), picture);
  EXPECT_EQ(box.target(), "here");
  // Cancelling closes the shared confirmation, so the text paste below starts with no alert
  // showing.
  box.clickCancel();

  // A text wins over a picture and goes in where the caret is.
  ui::Pasteboard::general().setString("cd");
  // The string "cd" lands after "ab" at the caret, and the confirmation stays closed.
  field->paste();
  EXPECT_EQ(field->text(), "abcd");
  EXPECT_FALSE(box.alertView());
}

// Each test shows a screen so the confirmation has a key window. It records every send
// notification: the target from its userInfo ("?" when absent) and its sender.
class ConfirmationTest : public ui::testing::ToolkitTest {
 protected:
  void SetUp() override {
    ui::testing::ToolkitTest::SetUp();
    ui::testing::show(std::make_shared<ui::ViewController>());
    sys::NotificationCenter::standard().addObserver(
        this, haldren::kAlertToSendImageNotification, [this](const sys::Notification& note) {
          // A notification without a "target" string is recorded as "?", so a missing target fails
          // the comparison instead of crashing.
          targets.push_back(sys::stringAt(note.userInfo, "target").value_or("?"));
          objects.push_back(note.sender);
        });
  }
  void TearDown() override {
    // The observer captures this fixture, so it is removed before the fixture goes away.
    sys::NotificationCenter::standard().removeObserver(this);
    ui::testing::ToolkitTest::TearDown();
  }
  // The confirmation is one shared instance. Its state carries from test to test, so every path
  // here ends with it dismissed.
  ORVOAlertToSendImage& box = ORVOAlertToSendImage::shareInstance();
  std::vector<std::string> targets;
  std::vector<const void*> objects;
  // 1000 by 20 is far wider than the 250 by 155 image area, which tests the aspect-fit layout.
  ui::ImagePtr picture = ui::Image::filled({1000, 20}, 1, 2, 3);
};

TEST_F(ConfirmationTest, CancelPostsNothingAndSendPostsOnceAndTheWindowKeepsTheAlertLevel) {
  auto window = ui::testing::window();
  // The window starts at level 0, so a raised level afterwards can only come from showing the
  // confirmation.
  window->setWindowLevel(0);
  ASSERT_TRUE(box.showInViewWith(picture, "screen-1"));
  EXPECT_EQ(window->windowLevel(), ORVOAlertToSendImage::kWindowLevelAlert);
  // A very wide picture is shown whole in the 250 by 155 area above the
  // buttons.
  EXPECT_EQ(box.imageView()->frame().size, (ui::Size{250, 155}));
  EXPECT_EQ(box.imageView()->contentMode(), ui::ContentMode::ScaleAspectFit);
  // While shown, a second paste changes nothing.
  EXPECT_FALSE(box.showInViewWith(ui::Image::filled({5, 5}, 0, 0, 0), "screen-2"));
  EXPECT_EQ(box.preImage(), picture);

  // Cancel posts no notification and closes the alert. The raised window level stays.
  ASSERT_TRUE(ui::testing::tapText("取消"));
  EXPECT_TRUE(targets.empty());
  EXPECT_FALSE(box.alertView());
  EXPECT_EQ(window->windowLevel(), ORVOAlertToSendImage::kWindowLevelAlert);

  // Showing again after a cancel is allowed and takes the new target "screen-2".
  ASSERT_TRUE(box.showInViewWith(picture, "screen-2"));
  ASSERT_TRUE(ui::testing::tapText("确定"));
  EXPECT_EQ(targets, std::vector<std::string>{"screen-2"});
  // The notification's sender is the picture's own pointer, so observers get the image itself.
  EXPECT_EQ(objects, std::vector<const void*>{picture.get()}) << "the picture is the object";
  EXPECT_FALSE(box.alertView());
  EXPECT_EQ(window->windowLevel(), ORVOAlertToSendImage::kWindowLevelAlert);
  EXPECT_FALSE(ui::testing::isShown("确定"));
}

using RecordOverlayTest = ui::testing::ToolkitTest;

// Levels at or below 0.06 (negative ones too) keep the first picture, and from 0.83 up the last
// one shows. In between, each level picks its own picture.
TEST_F(RecordOverlayTest, TheGaugeFollowsTheLevelUpToTheFullestPicture) {
  const struct {
    double level;
    const char* picture;
  } cases[] = {{-1, "RecordingSignal000.png"},   {0, "RecordingSignal000.png"},
               {0.06, "RecordingSignal000.png"}, {0.061, "RecordingSignal001"},
               {0.2, "RecordingSignal001"},      {0.27, "RecordingSignal002.png"},
               {0.5, "RecordingSignal005.png"},  {0.7, "RecordingSignal007.png"},
               {0.83, "RecordingSignal008.png"}, {0.84, "RecordingSignal008.png"},
               {1, "RecordingSignal008.png"}};
  ORVORecordAnimationView overlay;
  // One overlay takes every level in turn, so each row checks the picture set by that level alone.
  for (const auto& c : cases) {
    overlay.changeanimation(c.level);
    EXPECT_EQ(overlay.signalIV()->image()->name(), c.picture) << c.level;
  }
}

TEST_F(RecordOverlayTest, CancelStateAndBack) {
  ORVORecordAnimationView overlay;
  // A new overlay starts hidden, and only startAnimation shows it.
  EXPECT_TRUE(overlay.isHidden());
  overlay.startAnimation();
  EXPECT_FALSE(overlay.isHidden());
  // false switches to the cancel look: the cancel picture shows and the phone and signal pictures
  // hide.
  overlay.changeRecordView(false);
  EXPECT_EQ(overlay.tipLabel()->text(), "松开取消语音发送");
  EXPECT_TRUE(overlay.phoneIV()->isHidden());
  EXPECT_TRUE(overlay.signalIV()->isHidden());
  EXPECT_FALSE(overlay.cancelIV()->isHidden());
  // true brings back the recording look and its tip.
  overlay.changeRecordView(true);
  EXPECT_EQ(overlay.tipLabel()->text(), "上滑取消语音发送");
  EXPECT_FALSE(overlay.phoneIV()->isHidden());
  EXPECT_TRUE(overlay.cancelIV()->isHidden());
  overlay.stopAnimation();
  EXPECT_TRUE(overlay.isHidden());
}

// A delegate that records the bar's calls and answers only what it is told.
class Recorder : public ui::Object, public SendMessageDelegate, public AddBtnDelegate {
 public:
  using Op = SendMessageDelegate::Operation;
  // Every bar operation is answered unless a test puts it in refused, so one operation can be
  // taken away at a time.
  bool answers(Op op) const override { return !refused.count(op); }
  // The panel's operations are answered together through one flag.
  bool answers(AddBtnDelegate::Operation) const override { return answersPanel; }
  void sendText(const std::string& text) override { calls.push_back("send:" + text); }
  void noPressmoreBtnClick(ui::Button&) override { calls.push_back("more-off"); }
  void pressMoreBtnClick(ui::Button&) override { calls.push_back("more-on"); }
  void pressVoiceBtnToHideKeyBoard() override { calls.push_back("voice"); }
  void switchToTextInputMode() override { calls.push_back("text"); }
  void didStartRecordingVoiceAction() override { calls.push_back("start"); }
  void didFinishRecordingVoiceAction() override { calls.push_back("finish"); }
  void didCancelRecordingVoiceAction() override { calls.push_back("cancel"); }
  void didDragOutsideAction() override { calls.push_back("out"); }
  void didDragInsideAction() override { calls.push_back("in"); }
  // Only the file name and the duration are recorded, so the temporary folder's path does not
  // enter the comparison.
  void playVoice(const std::string& file, const std::string& duration) override {
    calls.push_back("play:" + std::filesystem::path(file).filename().string() + ":" + duration);
  }
  void photoClick() override { calls.push_back("photo"); }
  void cameraClick() override { calls.push_back("camera"); }
  // Tests edit these fields while the bar holds the recorder, and the bar sees the changes on its
  // next call.
  std::set<Op> refused;
  bool answersPanel = true;
  std::vector<std::string> calls;
};

class ToolBarTest : public ui::testing::ToolkitTest {
 protected:
  void SetUp() override {
    ui::testing::ToolkitTest::SetUp();
    bar = std::make_shared<ORVOToolBar>();
    bar->setFrame(ui::Rect(0, 600, 375, 45));
    screen = screenWith(bar);
    // The bar holds the recorder weakly. delegate is declared before bar and screen, so it is
    // destroyed after both and never dangles while they go away.
    bar->setDelegate(ui::Weak<SendMessageDelegate>(&delegate));
    bar->drawRect(bar->frame());
    // The first draw puts the bar at the screen's foot; its holder places it.
    bar->setFrame(ui::Rect(0, 600, 375, 45));
    // Settling runs any work queued by the first draw before a test starts.
    ui::testing::settle();
  }
  Recorder delegate;
  std::shared_ptr<ORVOToolBar> bar;
  std::shared_ptr<ui::ViewController> screen;
};

TEST_F(ToolBarTest, TheSendKeyHandsOverTheTextAsTypedAndEmptiesTheField) {
  // The leading space stays in the text handed over. The send key does no trimming.
  ASSERT_TRUE(ui::testing::type(bar->textView(), " ab"));
  EXPECT_EQ(bar->textView()->returnKeyType(), ui::ReturnKeyType::Send);
  // The field refuses the line break itself, so pressing return sends instead of inserting a new
  // line.
  EXPECT_FALSE(ui::testing::pressReturn(bar->textView()));
  EXPECT_EQ(delegate.calls, std::vector<std::string>{"send: ab"});
  EXPECT_EQ(bar->textView()->text(), "");
  // An empty field still hands over "".
  ui::testing::pressReturn(bar->textView());
  EXPECT_EQ(delegate.calls.back(), "send:");
  // A pasted lone line break is the send key; a longer text with one goes in.
  ASSERT_TRUE(ui::testing::type(bar->textView(), "x"));
  // A paste made only of a line break behaves like the send key and hands over the "x" typed
  // before it.
  ui::Pasteboard::general().setString("\n");
  bar->textView()->paste();
  EXPECT_EQ(delegate.calls.back(), "send:x");
  // The field was emptied by that send, so the pasted "a\nb" becomes its whole text.
  ui::Pasteboard::general().setString("a\nb");
  bar->textView()->paste();
  EXPECT_EQ(bar->textView()->text(), "a\nb");
  // Without a delegate the field still empties.
  bar->setDelegate(nullptr);
  ui::testing::pressReturn(bar->textView());
  EXPECT_EQ(bar->textView()->text(), "");
}

TEST_F(ToolBarTest, VoiceModeKeepsTheTextAndShowsTheTalkButton) {
  // Three lines grow the field past its base height once the bar is asked to adjust by 0.
  bar->textView()->setText("one\ntwo\nthree");
  bar->adjustTextViewHeightBy(0);
  EXPECT_GT(bar->textViewHeight(), ORVOToolBar::kTextViewHeight);
  // Voice mode shrinks the field back to its base height and hides it without clearing its text.
  // The button then shows the keyboard picture to switch back.
  ASSERT_TRUE(ui::testing::tap(bar->voiceButton()));
  EXPECT_EQ(bar->textViewHeight(), ORVOToolBar::kTextViewHeight);
  EXPECT_TRUE(bar->voiceButton()->isSelected());
  EXPECT_TRUE(bar->textView()->isHidden());
  EXPECT_TRUE(ui::testing::isShown("按住 说话"));
  EXPECT_EQ(ui::describe(bar->voiceButton()->imageForState(ui::ControlState::Normal)), "键盘.png");
  ASSERT_TRUE(ui::testing::tap(bar->voiceButton()));
  EXPECT_FALSE(bar->textView()->isHidden());
  EXPECT_EQ(bar->textView()->text(), "one\ntwo\nthree");
  EXPECT_FALSE(ui::testing::isShown("按住 说话"));
  // The delegate hears each switch once, the voice one first.
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"voice", "text"}));
}

TEST_F(ToolBarTest, TheExtrasButtonNeedsBothOperations) {
  // Refusing only the "off" operation is enough to make the extras button ignore taps, even though
  // the "on" operation is still answered.
  delegate.refused = {Recorder::Op::noPressmoreBtnClick};
  ASSERT_TRUE(ui::testing::tap(bar->addButton()));
  EXPECT_TRUE(delegate.calls.empty());
  EXPECT_FALSE(bar->addButton()->isSelected());
  delegate.refused.clear();
  // Once both are answered, taps toggle the selection and report on and off in turn.
  ASSERT_TRUE(ui::testing::tap(bar->addButton()));
  EXPECT_TRUE(bar->addButton()->isSelected());
  ASSERT_TRUE(ui::testing::tap(bar->addButton()));
  EXPECT_FALSE(bar->addButton()->isSelected());
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"more-on", "more-off"}));
}

TEST_F(ToolBarTest, TheTalkButtonReportsItsTouchesAndStopsAVoiceOnlyForADelegateThatRecords) {
  ASSERT_TRUE(ui::testing::tap(bar->voiceButton()));
  auto talk = bar->startRecordButton();
  auto& player = haldren::ORVOAudioPlayerHelper::shareInstance();

  // The recorder refuses to start recording, so pressing the talk button must leave a playing
  // voice alone.
  delegate.refused = {Recorder::Op::didStartRecordingVoiceAction};
  ASSERT_TRUE(player.playAudioWithData(services::silentWav(5)));
  ASSERT_TRUE(ui::testing::touchDown(talk));
  EXPECT_TRUE(player.isPlaying());
  ASSERT_TRUE(ui::testing::touchUp(talk, true));
  // Whatever that first press reported is cleared, so only the player was checked for it.
  delegate.refused.clear();
  delegate.calls.clear();

  // With recording answered, a press stops the voice and changes the button's title.
  ASSERT_TRUE(ui::testing::touchDown(talk));
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(talk->currentTitle(), "松开 结束");
  // Dragging out and back in reports "out" then "in". Releasing outside reports "cancel" and
  // restores the title.
  ASSERT_TRUE(ui::testing::touchMove(talk, false));
  ASSERT_TRUE(ui::testing::touchMove(talk, true));
  ASSERT_TRUE(ui::testing::touchUp(talk, false));
  EXPECT_EQ(talk->currentTitle(), "按住 说话");
  ASSERT_TRUE(ui::testing::touchDown(talk));
  ASSERT_TRUE(ui::testing::touchUp(talk, true));
  EXPECT_EQ(delegate.calls,
            (std::vector<std::string>{"start", "out", "in", "cancel", "start", "finish"}));
}

// The limit comes from the model and the screen scale together. Both phone rows are 68 times their
// scale (136 and 204).
TEST_F(ToolBarTest, TheGrowthLimitFollowsTheScreenAndTheDevice) {
  const struct {
    std::string model;
    double scale;
    double maxHeight;
  } cases[] = {{"iPhone", 2, 136}, {"iPhone", 3, 204}, {"iPad", 2, 306}};
  for (const auto& c : cases) {
    ui::Device::current().setModel(c.model);
    // The main screen's scale is changed for every later reader, so each row sets both values
    // first.
    ui::Screen::main().setScale(c.scale);
    EXPECT_EQ(ORVOToolBar::maxHeight(), c.maxHeight) << c.model << " " << c.scale;
  }
}

TEST_F(ToolBarTest, SixLinesInsetTheFieldAndAnEmptyFieldIsLeftAlone) {
  const ui::EdgeInsets before = bar->textView()->contentInset();
  // An empty field is left alone: its height and inset keep their values even when asked to grow
  // by 10.
  bar->adjustTextViewHeightBy(10);
  EXPECT_EQ(bar->textViewHeight(), ORVOToolBar::kTextViewHeight);
  EXPECT_EQ(bar->textView()->contentInset(), before);
  // Line breaks come by paste: the return key sends. A text counts its
  // pieces plus one, so four typed lines count 5 and five count 6.
  bar->textView()->setText("1\n2\n3\n4");
  // Five counted lines leave the inset at zero.
  bar->adjustTextViewHeightBy(10);
  EXPECT_EQ(bar->textView()->contentInset(), (ui::EdgeInsets{0, 0, 0, 0}));
  bar->textView()->setText("1\n2\n3\n4\n5");
  bar->adjustTextViewHeightBy(10);
  // At six counted lines the field gets 4 points above and below.
  EXPECT_EQ(bar->textView()->contentInset(), (ui::EdgeInsets{4, 0, 4, 0}));
}

TEST_F(ToolBarTest, AFinishedRecordingUnderHalfASecondIsDeletedAndOnlyAnSpxOneIsHandedOn) {
  // The folder name carries the process id, so concurrent test runs do not share files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("chat2-bar-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = [&](const std::string& name) {
    const auto path = (dir / name).string();
    std::ofstream(path) << "x";
    return path;
  };
  // Under half a second: deleted at once, whatever the name.
  const auto shortOne = file("a.spx");
  // A 0.4-second recording is removed even though its name ends in "spx".
  bar->recordingFinishedWithFileName(shortOne, 0.4);
  EXPECT_FALSE(std::filesystem::exists(shortOne));
  // A file of another kind stays and reaches nobody.
  const auto other = file("b.ilbc");
  // An "ilbc" file lasting 2.2 seconds is neither deleted nor handed on, even after the loop runs.
  bar->recordingFinishedWithFileName(other, 2.2);
  ui::testing::settle();
  EXPECT_TRUE(delegate.calls.empty());
  EXPECT_TRUE(std::filesystem::exists(other));
  // An "spx" file goes to the delegate with its seconds rounded up, on the
  // next loop turn.
  const auto taken = file("c.spx");
  // 2.2 seconds rounds up to "3". The call waits for the next loop turn, so nothing is recorded
  // before settle.
  bar->recordingFinishedWithFileName(taken, 2.2);
  EXPECT_TRUE(delegate.calls.empty());
  ui::testing::settle();
  EXPECT_EQ(delegate.calls, std::vector<std::string>{"play:c.spx:3"});
  EXPECT_TRUE(std::filesystem::exists(taken));
  // A delegate that does not take recordings gets nothing; the file stays.
  delegate.refused = {Recorder::Op::playVoice};
  const auto dropped = file("d.spx");
  bar->recordingFinishedWithFileName(dropped, 2.2);
  ui::testing::settle();
  EXPECT_EQ(delegate.calls.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dropped));
  // The folder is removed only when every check above has passed.
  std::filesystem::remove_all(dir);
}

TEST_F(ToolBarTest, TheOverlayHangsHiddenOnTheKeyWindowAndFollowsTheRecorder) {
  // The overlay is built by the first draw in SetUp and placed on the key window, not inside the
  // bar.
  auto overlay = bar->recordAnimationView();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->superview(), ui::testing::window());
  EXPECT_TRUE(overlay->isHidden());
  // The 140-point square is centred across (117.5) and at y 249, which is (667 + 64 - 44 - 49 -
  // 140) / 2 = 498 / 2.
  EXPECT_EQ(overlay->frame(),
            ui::Rect((375 - 140) / 2.0, (667 + 64 - 44 - 49 - 140) / 2.0, 140, 140));
  // The bar passes the recorder's level straight to the overlay, and 0.9 selects the fullest
  // picture.
  bar->levelMeterChanged(0.9);
  EXPECT_EQ(overlay->signalIV()->image()->name(), "RecordingSignal008.png");
  bar->setIsRecording(true);
  overlay->startAnimation();
  // A timeout hides the overlay and clears the recording flag, even while recording was set.
  bar->recordingTimeout();
  EXPECT_TRUE(overlay->isHidden());
  EXPECT_FALSE(bar->isRecording());
  // The window keeps it after the bar is gone.
  bar->removeFromSuperview();
  // The weak pointer proves nothing else holds the bar, so the overlay check that follows really
  // runs with the bar gone.
  std::weak_ptr<ORVOToolBar> gone = bar;
  bar.reset();
  ui::testing::settle();
  ASSERT_TRUE(gone.expired());
  EXPECT_EQ(overlay->superview(), ui::testing::window());
}

TEST_F(ToolBarTest, TheOverlayStandsHigherBeforeSystemSeven) {
  // The system version is set before the bar is made, because the overlay's position is fixed at
  // its first draw.
  ui::Device::current().setSystemVersion("6.1");
  auto old = std::make_shared<ORVOToolBar>();
  auto holder = screenWith(old);
  old->drawRect(old->frame());
  ASSERT_TRUE(old->recordAnimationView());
  // Without the 64, y is (667 - 44 - 49 - 140) / 2 = 217, which is 32 points higher than the 249
  // of later systems.
  EXPECT_EQ(old->recordAnimationView()->frame(),
            ui::Rect((375 - 140) / 2.0, (667 - 44 - 49 - 140) / 2.0, 140, 140));
}

TEST_F(ToolBarTest, TheFirstDrawPutsTheBarAtTheFootOfTheScreenUntilItsContainerPlacesIt) {
  haldren::ORVOToolBarContainer container;
  auto inside = container.toolbar();
  inside->drawRect(inside->frame());
  // The foot position is 667 + 20 - 45 = 642.
  EXPECT_EQ(inside->frame(), ui::Rect(0, 667 + 20 - 45, 375, 45));
  // A later draw leaves the frame alone.
  inside->setFrame(ui::Rect(0, 0, 375, 45));
  inside->drawRect(inside->frame());
  EXPECT_EQ(inside->frame(), ui::Rect(0, 0, 375, 45));
  // The container puts its bar back 0.02 seconds after it was made.
  inside->setFrame(ui::Rect(0, 642, 375, 45));
  ui::testing::advance(0.02);
  EXPECT_EQ(inside->frame(), ui::Rect(0, 0, 375, 45));
  // The container adds its bar exactly once.
  EXPECT_EQ(std::count(container.subviews().begin(), container.subviews().end(), inside), 1);
}

class MoreViewTest : public ui::testing::ToolkitTest {};

TEST_F(MoreViewTest, ButtonsReachOnlyADelegateThatAnswers) {
  auto panel = std::make_shared<ORVOMoreView>();
  auto screen = screenWith(panel);
  ui::testing::window();
  // With no delegate, a tap is simply ignored.
  ASSERT_TRUE(ui::testing::tap(panel->photoBtn()));  // no delegate: nothing
  Recorder delegate;
  // A delegate that does not answer the panel's operations gets no calls from either button.
  delegate.answersPanel = false;
  panel->setDelegate(ui::Weak<AddBtnDelegate>(&delegate));
  ASSERT_TRUE(ui::testing::tap(panel->photoBtn()));
  ASSERT_TRUE(ui::testing::tap(panel->cameraBtn()));
  EXPECT_TRUE(delegate.calls.empty());
  delegate.answersPanel = true;
  ASSERT_TRUE(ui::testing::tap(panel->photoBtn()));
  ASSERT_TRUE(ui::testing::tap(panel->cameraBtn()));
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"photo", "camera"}));

  // A larger screen does not change the panel size: the container still makes its panel 320 by
  // 227.
  ui::Screen::main().setSize({414, 736});
  haldren::ORVOMoreViewContainer container;
  EXPECT_EQ(container.moreView()->frame(), ui::Rect(0, 0, 320, 227));
}

}  // namespace
