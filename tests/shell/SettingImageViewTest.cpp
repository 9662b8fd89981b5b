/*
 * Builds SettingImageView form rows at several screen widths. It checks where the caption label,
 * the text field and the right label land, the fixed row height, and that the return key ends
 * editing. It also checks BaseButton's background picture and title colour as the count-down
 * setters switch them. Each test runs on the virtual clock, with the main screen reset before and
 * after.
 */
#include "shell/widgets/SettingImageView.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/driver/Dump.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"
#include "shell/widgets/BaseButton.h"

namespace {

using haldren::BaseButton;
using haldren::SettingImageView;

class FormViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The virtual clock keeps the tests from waiting on real time. Resetting the screen in both
    // SetUp and TearDown stops one case's width from leaking into the next.
    sys::RunLoop::main().useVirtualClock();
    ui::Screen::main().reset();
  }
  void TearDown() override {
    ui::Screen::main().reset();
    sys::RunLoop::main().reset();
  }
};

TEST_F(FormViewsTest, TheFieldFollowsTheCaptionAndEndsTwentyPointsBeforeTheScreenEdge) {
  struct Case {
    double screenWidth;
    std::optional<std::string> caption;
    unsigned labelWidth;
    ui::Rect field;
  };
  // With a caption, the field starts at 10 + labelWidth + 10 and is screenWidth − labelWidth − 30
  // wide. For example, 375 and 80 give x 100 and width 265, so the field ends at 365. Without a
  // caption, the field starts at 10 and is 345 wide.
  const Case cases[] = {
      {375, "帐号：", 80, {100, 0, 265, 50}},
      {375, "验证码：", 0, {20, 0, 345, 50}},
      {320, "新密码：", 100, {120, 0, 190, 50}},
      {414, "手机号：", 120, {140, 0, 264, 50}},
      // Without a caption the width given for it is not used.
      {375, std::nullopt, 80, {10, 0, 345, 50}},
  };
  for (const Case& c : cases) {
    ui::Screen::main().setSize({c.screenWidth, 667});
    // The row's y of 10 does not reach the field, which keeps y 0 in the row's own coordinates.
    SettingImageView row({0, 10, c.screenWidth, 50}, c.caption, std::nullopt, true, c.labelWidth);
    const std::string what =
        c.caption.value_or("(none)") + " on " + std::to_string(static_cast<int>(c.screenWidth));
    ASSERT_TRUE(row.textField()) << what;
    EXPECT_EQ(row.textField()->frame(), c.field) << what;
    EXPECT_EQ(row.textField()->clearButtonMode(), ui::TextFieldViewMode::WhileEditing) << what;
    if (c.caption) {
      ASSERT_TRUE(row.leftLabel()) << what;
      EXPECT_EQ(row.leftLabel()->frame(), ui::Rect(10, 0, c.labelWidth, 50)) << what;
      EXPECT_EQ(row.leftLabel()->text(), *c.caption) << what;
    } else {
      EXPECT_FALSE(row.leftLabel()) << what;
    }
  }
}

// Whatever height is passed, the frame comes out 50 high, while its origin and width are kept.
TEST_F(FormViewsTest, ARowIsFiftyPointsHighWhateverItWasBuiltWith) {
  for (double height : {40.0, 0.0, 50.0, 88.0}) {
    SettingImageView row({0, 74, 375, height}, "密码：", std::nullopt, true, 80);
    EXPECT_EQ(row.frame(), ui::Rect(0, 74, 375, 50)) << height;
  }
  SettingImageView row({0, 74, 375, 40}, "密码：", std::nullopt, true, 80);
  EXPECT_TRUE(row.isUserInteractionEnabled());
  ASSERT_TRUE(row.image());
  EXPECT_EQ(row.image()->name(), "u6_bank.png");
}

TEST_F(FormViewsTest, TheRightLabelWaitsForTheScreenToPlaceIt) {
  SettingImageView row({0, 0, 375, 50}, "原手机号：", "13800000000", false, 90);
  EXPECT_FALSE(row.textField());
  ASSERT_TRUE(row.rightLabel());
  EXPECT_EQ(row.rightLabel()->text(), "13800000000");
  // The right label is already a subview of the row but stays zero-sized when the row is built.
  EXPECT_EQ(row.rightLabel()->frame(), ui::Rect());
  EXPECT_EQ(row.rightLabel()->superviewRaw(), &row);

  // With no caption, no right text and no field, nothing is added to the row.
  SettingImageView bare({0, 0, 375, 50}, std::nullopt, std::nullopt, false, 80);
  EXPECT_TRUE(bare.subviews().empty());
}

// The row is placed in a visible key window before the field takes first responder. Pressing
// return must resign the field and keep the typed text.
TEST_F(FormViewsTest, TheReturnKeyEndsEditing) {
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  auto row = std::make_shared<SettingImageView>(ui::Rect(0, 64, 375, 50), "帐号：", std::nullopt,
                                                true, 80);
  window->addSubview(row);
  auto field = row->textField();
  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_TRUE(field->insertText("138"));
  EXPECT_TRUE(field->pressReturn());
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(field->text(), "138");
}

// The title, font and picture come from the constructor. The grey/red setters swap the
// normal-state picture to its _selected variant, and the blue/white setters swap it back; neither
// pair changes the title text.
TEST_F(FormViewsTest, PictureButtonLooksFollowTheCountDown) {
  BaseButton button({20, 300, 120, 40}, "w_u14.png", "获取验证码", 15);
  EXPECT_EQ(button.currentTitle(), "获取验证码");
  EXPECT_EQ(button.titleLabel()->font(), ui::Font::system(15));
  EXPECT_EQ(button.currentTitleColor(), ui::Color::whiteColor());
  EXPECT_EQ(button.currentBackgroundImage()->name(), "w_u14.png");

  // Each channel is 0x66 / 255, which is 102 / 255 or 0.4.
  const ui::Color grey = ui::Color::rgb(0x66 / 255.0, 0x66 / 255.0, 0x66 / 255.0);
  button.setGrayColor();
  button.setRedTitle();
  EXPECT_EQ(button.backgroundImageForState(ui::ControlState::Normal)->name(), "w_u14_selected.png");
  EXPECT_EQ(button.titleColorForState(ui::ControlState::Normal), grey);
  EXPECT_EQ(button.currentTitle(), "获取验证码");

  button.setBlueColor();
  button.setWhiteTitle();
  EXPECT_EQ(button.backgroundImageForState(ui::ControlState::Normal)->name(), "w_u14.png");
  EXPECT_EQ(button.titleColorForState(ui::ControlState::Normal), ui::Color::whiteColor());
  // Only the normal state is given looks.
  EXPECT_FALSE(button.backgroundImageForState(ui::ControlState::Disabled));
  EXPECT_FALSE(button.titleColorForState(ui::ControlState::Highlighted));
}

}  // namespace
