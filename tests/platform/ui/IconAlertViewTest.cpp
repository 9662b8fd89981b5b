/*
 * Checks IconAlertView::show through the test driver. The alert it raises carries the given title,
 * optional icon and message, styled black at 14 points. A button press reports the button's place
 * in the list to any delegate and removes the alert.
 */
#include "platform/ui/alerts/IconAlertView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/ui/Driver.h"

namespace {

namespace t = ui::testing;

// Records every pressed index, and whether the alert was still visible at that moment.
class Clicks : public ui::Object, public ui::AlertViewDelegate {
 public:
  std::vector<int> indexes;
  void alertViewClickedButton(ui::AlertView& alert, int index) override {
    indexes.push_back(index);
    visibleWhileTold = alert.isVisible();
  }
  bool visibleWhileTold = false;
};

using IconAlertViewTest = t::ToolkitTest;

TEST_F(IconAlertViewTest, ShowsTitleIconMessageAndButtonsInBlackFourteenPoint) {
  t::show(std::make_shared<ui::ViewController>());
  auto alert = ui::IconAlertView::show("帐户余额不足", "u144.png", "请先进行充值", nullptr,
                                       {"立即充值", "暂不充值"});
  ASSERT_EQ(t::topAlert(), alert);
  EXPECT_EQ(alert->title(), "帐户余额不足");
  EXPECT_EQ(alert->message(), "请先进行充值");
  ASSERT_TRUE(alert->icon());
  EXPECT_EQ(alert->icon()->name(), "u144.png");
  EXPECT_EQ(alert->titleColor(), ui::Color::black());
  EXPECT_EQ(alert->messageColor(), ui::Color::black());
  EXPECT_EQ(alert->titleFont().size, 14);
  EXPECT_EQ(alert->messageFont().size, 14);
  // A plain show sets tag 0 and no cancel button, which -1 marks.
  EXPECT_EQ(alert->tag(), 0);
  EXPECT_EQ(alert->cancelButtonIndex(), -1);
  EXPECT_NE(t::screenDump().find("icon=u144.png"), std::string::npos);
}

TEST_F(IconAlertViewTest, ButtonsAreNumberedByTheirPlaceAndThePressHidesTheAlert) {
  auto clicks = std::make_shared<Clicks>();
  struct Case {
    const char* button;
    int index;
  } cases[] = {{"重新输入", 0}, {"忘记密码", 1}};
  for (const auto& c : cases) {
    auto alert =
        ui::IconAlertView::show("支付密码错误", std::nullopt, "", clicks, {"重新输入", "忘记密码"});
    EXPECT_FALSE(alert->icon());
    ASSERT_TRUE(t::tapAlertButton(c.button));
    EXPECT_EQ(clicks->indexes.back(), c.index);
    EXPECT_TRUE(clicks->visibleWhileTold);
    EXPECT_TRUE(t::alerts().empty());
  }
}

TEST_F(IconAlertViewTest, WithoutADelegateAPressOnlyHidesIt) {
  ui::IconAlertView::show("待投借款不足", "u144.png", "", nullptr, {"确定"});
  ASSERT_TRUE(t::tapAlertButton("确定"));
  EXPECT_TRUE(t::alerts().empty());
}

}  // namespace
