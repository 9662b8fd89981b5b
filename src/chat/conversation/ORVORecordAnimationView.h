#pragma once
// A square overlay for voice recording: a microphone with a signal gauge and
// the hint "上滑取消语音发送", or, while the finger is off the talk button, a
// delete picture with "松开取消语音发送". It starts hidden; the input bar
// hangs it on the key window and drives it from its recorder callbacks.
#include <memory>
#include <string>

#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace haldren {

class ORVORecordAnimationView : public ui::View {
 public:
  static constexpr const char* kRecordingHint = "上滑取消语音发送";
  static constexpr const char* kCancelHint = "松开取消语音发送";

  explicit ORVORecordAnimationView(const ui::Rect& frame = ui::Rect(0, 0, 140, 140));

  void startAnimation();
  void stopAnimation();
  // true: the recording state; false: the cancel state.
  void changeRecordView(bool recording);
  // The gauge picture for a level from 0 to 1 (the louder, the fuller).
  void changeanimation(double level);
  void change() {}
  // The gauge picture's name for `level`.
  static std::string signalPicture(double level);

  const std::shared_ptr<ui::ImageView>& signalIV() const { return signalIV_; }
  const std::shared_ptr<ui::Label>& tipLabel() const { return tipLabel_; }
  const std::shared_ptr<ui::ImageView>& phoneIV() const { return phoneIV_; }
  const std::shared_ptr<ui::ImageView>& cancelIV() const { return cancelIV_; }

 private:
  std::shared_ptr<ui::ImageView> signalIV_;
  std::shared_ptr<ui::Label> tipLabel_;
  std::shared_ptr<ui::ImageView> phoneIV_;
  std::shared_ptr<ui::ImageView> cancelIV_;
};

}  // namespace haldren
