/*
 * Checks the fading alert label against a virtual clock: how it looks at first, a one-second
 * fade-in followed by a one-second fade-out, hiding while a fade runs, and a label released before
 * its fade-out. SetUp switches the main run loop to the virtual clock and clears the animation log
 * before the label is made. Each test therefore starts at time zero, with only its own animations
 * recorded.
 */
#include "shell/widgets/FadingAlertLabel.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/Animation.h"

namespace {

using haldren::FadingAlertLabel;

class FadingAlertLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::RunLoop::main().useVirtualClock();
    ui::Animations::reset();
    label_ = FadingAlertLabel::make({20, 300, 335, 30});
  }
  void TearDown() override {
    ui::Animations::reset();
    sys::RunLoop::main().reset();
  }
  void advance(double s) { sys::RunLoop::main().advance(s); }
  std::shared_ptr<ui::Label> label_;
};

TEST_F(FadingAlertLabelTest, StartsTransparentRedAndCentred) {
  EXPECT_EQ(label_->alpha(), 0);
  EXPECT_EQ(label_->textColor(), ui::Color::red());
  EXPECT_EQ(label_->textAlignment(), ui::TextAlignment::Center);
  EXPECT_EQ(label_->frame(), ui::Rect(20, 300, 335, 30));
}

TEST_F(FadingAlertLabelTest, OpaqueAfterOneSecondClearAfterTwo) {
  FadingAlertLabel::show(label_, "请输入正确的手机号");
  EXPECT_EQ(label_->text(), "请输入正确的手机号");
  // Alpha still reads 0 at 0.5 s and reaches 1 only at the fade-in's end at 1 s. The fade-out,
  // logged as starting at 1.0, lasts until 2 s, so alpha at 1.5 s is still 1.
  advance(0.5);
  EXPECT_EQ(label_->alpha(), 0);
  advance(0.5);
  EXPECT_EQ(label_->alpha(), 1);
  advance(0.5);
  EXPECT_EQ(label_->alpha(), 1);
  advance(0.5);
  EXPECT_EQ(label_->alpha(), 0);
  EXPECT_EQ(ui::Animations::running(), 0);

  const auto& log = ui::Animations::log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_DOUBLE_EQ(log[0].duration, 1.0);
  EXPECT_DOUBLE_EQ(log[1].duration, 1.0);
  EXPECT_DOUBLE_EQ(log[1].start, 1.0);
}

TEST_F(FadingAlertLabelTest, HidingAtOnceWinsOverARunningFadeIn) {
  FadingAlertLabel::show(label_, "密码不能为空");
  advance(0.4);
  FadingAlertLabel::hide(*label_);
  advance(0.6);
  EXPECT_EQ(label_->alpha(), 0);
  advance(1.0);
  EXPECT_EQ(label_->alpha(), 0);
}

TEST_F(FadingAlertLabelTest, ALabelGoneBeforeTheFadeOutIsLeftAlone) {
  FadingAlertLabel::show(label_, "x");
  label_.reset();
  advance(2.0);  // must not touch the released label
  EXPECT_EQ(ui::Animations::running(), 0);
}

}  // namespace
