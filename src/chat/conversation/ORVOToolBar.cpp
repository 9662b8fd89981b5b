/*
 * Builds the input bar and routes each touch, text edit and recorder callback to the delegate
 * through answering(). answering() yields the delegate only while it is alive and answers that
 * operation. The constructor lays out the voice button, the text field and the extras button. The
 * first drawRect adds the tap gesture, the talk button and the recording overlay, and each later
 * drawRect only lays out the talk button again. The voice button's selected state marks voice
 * mode, and layoutSubviews reads it to pick the button's picture. The container owns the bar and
 * places it twice: once at construction and again 0.02 s later.
 */
#include "chat/conversation/ORVOToolBar.h"

#include <algorithm>
#include <cmath>

#include "chat/common/ORVOStringUtils.h"
#include "chat/conversation/ORVOAudioPlayerHelper.h"
#include "chat/conversation/ORVOFileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Audio.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"

namespace haldren {

using Op = SendMessageDelegate::Operation;

namespace {

const ui::Color kBarColor = ui::Color::rgb255(223, 223, 223);
// Side of both square buttons and the gap around them; in the 45-point bar a button sits at y = 45
// - 35 - 5 = 5.
constexpr double kButtonSide = 35;
constexpr double kMargin = 5;

}  // namespace

ORVOToolBar::ORVOToolBar()
    : ui::View(ui::Rect(0, 0, ui::Screen::main().bounds().width(), kHeight)) {
  // The bar's layout: the voice button on the left, the extras button on the
  // right, the text field between them.
  voiceButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  voiceButton_->setImage(ui::Image::named(kMicrophonePicture));
  voiceButton_->addTarget(this, &ORVOToolBar::voiceBtnClick, ui::ControlEvent::TouchUpInside);
  addSubview(voiceButton_);

  addButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  addButton_->setImage(ui::Image::named(kAddPicture));
  addButton_->addTarget(this, &ORVOToolBar::addBtnClick, ui::ControlEvent::TouchUpInside);
  addSubview(addButton_);

  textView_ = std::make_shared<ORVOMessageTextView>(ui::Rect(0, 0, 100, kTextViewHeight));
  addSubview(textView_);
  setBackgroundColor(kBarColor);
  // Gives the buttons and the field frames before the first draw; layoutRecordButton returns early
  // here because the talk button does not exist yet.
  layoutSubviews();
}

ORVOToolBar::~ORVOToolBar() {
  // Clears the field's delegate only while it still points at this bar, so a field given another
  // delegate keeps it.
  if (textView_ && textView_->textDelegate().is(static_cast<ui::TextViewDelegate*>(this))) {
    textView_->setDelegate(nullptr);
  }
}

SendMessageDelegate* ORVOToolBar::answering(Op op) const {
  SendMessageDelegate* d = delegate_.get();
  // Null when the delegate is gone or does not answer op, so each caller's if-check skips the
  // call.
  return d && d->answers(op) ? d : nullptr;
}

// --- drawing and layout ---------------------------------------------------------

void ORVOToolBar::drawRect(const ui::Rect&) {
  // startRecordButton_ is only made further down, so its presence marks a draw after the first.
  if (startRecordButton_) {
    layoutRecordButton();
    return;
  }
  voiceButton_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin |
                                    ui::Autoresizing::FlexibleTopMargin);
  voiceButton_->setImage(ui::Image::named(kMicrophonePicture));
  textView_->setDelegate(ui::Weak<ui::TextViewDelegate>(this));
  textView_->setReturnKeyType(ui::ReturnKeyType::Send);
  // The recognizer holds the bar weakly and keeps no bar alive; a tap after the bar is gone does
  // nothing.
  auto tap = std::make_shared<ui::TapGestureRecognizer>(
      [weak = ui::Weak<ORVOToolBar>(this)](ui::GestureRecognizer&) {
        if (auto* self = weak.get()) self->tapClick();
      });
  // A tap on the field itself still reaches the field (and focuses it).
  tap->setCancelsTouchesInView(false);
  addGestureRecognizer(tap);
  // At the foot of the screen until its container places it.
  setFrame(
      ui::Rect(0, ui::Screen::main().bounds().height() + 20 - kHeight, bounds().width(), kHeight));

  startRecordButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  startRecordButton_->setTitleColor(ui::Color::black(), ui::ControlState::Normal);
  startRecordButton_->setTitleColor(ui::Color::gray(), ui::ControlState::Highlighted);
  startRecordButton_->setTitle(kHoldTitle, ui::ControlState::Normal);
  startRecordButton_->setTitle(kReleaseTitle, ui::ControlState::Highlighted);
  startRecordButton_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin |
                                          ui::Autoresizing::FlexibleTopMargin);
  startRecordButton_->setBackgroundColor(ui::Color::clear());
  startRecordButton_->setCornerRadius(4);
  startRecordButton_->setBorderColor(ui::Color::gray());
  startRecordButton_->setBorderWidth(0.5);
  startRecordButton_->addTarget(this, &ORVOToolBar::holdDownButtonTouchDown,
                                ui::ControlEvent::TouchDown);
  startRecordButton_->addTarget(this, &ORVOToolBar::holdDownButtonTouchUpOutside,
                                ui::ControlEvent::TouchUpOutside);
  startRecordButton_->addTarget(this, &ORVOToolBar::holdDownButtonTouchUpInside,
                                ui::ControlEvent::TouchUpInside);
  startRecordButton_->addTarget(this, &ORVOToolBar::holdDownDragOutside,
                                ui::ControlEvent::TouchDragExit);
  startRecordButton_->addTarget(this, &ORVOToolBar::holdDownDragInside,
                                ui::ControlEvent::TouchDragEnter);
  // Stays hidden until switchToVoiceInputMode shows it.
  startRecordButton_->setHidden(true);
  addSubview(startRecordButton_);
  layoutRecordButton();

  // The overlay stands centred over the list, on the key window.
  const ui::Rect screen = ui::Screen::main().bounds();
  // The screen height plus 64 on system version 7 or later. Example: a 320 by 568 screen on
  // version 7 gives h = 632, so the overlay's frame is (90, 199.5, 140, 140).
  const double h =
      ui::Device::current().systemVersionNumber() >= 7 ? screen.height() + 64 : screen.height();
  recordAnimationView_ = std::make_shared<ORVORecordAnimationView>(
      ui::Rect((screen.width() - 140) / 2, (h - 44 - 49 - 140) / 2, 140, 140));
  // Without a key window the overlay is made but never shown.
  if (auto window = ui::Application::shared().keyWindow()) window->addSubview(recordAnimationView_);
}

void ORVOToolBar::layoutRecordButton() {
  if (!startRecordButton_) return;
  const ui::Rect voice = voiceButton_->frame(), add = addButton_->frame();
  // The talk button fills the gap between the two buttons. Example: width 320 gives left = 40 + 5
  // = 45 and right = 280 - 5 = 275, so the frame is (45, 5, 230, 36); max keeps a bar that is too
  // narrow at width 0.
  const double left = voice.maxX() + kMargin, right = add.origin.x - kMargin;
  startRecordButton_->setFrame(ui::Rect(left, kMargin, std::max(0.0, right - left),
                                        std::max(0.0, bounds().height() - kMargin - 4)));
}

void ORVOToolBar::layoutSubviews() {
  const double w = bounds().width(), h = bounds().height();
  // The buttons keep to the bar's foot as the field grows.
  voiceButton_->setFrame(ui::Rect(kMargin, h - kButtonSide - kMargin, kButtonSide, kButtonSide));
  addButton_->setFrame(
      ui::Rect(w - kButtonSide - kMargin, h - kButtonSide - kMargin, kButtonSide, kButtonSide));
  // The field takes the same gap, starting at y 4.5 and 9 points shorter than the bar, so it is 36
  // high in the 45-point bar.
  const double left = voiceButton_->frame().maxX() + kMargin;
  textView_->setFrame(ui::Rect(left, 4.5,
                               std::max(0.0, addButton_->frame().origin.x - kMargin - left),
                               std::max(0.0, h - 9)));
  layoutRecordButton();
  // Selected means voice mode, so the button shows the keyboard picture that leads back to typing.
  if (voiceButton_->isSelected()) {
    voiceButton_->setImage(ui::Image::named(kKeyboardPicture), ui::ControlState::Normal);
  } else {
    voiceButton_->setImage(ui::Image::named(kMicrophonePicture), ui::ControlState::Normal);
    voiceButton_->setImage(ui::Image::named(kMicrophonePicture), ui::ControlState::Highlighted);
  }
  setBackgroundColor(kBarColor);
}

// --- modes ----------------------------------------------------------------------

void ORVOToolBar::voiceBtnClick() {
  switchInputMode();
}

void ORVOToolBar::switchInputMode() {
  // Selected means voice mode is on, so each click toggles the mode.
  if (voiceButton_->isSelected()) {
    switchToTextInputMode();
  } else {
    // Entering voice mode resets the stored field height to one line.
    textViewHeight_ = kTextViewHeight;
    switchToVoiceInputMode();
  }
}

void ORVOToolBar::switchToVoiceInputMode() {
  voiceButton_->setSelected(true);
  voiceButton_->setImage(ui::Image::named(kKeyboardPicture), ui::ControlState::Normal);
  textView_->setHidden(true);
  if (startRecordButton_) startRecordButton_->setHidden(false);
  // The bar changes first, then the delegate is told.
  if (auto* d = answering(Op::pressVoiceBtnToHideKeyBoard)) d->pressVoiceBtnToHideKeyBoard();
}

void ORVOToolBar::switchToTextInputMode() {
  // The bar is switched first, then the delegate is told; switchToolbarToTextMode on its own
  // leaves the delegate untold.
  switchToolbarToTextMode();
  sys::Log::write("切换到文字输入");
  if (auto* d = answering(Op::switchToTextInputMode)) d->switchToTextInputMode();
}

void ORVOToolBar::switchToolbarToTextMode() {
  voiceButton_->setSelected(false);
  voiceButton_->setContentMode(ui::ContentMode::Center);
  voiceButton_->setImage(ui::Image::named(kMicrophonePicture), ui::ControlState::Normal);
  voiceButton_->setImage(ui::Image::named(kMicrophonePicture), ui::ControlState::Highlighted);
  if (startRecordButton_) startRecordButton_->setHidden(true);
  textView_->setHidden(false);
}

void ORVOToolBar::addBtnClick() {
  // The button does nothing, not even open the panel, unless the delegate answers
  // noPressmoreBtnClick. An unselected button opens only if pressMoreBtnClick is answered too, and
  // is marked selected after the delegate's call; a selected button is unmarked before its call.
  SendMessageDelegate* d = answering(Op::noPressmoreBtnClick);
  if (!d) return;
  if (addButton_->isSelected()) {
    addButton_->setSelected(false);
    d->noPressmoreBtnClick(*addButton_);
  } else if (answering(Op::pressMoreBtnClick)) {
    d->pressMoreBtnClick(*addButton_);
    addButton_->setSelected(true);
  }
}

void ORVOToolBar::tapClick() {
  textView_->resignFirstResponder();
}

// --- the growing field ----------------------------------------------------------

double ORVOToolBar::textViewLineHeight() {
  // Example: at scale 2 a line is 34, so maxHeight on a phone is (3 + 1) * 34 = 136.
  return 17 * ui::Screen::main().scale();
}

double ORVOToolBar::maxLines() {
  return isPhoneIdiom() ? 3 : 8;
}

double ORVOToolBar::maxHeight() {
  return (maxLines() + 1) * textViewLineHeight();
}

void ORVOToolBar::adjustTextViewHeightBy(double) {
  // The larger of the field's own line count and the count taken from its text.
  const std::size_t lines = std::max(textView_->numberOfLinesOfText(),
                                     MessageInputView::numberOfLines(textView_->text()));
  // An empty field keeps its stored height and insets.
  if (textView_->text().empty()) return;
  const double h = ORVOStringUtils::stringSizeWithWidthString(
                       textView_->text(), textView_->frame().width(), ui::Font::system(17))
                       .height;
  // The measured height plus 30, never under one line. Example: text measuring 20 points gives 50,
  // and text measuring 4 gives 36.
  textViewHeight_ = std::max(h + 30, kTextViewHeight);
  // From six lines on, the text gets 4 points of inset above and below and is scrolled to its end.
  textView_->setContentInset(lines >= 6 ? ui::EdgeInsets{4, 0, 4, 0} : ui::EdgeInsets{0, 0, 0, 0});
  textView_->setScrollEnabled(true);
  if (lines >= 6) {
    // The last line stays in view.
    const double y = textView_->contentSize().height - textView_->bounds().height();
    textView_->setContentOffset({0, std::max(0.0, y)}, true);
    const std::size_t length = ui::utf16Length(textView_->text());
    // Needs at least two UTF-16 units so that length - 2 cannot wrap below zero; it brings the
    // second-to-last unit into view.
    if (length >= 2) textView_->scrollRangeToVisible({length - 2, 1});
  }
}

// --- text field -----------------------------------------------------------------

bool ORVOToolBar::textViewShouldBeginEditing(ui::TextView&) {
  if (auto* d = answering(Op::inputTextViewWillBeginEditing))
    d->inputTextViewWillBeginEditing(*textView_);
  return true;
}

void ORVOToolBar::textViewDidBeginEditing(ui::TextView&) {
  if (auto* d = answering(Op::inputTextViewDidBeginEditing))
    d->inputTextViewDidBeginEditing(*textView_);
}

void ORVOToolBar::textViewDidEndEditing(ui::TextView&) {
  if (auto* d = answering(Op::inputTextViewDidEndEditing))
    d->inputTextViewDidEndEditing(*textView_);
}

void ORVOToolBar::textViewDidChange(ui::TextView&) {
  if (auto* d = answering(Op::inputTextViewDidChange)) d->inputTextViewDidChange(*textView_);
}

bool ORVOToolBar::shouldChangeText(ui::TextView&, ui::TextRange, const std::string& text) {
  // Only a lone newline from the return key is handled; every other edit goes through, pasted text
  // with newlines included.
  if (text != "\n") return true;
  // The send key: the text as it stands goes to the delegate, untrimmed.
  const std::string typed = textView_->text();
  // Holds the bar while the delegate runs, so the field can still be cleared if sendText drops the
  // bar's last owner.
  auto keep = std::static_pointer_cast<ORVOToolBar>(shared_from_this());
  if (auto* d = answering(Op::sendText)) d->sendText(typed);
  // The field is cleared whether or not a delegate took the text, and returning false keeps the
  // newline out of it.
  textView_->setText("");
  return false;
}

// --- hold to talk ---------------------------------------------------------------

void ORVOToolBar::holdDownButtonTouchDown() {
  SendMessageDelegate* d = answering(Op::didStartRecordingVoiceAction);
  // Without a delegate that answers the start operation, the touch does nothing, playback
  // included.
  if (!d) return;
  ORVOAudioPlayerHelper::shareInstance().stopAudio();
  d->didStartRecordingVoiceAction();
}

void ORVOToolBar::holdDownButtonTouchUpOutside() {
  if (auto* d = answering(Op::didCancelRecordingVoiceAction)) d->didCancelRecordingVoiceAction();
}

void ORVOToolBar::holdDownButtonTouchUpInside() {
  if (auto* d = answering(Op::didFinishRecordingVoiceAction)) d->didFinishRecordingVoiceAction();
}

void ORVOToolBar::holdDownDragOutside() {
  if (auto* d = answering(Op::didDragOutsideAction)) d->didDragOutsideAction();
}

void ORVOToolBar::holdDownDragInside() {
  if (auto* d = answering(Op::didDragInsideAction)) d->didDragInsideAction();
}

// --- recorder callbacks ---------------------------------------------------------

void ORVOToolBar::levelMeterChanged(double level) {
  // Before the first draw there is no overlay, and the level is dropped.
  if (recordAnimationView_) recordAnimationView_->changeanimation(level);
}

void ORVOToolBar::recordingTimeout() {
  // A time-out also stops the overlay's animation; a plain stop only clears the flag.
  if (recordAnimationView_) recordAnimationView_->stopAnimation();
  isRecording_ = false;
}

void ORVOToolBar::recordingStopped() {
  isRecording_ = false;
}

void ORVOToolBar::recordingFinishedWithFileName(const std::string& fileName, double seconds) {
  sys::Log::write("录音完成 " + fileName);
  // Recordings under half a second are removed from disk and not reported.
  if (seconds < 0.5) {
    ORVOFileManager::deleteFile(fileName);
    return;
  }
  // Only a file of the "spx" kind goes on to the delegate.
  if (fileName.find("spx") == std::string::npos) return;
  // The delegate is reached later on the main loop through a weak reference, so a bar destroyed in
  // the meantime drops the file without a call.
  ui::Weak<ORVOToolBar> weak(this);
  sys::RunLoop::main().post([weak, fileName, seconds] {
    auto* self = weak.get();
    SendMessageDelegate* d = self ? self->answering(Op::playVoice) : nullptr;
    if (!d) return;
    char duration[32];
    // Rounds up to whole seconds with no decimals. Example: 2.3 s becomes "3" and 4.0 s stays "4".
    std::snprintf(duration, sizeof duration, "%.f", std::ceil(seconds));
    d->playVoice(fileName, duration);
  });
}

void ORVOToolBar::canRecord(std::function<void(bool granted)> answer) {
  services::AudioSession::shared().requestRecordPermission(
      [answer = std::move(answer)](bool granted) {
        if (!granted) {
          // A refusal shows the alert first; answer still runs, with false.
          ui::AlertView::show(kNoRecordTitle, "请在设置中允许使用麦克风", nullptr, "关闭");
        }
        if (answer) answer(granted);
      });
}

// --- container ------------------------------------------------------------------

ORVOToolBarContainer::ORVOToolBarContainer()
    : ui::View(ui::Rect(0, 0, ui::Screen::main().bounds().width(), ORVOToolBar::kHeight)) {
  toolbar_ = std::make_shared<ORVOToolBar>();
  // The first placement, made before the bar has drawn.
  addtoolbar();
  // And again once the screen has drawn the bar for the first time, which
  // puts it at the foot of the screen.
  sys::RunLoop::main().after(0.02, ui::weakCall(this, &ORVOToolBarContainer::addtoolbar));
}

void ORVOToolBarContainer::addtoolbar() {
  // Each call puts the bar back at the container's top-left, at screen width and 45 high; the
  // second call undoes the foot-of-screen frame the first draw set.
  toolbar_->setFrame(ui::Rect(0, 0, ui::Screen::main().bounds().width(), ORVOToolBar::kHeight));
  // The bar follows the container as the text grows.
  toolbar_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  addSubview(toolbar_);
}

}  // namespace haldren
