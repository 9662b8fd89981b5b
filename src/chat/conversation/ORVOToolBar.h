#pragma once
// The input bar at the foot of a conversation: the voice button on the left
// switches between typing and hold-to-talk, the middle holds the growing
// text field or the "按住 说话" button, the extras button on the right opens
// and closes the extras panel. The bar sends nothing itself: every action
// becomes a call of its delegate (the conversation screen), which asks for
// the operations it answers; an operation it does not answer is skipped.
//
// The first draw finishes the set-up (the field's delegate and send key, the
// talk button, the recording overlay on the key window, which keeps it after
// the bar is gone); later draws only lay the talk button out again.
#include <functional>
#include <memory>
#include <string>

#include "chat/conversation/ORVOMessageTextView.h"
#include "chat/conversation/ORVORecordAnimationView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/views/View.h"

namespace haldren {

class ORVOToolBar;

// What the bar reports; every operation is optional (see answers()).
class SendMessageDelegate {
 public:
  enum class Operation {
    inputTextViewDidBeginEditing,
    inputTextViewDidEndEditing,
    inputTextViewDidChange,
    inputTextViewWillBeginEditing,
    sendText,
    noPressmoreBtnClick,
    pressMoreBtnClick,
    startRecordVoice,
    playVoice,
    pressVoiceBtnToHideKeyBoard,
    switchToTextInputMode,
    didStartRecordingVoiceAction,
    didCancelRecordingVoiceAction,
    didFinishRecordingVoiceAction,
    didDragOutsideAction,
    didDragInsideAction,
  };
  virtual ~SendMessageDelegate() = default;
  // Whether the delegate answers `operation`; the bar skips those it does
  // not.
  virtual bool answers(Operation /*operation*/) const { return false; }

  virtual void inputTextViewDidBeginEditing(ORVOMessageTextView&) {}
  virtual void inputTextViewDidEndEditing(ORVOMessageTextView&) {}
  virtual void inputTextViewDidChange(ORVOMessageTextView&) {}
  virtual void inputTextViewWillBeginEditing(ORVOMessageTextView&) {}
  virtual void sendText(const std::string& /*text*/) {}
  virtual void noPressmoreBtnClick(ui::Button&) {}
  virtual void pressMoreBtnClick(ui::Button&) {}
  virtual void startRecordVoice() {}
  virtual void playVoice(const std::string& /*fileName*/, const std::string& /*duration*/) {}
  virtual void pressVoiceBtnToHideKeyBoard() {}
  virtual void switchToTextInputMode() {}
  virtual void didStartRecordingVoiceAction() {}
  virtual void didCancelRecordingVoiceAction() {}
  virtual void didFinishRecordingVoiceAction() {}
  virtual void didDragOutsideAction() {}
  virtual void didDragInsideAction() {}
};

class ORVOToolBar : public ui::View, public ui::TextViewDelegate {
 public:
  static constexpr double kHeight = 45;
  static constexpr double kTextViewHeight = 36;  // one line
  static constexpr const char* kMicrophonePicture = "话筒.png";
  static constexpr const char* kKeyboardPicture = "键盘.png";
  static constexpr const char* kAddPicture = "加号.png";
  static constexpr const char* kHoldTitle = "按住 说话";
  static constexpr const char* kReleaseTitle = "松开 结束";
  static constexpr const char* kNoRecordTitle = "无法录音";

  // The bar as its layout makes it: the voice button, the text field and the
  // extras button.
  ORVOToolBar();
  ~ORVOToolBar() override;

  ui::Weak<SendMessageDelegate> delegate() const { return delegate_; }
  void setDelegate(ui::Weak<SendMessageDelegate> d) { delegate_ = std::move(d); }

  const std::shared_ptr<ui::Button>& voiceButton() const { return voiceButton_; }
  const std::shared_ptr<ui::Button>& addButton() const { return addButton_; }
  const std::shared_ptr<ORVOMessageTextView>& textView() const { return textView_; }
  double textViewHeight() const { return textViewHeight_; }
  // Null until the first draw.
  const std::shared_ptr<ui::Button>& startRecordButton() const { return startRecordButton_; }
  const std::shared_ptr<ORVORecordAnimationView>& recordAnimationView() const {
    return recordAnimationView_;
  }
  bool isRecording() const { return isRecording_; }
  void setIsRecording(bool r) { isRecording_ = r; }
  // A flag of the bar's; nothing in the chat sets or reads it.
  bool isPlaying() const { return isPlaying_; }
  void setIsPlaying(bool p) { isPlaying_ = p; }

  // The first draw finishes the set-up; later ones re-lay the talk button.
  using ui::View::drawRect;
  void drawRect(const ui::Rect& rect);
  void layoutSubviews() override;

  void voiceBtnClick();
  void addBtnClick();
  void switchInputMode();
  void switchToVoiceInputMode();
  void switchToTextInputMode();
  // Text mode without telling the delegate.
  void switchToolbarToTextMode();
  // Sizes the field for its text (the amount itself is not used).
  void adjustTextViewHeightBy(double change);
  void tapClick();

  // 17 points at the screen's scale; 3 lines on a phone, 8 elsewhere; the
  // height the bar's text may take.
  static double textViewLineHeight();
  static double maxLines();
  static double maxHeight();

  // The talk button's touches.
  void holdDownButtonTouchDown();
  void holdDownButtonTouchUpOutside();
  void holdDownButtonTouchUpInside();
  void holdDownDragOutside();
  void holdDownDragInside();

  // Recorder callbacks: the overlay follows the level and the time-out; a
  // finished file under 0.5 s is deleted, an "spx" file goes to the delegate
  // (playVoice) with its seconds rounded up.
  void levelMeterChanged(double level);
  void recordingTimeout();
  void recordingStopped();
  void recordingFinishedWithFileName(const std::string& fileName, double seconds);

  // Asks for the microphone; `answer` runs on the main loop with the
  // member's answer, and a refusal shows "无法录音".
  static void canRecord(std::function<void(bool granted)> answer);

  // Text field.
  bool textViewShouldBeginEditing(ui::TextView&) override;
  void textViewDidBeginEditing(ui::TextView&) override;
  void textViewDidEndEditing(ui::TextView&) override;
  void textViewDidChange(ui::TextView&) override;
  bool shouldChangeText(ui::TextView&, ui::TextRange range, const std::string& text) override;

 private:
  SendMessageDelegate* answering(SendMessageDelegate::Operation op) const;
  void layoutRecordButton();

  std::shared_ptr<ui::Button> voiceButton_;
  std::shared_ptr<ui::Button> addButton_;
  std::shared_ptr<ORVOMessageTextView> textView_;
  double textViewHeight_ = kTextViewHeight;
  std::shared_ptr<ui::Button> startRecordButton_;
  bool isRecording_ = false;
  ui::Weak<SendMessageDelegate> delegate_;
  std::shared_ptr<ORVORecordAnimationView> recordAnimationView_;
  bool isPlaying_ = false;
};

// The view of the conversation screen that holds the input bar.
class ORVOToolBarContainer : public ui::View {
 public:
  ORVOToolBarContainer();
  const std::shared_ptr<ORVOToolBar>& toolbar() const { return toolbar_; }
  void addtoolbar();

 private:
  std::shared_ptr<ORVOToolBar> toolbar_;
};

}  // namespace haldren
