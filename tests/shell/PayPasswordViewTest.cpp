/*
 * Drives a PayPasswordView through the toolkit test driver. The fixture shows a bare controller,
 * opens the pop-up with a title, detail and amount, and records in calls_ each string the
 * completion hands over. Typing goes through the field found by its placeholder, and dots() reads
 * the digit boxes, so each test checks both what the field holds and what the boxes show. The
 * completion is set after show(), while the view is already on screen.
 */
#include "shell/widgets/PayPasswordView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/ui/UI.h"
#include "platform/ui/text/Keyboard.h"
#include "support/ui/Driver.h"

namespace {

using haldren::PayPasswordView;
namespace t = ui::testing;

class PayPasswordViewTest : public t::ToolkitTest {
 protected:
  // Order matters here: the toolkit is set up, a controller is shown, then the pop-up is
  // configured and shown. The completion only appends, so calls_ holds one entry per handed-over
  // string, in the order they came.
  void SetUp() override {
    t::ToolkitTest::SetUp();
    t::show(std::make_shared<ui::ViewController>());
    pop_ = std::make_shared<PayPasswordView>();
    pop_->setTitle("请输入支付密码");
    pop_->setDetail("提现");
    pop_->setAmount(12);
    pop_->show();
    pop_->setCompletion([this](const std::string& digits) { calls_.push_back(digits); });
  }
  // Looks the field up by its placeholder on every call, so once the pop-up closes the lookup
  // yields null. Returns whether the driver accepted every key.
  bool typeDigits(const std::string& text) {
    return t::type(t::findPlaceholder("6位支付密码"), text);
  }
  // Counts the boxes showing the dot glyph, from 0 to kDigits. With five digits typed it is 5;
  // after closing it is 0.
  int dots() const {
    int n = 0;
    for (int i = 0; i < PayPasswordView::kDigits; ++i) n += pop_->box(i)->text() == "●";
    return n;
  }

  std::shared_ptr<PayPasswordView> pop_;
  std::vector<std::string> calls_;
};

// The amount 12 shows with two decimals and two trailing blanks. The field holds focus with the
// number pad, and the pop-up covers the window's whole bounds.
TEST_F(PayPasswordViewTest, ShowsTitleDetailAndAmountOverTheWindowWithTheNumberPad) {
  EXPECT_TRUE(t::isShown("请输入支付密码"));
  EXPECT_TRUE(t::isShown("提现"));
  EXPECT_TRUE(t::isShown("￥12.00  "));
  EXPECT_EQ(pop_->superview(), t::window());
  EXPECT_EQ(pop_->frame(), t::window()->bounds());
  EXPECT_TRUE(pop_->field()->isFirstResponder());
  EXPECT_EQ(pop_->field()->keyboardType(), ui::KeyboardType::NumberPad);
  EXPECT_TRUE(ui::Keyboard::isVisible());
}

// The 0.005 case shows as 0.01, so the amount is rounded to two places rather than cut off. The
// 1234.5 case gains a second decimal and no thousands separator.
TEST_F(PayPasswordViewTest, AmountsShowWithTwoDecimalsAndTwoTrailingBlanks) {
  struct Case {
    double amount;
    const char* shown;
  } cases[] = {{0, "￥0.00  "}, {12, "￥12.00  "}, {1234.5, "￥1234.50  "}, {0.005, "￥0.01  "}};
  for (const auto& c : cases) {
    pop_->setAmount(c.amount);
    EXPECT_EQ(pop_->amountLabel()->text(), c.shown) << c.amount;
  }
}

// Five digits hand nothing over, and the field's display text never holds them in clear. The sixth
// calls the completion once with all six, closes the pop-up, clears the field and boxes, and gives
// up focus.
TEST_F(PayPasswordViewTest, TheSixthDigitHandsOverTheDigitsOnceAndCloses) {
  ASSERT_TRUE(typeDigits("12345"));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(dots(), 5);
  EXPECT_EQ(pop_->field()->displayText().find("12345"), std::string::npos);
  ASSERT_TRUE(typeDigits("6"));
  EXPECT_EQ(calls_, std::vector<std::string>{"123456"});
  EXPECT_FALSE(pop_->isShowing());
  EXPECT_EQ(pop_->field()->text(), "");
  EXPECT_EQ(dots(), 0);
  EXPECT_FALSE(pop_->field()->isFirstResponder());
  EXPECT_EQ(t::findPlaceholder("6位支付密码"), nullptr);
}

TEST_F(PayPasswordViewTest, LettersAndSignsAreRefusedKeyByKey) {
  // The call returns false because some keys are refused, yet the digits among them still go in,
  // leaving 12345.
  EXPECT_FALSE(typeDigits("1a2-3.4 5b"));
  EXPECT_EQ(pop_->field()->text(), "12345");
  EXPECT_TRUE(calls_.empty());
  // A paste of letters and digits goes in whole or not at all.
  pop_->field()->insertText("6x");
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(pop_->typedCount(), 5);
  pop_->field()->insertText("67");  // would make seven
  EXPECT_EQ(pop_->typedCount(), 5);
  // Both refused pastes leave the count at five, so one more digit completes with 123459.
  ASSERT_TRUE(typeDigits("9"));
  EXPECT_EQ(calls_, std::vector<std::string>{"123459"});
}

// Backspace after 123 leaves 12, so the next four digits complete with 124567.
TEST_F(PayPasswordViewTest, BackspaceTakesADotAway) {
  ASSERT_TRUE(typeDigits("123"));
  ASSERT_TRUE(t::backspace(pop_->field(), 1));
  EXPECT_EQ(dots(), 2);
  ASSERT_TRUE(typeDigits("4567"));
  EXPECT_EQ(calls_, std::vector<std::string>{"124567"});
}

// Closing wipes what was typed without calling the completion. A second show() starts from zero,
// and the later entry is the only call.
TEST_F(PayPasswordViewTest, TheCloseButtonClosesWithoutTheCompletionAndWipesTheDigits) {
  ASSERT_TRUE(typeDigits("1234"));
  ASSERT_TRUE(t::tapText("╳"));
  EXPECT_FALSE(pop_->isShowing());
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(pop_->field()->text(), "");
  EXPECT_EQ(dots(), 0);
  EXPECT_FALSE(t::isShown("请输入支付密码"));
  // Shown again, it starts empty and still completes once.
  pop_->show();
  EXPECT_EQ(pop_->typedCount(), 0);
  ASSERT_TRUE(typeDigits("654321"));
  EXPECT_EQ(calls_, std::vector<std::string>{"654321"});
}

// Neither the log nor the screen dump contains the typed digits, even after the completion has run
// with them.
TEST_F(PayPasswordViewTest, TheDigitsNeverReachTheLog) {
  sys::Log::clear();
  ASSERT_TRUE(typeDigits("918273"));
  EXPECT_FALSE(sys::Log::contains("918273"));
  EXPECT_EQ(t::screenDump().find("918273"), std::string::npos);
}

}  // namespace
