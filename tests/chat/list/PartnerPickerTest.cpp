// The partner picker: the followed members from `subscribeList` (sent with
// the member's session), ticking, confirming and cancelling, and the
// conversations the list starts from it.
#include <gtest/gtest.h>

#include "chat/WayInFixture.h"
#include "chat/list/ChooseChatManCell.h"
#include "chat/list/ChooseChatManController.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;
using haldren::ChooseChatManCell;
using haldren::ChooseChatManController;

// Presents a ChooseChatManController over the list, waits for its subscribeList request and
// answer, and keeps the names it hands back in returned_.
class PartnerPickerTest : public chattest::WayInFixture {
 protected:
  // A picker presented over the list, its answer come.
  std::shared_ptr<ChooseChatManController> presentPicker(std::size_t commandsBefore = 0) {
    // The list is opened once and reused when presentPicker is called several times in one test.
    if (!list_) list_ = openList();
    // Reset so that a picker closed without confirming leaves returned_ empty.
    returned_.reset();
    auto picker = std::make_shared<ChooseChatManController>();
    picker->setReturnSelectedMan(
        [this](const std::vector<std::string>& names) { returned_ = names; });
    navigation_->presentViewController(picker, false);
    // commandsBefore lets repeated calls wait for a new request. With 2 already sent, the wait
    // ends only when a third subscribeList has arrived.
    EXPECT_TRUE(waitFor([&] { return received("subscribeList").size() > commandsBefore; }));
    EXPECT_TRUE(waitForAnswers());
    settle();
    return picker;
  }
  // Shows each row of section 0 in turn and reads its name label; "?" marks a row whose cell is
  // not a ChooseChatManCell.
  std::vector<std::string> names(ChooseChatManController& picker) {
    std::vector<std::string> out;
    for (long i = 0; i < picker.table()->numberOfRowsInSection(0); ++i) {
      auto cell = std::dynamic_pointer_cast<ChooseChatManCell>(
          drive::showRow(picker.table(), ui::IndexPath::forRow(i, 0)));
      out.push_back(cell ? cell->nameLabel()->text() : "?");
    }
    return out;
  }
  // Ticks by tapping the whole row, not its select button, and returns false if the tap fails.
  bool tick(ChooseChatManController& picker, long row) {
    return drive::tapRow(picker.table(), ui::IndexPath::forRow(row, 0));
  }

  std::shared_ptr<haldren::ORVOConversationListViewController> list_;
  std::optional<std::vector<std::string>> returned_;
};

TEST_F(PartnerPickerTest, ShowsTheFollowedMembersButTheMemberHimselfInTheSession) {
  // 10001 is the signed-in member. The request carries his token, userId and shareId with page 1
  // and size 10000, and his own entry is dropped from the rows while the others keep their order.
  scriptFollows({10002, 10001, 1024, 10003});
  auto picker = presentPicker();
  EXPECT_EQ(received("subscribeList").at(0).secondDic, (sys::Value{{"token", "tok-10001"},
                                                                   {"userId", 10001},
                                                                   {"shareId", 10001},
                                                                   {"page", 1},
                                                                   {"size", 10000}}));
  EXPECT_EQ(names(*picker), (std::vector<std::string>{"会员10002", "会员1024", "会员10003"}));
  EXPECT_FALSE(picker->table()->isHidden());
  EXPECT_FALSE(picker->indicator()->isAnimating());
  auto cell = std::dynamic_pointer_cast<ChooseChatManCell>(
      drive::showRow(picker->table(), ui::IndexPath::forRow(0, 0)));
  // Tags are 100 plus the row: row 0 is 100 and row 2 is 102.
  EXPECT_EQ(cell->tag(), 100);
  EXPECT_FALSE(cell->selectButton()->isSelected());
  EXPECT_EQ(drive::showRow(picker->table(), ui::IndexPath::forRow(2, 0))->tag(), 102);
}

TEST_F(PartnerPickerTest, ConfirmTakesTouchesOnlyWhileARowIsTickedAndReturnsRowOrder) {
  scriptFollows({10002, 1024, 10003, 10004});
  auto picker = presentPicker();
  // Nothing ticked: the veil is over "确定" and it takes no touch.
  EXPECT_FALSE(picker->rightView()->isHidden());
  EXPECT_FALSE(drive::tap(picker->rightButton()));
  EXPECT_FALSE(returned_);

  ASSERT_TRUE(tick(*picker, 0));
  EXPECT_TRUE(picker->rightView()->isHidden());
  // Ticking the same row again unticks it, which brings the count back to 0 and the veil back.
  ASSERT_TRUE(tick(*picker, 0));  // again: unticked
  EXPECT_EQ(picker->selectedNum(), 0);
  EXPECT_FALSE(picker->rightView()->isHidden());
  EXPECT_FALSE(drive::tap(picker->rightButton()));

  // Rows 2 and 1 are ticked in that order, yet the names come back in row order with the HDQ
  // prefix: 1024 (row 1) before 10003 (row 2).
  ASSERT_TRUE(tick(*picker, 2));
  ASSERT_TRUE(tick(*picker, 1));
  auto cell = std::dynamic_pointer_cast<ChooseChatManCell>(
      drive::showRow(picker->table(), ui::IndexPath::forRow(2, 0)));
  EXPECT_TRUE(cell->selectButton()->isSelected());
  ASSERT_TRUE(drive::tap(picker->rightButton()));
  settle();
  ASSERT_TRUE(returned_);
  EXPECT_EQ(*returned_, (std::vector<std::string>{"HDQ1024", "HDQ10003"}));
  EXPECT_FALSE(navigation_->presentedViewController());
}

TEST_F(PartnerPickerTest, CancelReturnsNothing) {
  scriptFollows({10002});
  auto picker = presentPicker();
  // Cancel discards the tick: the callback is not called.
  ASSERT_TRUE(tick(*picker, 0));
  ASSERT_TRUE(drive::tapText("取消"));
  settle();
  EXPECT_FALSE(returned_);
  EXPECT_FALSE(navigation_->presentedViewController());
}

TEST_F(PartnerPickerTest, ARefusalShowsItsCodesAlertAndAnEmptyList) {
  using support::ScriptedAnswer;
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    std::string alert;  // "" for none
  };
  // The answer's first element is its header. returnCode 1 gives the session alert, while code 0,
  // no header, a header without a code and an unreadable body all give no alert. Every case leaves
  // the table empty but visible.
  const Case cases[] = {
      {"session expired", ScriptedAnswer::enciphered(sys::Value::array({{{"returnCode", 1}}})),
       "登录超时  请重新登录"},
      {"header only",
       ScriptedAnswer::enciphered(sys::Value::array({{{"returnCode", 0}}, sys::Value::object()})),
       ""},
      // Without a header there is no code: code 0 shows nothing.
      {"no header", ScriptedAnswer::enciphered(sys::Value::array()), ""},
      {"header without a code", ScriptedAnswer::enciphered(sys::Value::array({{{"x", 1}}})), ""},
      {"unreadable", ScriptedAnswer::raw("not an answer"), ""},
  };
  // Counts the subscribeList requests made so far, so that each presentPicker waits for its own
  // request.
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server().script("subscribeList", c.answer);
    auto picker = presentPicker(sent);
    ++sent;
    EXPECT_EQ(picker->table()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(picker->table()->isHidden());
    if (c.alert.empty()) {
      EXPECT_TRUE(alerts().empty());
    } else {
      ASSERT_FALSE(alerts().empty());
      EXPECT_EQ(alerts().front()->title(), c.alert);
    }
    // Clears the alert and the picker, so the next case starts from the bare list with no alert.
    ui::AlertView::dismissAll();
    navigation_->dismissViewController(false);
    settle();
  }
}

// --- what the list does with the names ---------------------------------------------

TEST_F(PartnerPickerTest, OneTickedMemberOpensASingleConversationFromTheList) {
  scriptFollows({10002, 10003});
  list_ = openList();
  // The list's right bar button opens its menu, and that menu entry presents the picker.
  ASSERT_TRUE(drive::tap(list_->rightBarButton()));
  ASSERT_TRUE(drive::tapText("发起会话"));
  ASSERT_TRUE(waitForAnswers());
  settle();
  auto picker =
      std::dynamic_pointer_cast<ChooseChatManController>(navigation_->presentedViewController());
  ASSERT_TRUE(picker);
  // The menu's background view is hidden once the picker is up.
  EXPECT_TRUE(list_->addBgView()->isHidden());
  // Row 1 is 10003; confirming one name opens a single conversation with that member.
  ASSERT_TRUE(tick(*picker, 1));
  ASSERT_TRUE(drive::tap(picker->rightButton()));
  settle();
  auto screen = topAs<haldren::ORVOConversationViewController>();
  ASSERT_TRUE(screen) << drive::screenDump();
  EXPECT_EQ(screen->conversationId(), "HDQ10003_1");
}

}  // namespace
