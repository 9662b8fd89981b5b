#pragma once
// The box shown in the middle of the screen while a voice is recorded: a
// microphone with a level that follows the peak power, and a hint under it,
// "手指上滑，取消发送" while the finger is on the talk button, or
// "松开手指，取消发送" on a red ground once the finger has moved up and
// letting go would cancel. stop() and cancel() fade it out (0.3 s on the
// clock), take it off screen and then run their completion.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace ui {

class RecordingIndicator : public View {
 public:
  static constexpr const char* kNormalHint = "手指上滑，取消发送";
  static constexpr const char* kReleaseHint = "松开手指，取消发送";
  static constexpr int kLevels = 8;

  RecordingIndicator();

  // Centres the box on `view` and shows it with the normal hint.
  void showInView(const std::shared_ptr<View>& view);
  void showNormalHint();
  void showReleaseToCancelHint();
  bool isReleaseToCancel() const { return releaseToCancel_; }
  // 0 (silence) to 1: the level picture "record_level_1" to "record_level_8".
  void setPeakPower(double level);
  int level() const { return level_; }

  void stop(std::function<void()> completion = {});
  void cancel(std::function<void()> completion = {});

  const std::shared_ptr<Label>& hintLabel() const { return hint_; }
  const std::shared_ptr<ImageView>& levelView() const { return levelView_; }
  const std::shared_ptr<ImageView>& microphoneView() const { return microphone_; }

 private:
  void dismiss(std::function<void()> completion);

  std::shared_ptr<ImageView> microphone_;
  std::shared_ptr<ImageView> levelView_;
  std::shared_ptr<Label> hint_;
  bool releaseToCancel_ = false;
  int level_ = 1;
};

}  // namespace ui
