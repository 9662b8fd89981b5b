/*
 * Shows the voice-recording overlay. It stacks a background, a microphone picture, a cancel
 * picture, a level gauge and a hint label, all hidden at first. startAnimation shows it in the
 * recording state, changeRecordView swaps between the recording look and the cancel look,
 * changeanimation maps each input level to a gauge picture, and stopAnimation hides the whole
 * view.
 */
#include "chat/conversation/ORVORecordAnimationView.h"

#include "platform/ui/views/Font.h"

namespace haldren {

ORVORecordAnimationView::ORVORecordAnimationView(const ui::Rect& frame) : ui::View(frame) {
  auto background = std::make_shared<ui::ImageView>(ui::Rect(0, 0, frame.width(), frame.height()));
  background->setImage(ui::Image::named("chat_voice")->resizable({10, 10, 10, 10}));
  addSubview(background);

  phoneIV_ = std::make_shared<ui::ImageView>(ui::Rect(13, 10, 72, 99));
  phoneIV_->setImage(ui::Image::named("RecordingBkg"));
  addSubview(phoneIV_);

  // The cancel picture sits over the microphone's area and only one of them shows at a time.
  cancelIV_ = std::make_shared<ui::ImageView>(ui::Rect(35, 10, 72, 99));
  cancelIV_->setImage(ui::Image::named("voice_delete"));
  cancelIV_->setHidden(true);
  addSubview(cancelIV_);

  signalIV_ = std::make_shared<ui::ImageView>(ui::Rect(96, 40, 18, 62));
  signalIV_->setImage(ui::Image::named("RecordingSignal001"));
  addSubview(signalIV_);

  tipLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 115, 140, 25));
  tipLabel_->setText(kRecordingHint);
  tipLabel_->setTextColor(ui::Color::whiteColor());
  tipLabel_->setFont(ui::Font::boldSystem(16));
  tipLabel_->setTextAlignment(ui::TextAlignment::Center);
  tipLabel_->setClipsToBounds(true);
  tipLabel_->setBackgroundColor(ui::Color::rgb255(193, 98, 60));
  addSubview(tipLabel_);

  // Stays hidden until startAnimation, so building the overlay early shows nothing.
  setHidden(true);
  setCornerRadius(3);
  setClipsToBounds(true);
}

// Resets to the recording look each time, so an overlay last left in cancel mode starts over
// cleanly.
void ORVORecordAnimationView::startAnimation() {
  tipLabel_->setText(kRecordingHint);
  setHidden(false);
  phoneIV_->setHidden(false);
  signalIV_->setHidden(false);
  cancelIV_->setHidden(true);
}

void ORVORecordAnimationView::stopAnimation() {
  setHidden(true);
}

void ORVORecordAnimationView::changeRecordView(bool recording) {
  phoneIV_->setHidden(!recording);
  signalIV_->setHidden(!recording);
  cancelIV_->setHidden(recording);
  tipLabel_->setText(recording ? kRecordingHint : kCancelHint);
}

std::string ORVORecordAnimationView::signalPicture(double level) {
  // The first step whose bound the level does not pass; anything louder than
  // the last bound shows the fullest gauge.
  static const struct {
    double upTo;
    const char* picture;
  } kLadder[] = {
      {0.06, "RecordingSignal000.png"}, {0.13, "RecordingSignal001"},
      {0.20, "RecordingSignal001"},     {0.27, "RecordingSignal002.png"},
      {0.34, "RecordingSignal003.png"}, {0.41, "RecordingSignal004.png"},
      {0.48, "RecordingSignal005.png"}, {0.55, "RecordingSignal005.png"},
      {0.62, "RecordingSignal006.png"}, {0.69, "RecordingSignal007.png"},
      {0.76, "RecordingSignal007.png"}, {0.83, "RecordingSignal008.png"},
  };
  // For example, a level of 0.15 passes the 0.06 and 0.13 bounds and stops at 0.20. A level of 0.9
  // passes every step and falls through to the fullest picture.
  for (const auto& step : kLadder) {
    if (level <= step.upTo) return step.picture;
  }
  return "RecordingSignal008.png";
}

void ORVORecordAnimationView::changeanimation(double level) {
  signalIV_->setImage(ui::Image::named(signalPicture(level)));
}

}  // namespace haldren
