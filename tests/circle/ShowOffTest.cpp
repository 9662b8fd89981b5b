// The show-off tabs and the moment composer.
#include <gtest/gtest.h>

#include "CircleFixture.h"
#include "circle/MomentsController.h"
#include "circle/OtherTypeCell.h"
#include "circle/PublishingViewController.h"
#include "circle/ShowViewController.h"
#include "platform/ui/text/Keyboard.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

using circletest::listAnswer;
using haldren::OtherTypeCell;
using haldren::PublishingViewController;
using haldren::ShowViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// An initiated Corvix project still raising (type 2 once marked "6140").
sys::Value initiatedRow() {
  return {{"projectId", 2015},  {"projectType", "1"},      {"projectName", "Corvix 稳盈十五号"},
          {"sts", 50},          {"applyAmount", "300000"}, {"actualAmount", "120000"},
          {"yearRate", "0.09"}, {"shareRate", "0.1"}};
}
// A Dalmero holding, running (type 10 once marked "6130").
sys::Value holdingRow() {
  return {{"projectId", 2005}, {"projectType", "5"},   {"projectName", "Dalmero 乐享五号"},
          {"sts", 49},         {"investAmount", 5000}, {"totalFixedProfit", "31.2"}};
}

class ShowOffTest : public circletest::CircleFixture {
 protected:
  // The circle, "好友圈" (no moments) and the bubble.
  std::shared_ptr<PublishingViewController> openShowOff() {
    // Each step uses EXPECT rather than ASSERT, because gtest's fatal assertions can only be used
    // in functions returning void; a null result tells the caller to stop.
    openCircleTab();
    EXPECT_TRUE(drive::tapText("好友圈"));
    auto moments = std::dynamic_pointer_cast<haldren::MomentsController>(topScreen());
    EXPECT_TRUE(moments);
    if (!moments) return nullptr;
    // The moments screen's right bar button, reached through its custom view, is the way into the
    // show-off screen.
    EXPECT_TRUE(drive::tap(moments->navigationItem()->rightBarButtonItem()->customView()));
    auto screen = std::dynamic_pointer_cast<PublishingViewController>(topScreen());
    EXPECT_TRUE(screen) << screenText();
    return screen;
  }
  // Sorting makes the comparison independent of the order in which the tabs' requests arrive;
  // duplicate sts values stay in and are counted.
  static std::vector<int> stsOf(const std::vector<support::ReceivedCommand>& sent) {
    std::vector<int> out;
    for (const auto& c : sent) out.push_back(c.secondDic["sts"].get<int>());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The composer is presented rather than pushed, so it is looked up as the last presented
  // controller. The result is null when nothing is presented or the last one is of another class,
  // which the tests use to see that it closed.
  std::shared_ptr<ShowViewController> composer() {
    auto shown = drive::presented();
    return shown.empty() ? nullptr : std::dynamic_pointer_cast<ShowViewController>(shown.back());
  }
  // Opens the show-off screen with one initiated and one holding row, and
  // the composer of the first tab's first row.
  std::shared_ptr<ShowViewController> openComposer() {
    server().setAnswer("userParticipateProjectList",
                       ScriptedAnswer::enciphered(listAnswer({holdingRow()})));
    server().setAnswer("userInitiateProjectList",
                       ScriptedAnswer::enciphered(listAnswer({initiatedRow()})));
    auto screen = openShowOff();
    if (!screen) return nullptr;
    auto tab = screen->oneViewController();
    // Two rows means the holding and the initiated project were merged into the first tab's one
    // list.
    EXPECT_TRUE(waitFor([&] { return tab->data().size() == 2; }));
    // Row {0, 0} is the initiated project, which the merge puts first, so the composer opened here
    // is for initiatedRow.
    auto cell = std::dynamic_pointer_cast<OtherTypeCell>(drive::showRow(tab->tableView(), {0, 0}));
    EXPECT_TRUE(cell);
    if (!cell) return nullptr;
    EXPECT_TRUE(drive::tap(cell->pubButton())) << drive::lastError();
    auto shown = composer();
    EXPECT_TRUE(shown) << screenText();
    return shown;
  }
};

TEST_F(ShowOffTest, FourTabsLoadTheirStatesAndListInitiatedProjectsFirst) {
  server().setAnswer("userParticipateProjectList",
                     ScriptedAnswer::enciphered(listAnswer({holdingRow()})));
  server().setAnswer("userInitiateProjectList",
                     ScriptedAnswer::enciphered(listAnswer({initiatedRow()})));
  auto screen = openShowOff();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->title(), "嘚瑟");
  EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
  for (const char* title : {"全部", "运行中", "募集中", "历史"}) EXPECT_TRUE(drive::isShown(title));
  // Every tab asks for both lists, so four requests of each kind are awaited before anything is
  // counted.
  ASSERT_TRUE(waitFor([&] { return received("userInitiateProjectList").size() == 4; }));

  const auto participate = received("userParticipateProjectList");
  ASSERT_EQ(participate.size(), 4u);
  EXPECT_EQ(stsOf(participate), (std::vector<int>{37, 49, 50, 52}));
  // Six keys: token, userId, shareType, sts, page and size. Each request must equal the expected
  // dictionary once its own sts is copied in, so sts is the only thing that differs between tabs.
  EXPECT_EQ(participate[0].secondDic.size(), 6u);
  for (const auto& c : participate) {
    EXPECT_EQ(c.alias, 6130);
    sys::Value expected = sys::Value::parse(R"({"token": "tok-10001", "userId": 10001,
        "shareType": 48, "sts": 0, "page": 1, "size": 30})");
    expected["sts"] = c.secondDic["sts"];
    EXPECT_EQ(c.secondDic, expected);
  }
  const auto initiate = received("userInitiateProjectList");
  EXPECT_EQ(stsOf(initiate), (std::vector<int>{37, 49, 50, 52}));
  // The initiated-list requests carry projectType "0" and go under alias 6140, and the participate
  // ones go under 6130, matching the marks later found on the rows.
  EXPECT_EQ(initiate[0].secondDic["projectType"], "0");
  EXPECT_EQ(initiate[0].alias, 6140);

  // The initiated row first, marked "6140"; the holding after it, "6130".
  auto tab = screen->oneViewController();
  ASSERT_TRUE(waitFor([&] { return tab->data().size() == 2; }));
  // markStr tells the rows apart by the list they came from. The initiated project leads even
  // though its list is requested only after the participate list has answered.
  EXPECT_EQ(tab->data()[0]->markStr(), "6140");
  EXPECT_EQ(tab->data()[0]->projectId(), 2015);
  EXPECT_EQ(tab->data()[1]->markStr(), "6130");
  auto first = std::dynamic_pointer_cast<OtherTypeCell>(drive::showRow(tab->tableView(), {0, 0}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->type(), 2);
  // "40.00%" is actualAmount over applyAmount from initiatedRow: 120000 / 300000 = 0.4, shown to
  // two decimals.
  EXPECT_EQ(first->label(1)->text(), "40.00%");
  // The holding row in {0, 1} is laid out 93 points high.
  EXPECT_EQ(tab->tableView()->rectForRowAtIndexPath({0, 1}).height(), 93);

  // A title moves the paging area at once.
  screen->itemDidSelectedWithIndex(3);
  // Each page is one screen wide, 375 points, so index 3 scrolls to x = 3 × 375 = 1125 at once,
  // with no animation to wait for.
  EXPECT_EQ(screen->mainView()->contentOffset(), (ui::Point{3 * 375.0, 0}));
  ASSERT_TRUE(drive::tapText("运行中"));
  // The second title, index 1, gives x = 375.
  EXPECT_EQ(screen->mainView()->contentOffset(), (ui::Point{375.0, 0}));

  // A row opens its project.
  screen->itemDidSelectedWithIndex(0);
  // Back on the first page, tapping the holding row in {0, 1} pushes the detail screen with only
  // holdingRow's projectId and projectType.
  ASSERT_TRUE(drive::tapRow(tab->tableView(), {0, 1})) << drive::listError();
  auto detail = opened("DetailViewController");
  ASSERT_TRUE(detail) << screenText();
  EXPECT_EQ(detail->properties(), sys::Value::parse(R"({"projectId": 2005, "projectType": "5"})"));
}

TEST_F(ShowOffTest, FailuresStopTheMerge) {
  // A refused first list sends no second one.
  server().setAnswer("userParticipateProjectList",
                     ScriptedAnswer::enciphered(listAnswer({holdingRow()}, 1)));
  // Passing 1 as listAnswer's second argument turns every participate answer into a refusal, which
  // ends in the login-timeout alert.
  auto screen = openShowOff();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitFor([&] { return received("userParticipateProjectList").size() == 4; }));
  // The refusals reach the client after the server has them.
  ASSERT_TRUE(waitFor([] { return drive::topAlert() != nullptr; }));
  // drain lets any request that the late answers could still trigger go out before the test checks
  // that none did.
  drain();
  EXPECT_TRUE(received("userInitiateProjectList").empty());
  // With the first list refused, nothing is merged and the first tab stays empty.
  EXPECT_TRUE(screen->oneViewController()->data().empty());
  ASSERT_TRUE(drive::topAlert());
  EXPECT_EQ(drive::topAlert()->title(), "登录超时  请重新登录");
}

// A page closed while its first list is out is gone at once: the late answer
// neither keeps it alive nor sends the second request.
TEST_F(ShowOffTest, AClosedScreenSendsNoSecondRequest) {
  // untilReleased holds the participate answers back, so the screen can be closed while they are
  // still out.
  server().setAnswer("userParticipateProjectList",
                     ScriptedAnswer::enciphered(listAnswer({holdingRow()})).untilReleased());
  auto screen = openShowOff();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitFor([&] { return received("userParticipateProjectList").size() == 4; }));
  // Only a weak reference to the first tab is kept, so it can show whether the tab was freed.
  std::weak_ptr<haldren::PubBaseViewController> tab = screen->oneViewController();
  // The test's own strong reference is dropped before popping; otherwise it would keep the screen
  // and its tabs alive.
  screen.reset();
  ASSERT_TRUE(drive::tapBack());
  // advance(1) lets the pop finish so the popped controllers can be released.
  advance(1);
  EXPECT_TRUE(tab.expired()) << "the pages go with their screen";
  // The held answers now arrive for a screen that no longer exists, and none of them may lead to a
  // userInitiateProjectList request.
  server().releaseHeld();
  ASSERT_TRUE(waitForAnswers());
  drain();
  EXPECT_TRUE(received("userInitiateProjectList").empty());
}

TEST_F(ShowOffTest, HoldingsAloneWhenNothingWasInitiated) {
  server().setAnswer("userParticipateProjectList",
                     ScriptedAnswer::enciphered(listAnswer({holdingRow()})));
  server().setAnswer("userInitiateProjectList", ScriptedAnswer::enciphered(listAnswer({})));
  auto screen = openShowOff();
  ASSERT_TRUE(screen);
  // tabs()[3] is the fourth tab. It also asks for both lists and, because the initiated list is
  // empty, shows the holding alone.
  auto tab = screen->tabs()[3];
  ASSERT_TRUE(waitFor([&] { return tab->data().size() == 1; }));
  EXPECT_EQ(tab->data()[0]->markStr(), "6130");
}

TEST_F(ShowOffTest, PhrasesToggleInTheComment) {
  auto shown = openComposer();
  ASSERT_TRUE(shown);
  const auto& text = shown->textView();
  auto happy = shown->phraseButton(2);
  EXPECT_EQ(happy->currentTitle(), "开心");
  // u = 315 / 11 on a 375-point screen.
  EXPECT_DOUBLE_EQ(shown->phraseButton(1)->frame().width(), 1260.0 / 11);
  EXPECT_DOUBLE_EQ(shown->phraseButton(4)->frame().x(), 1062.5 / 11);

  // A tap appends the phrase to the comment and marks the button selected in the accent color; a
  // second tap takes the phrase out again and clears the mark.
  ASSERT_TRUE(drive::tap(happy));
  EXPECT_EQ(text->text(), "开心");
  EXPECT_TRUE(happy->isSelected());
  EXPECT_EQ(happy->backgroundColor(), ShowViewController::accentColor());
  ASSERT_TRUE(drive::tap(happy));
  EXPECT_EQ(text->text(), "");
  EXPECT_FALSE(happy->isSelected());

  // Every occurrence goes.
  text->setText("开心好开心");
  // The button is marked selected by hand so that the next tap counts as a deselection.
  happy->setSelected(true);
  ASSERT_TRUE(drive::tap(happy));
  EXPECT_EQ(text->text(), "好");

  // A typed letter deselects every phrase; the phrases stay in the text. A
  // keyboard of 300 points covers the box.
  ui::Keyboard::setHeight(300);
  // Phrase 1 appends its title, giving "好赚翻啦！", before the letter is typed.
  ASSERT_TRUE(drive::tap(shown->phraseButton(1)));
  ASSERT_TRUE(drive::type(text, "a"));
  EXPECT_EQ(text->text(), "好赚翻啦！a");
  EXPECT_FALSE(shown->phraseButton(1)->isSelected());

  // The keyboard lifts the panel so the box ends 5 points above it; the
  // return key inserts nothing and brings it back.
  const double boxBottom = text->frame().maxY();
  // 0.3 seconds lets the panel's move with the keyboard finish.
  drive::advance(0.3);
  // A 300-point keyboard on a 667-point screen has its top at 367, and the panel is shifted so
  // that the box's bottom lies 5 points above that line.
  EXPECT_EQ(shown->pubView()->frame().y(), 667 - ui::Keyboard::height() - boxBottom - 5);
  // pressReturn returns false when the return key inserts nothing. The text stays as it was, and
  // the keyboard goes away.
  EXPECT_FALSE(drive::pressReturn(text));
  EXPECT_EQ(text->text(), "好赚翻啦！a");
  drive::advance(0.3);
  EXPECT_EQ(shown->pubView()->frame(), ui::Rect(0, 0, 375, 667));
  EXPECT_FALSE(ui::Keyboard::isVisible());
}

TEST_F(ShowOffTest, PublishingSendsTheRowsTextsOnceAndClosesOnConfirm) {
  auto shown = openComposer();
  ASSERT_TRUE(shown);
  ASSERT_TRUE(drive::tap(shown->phraseButton(2)));
  // after(0.2) delays the answer, so the indicator can be seen running and a second tap can be
  // tried while the send is still out.
  server().script(
      "shareMoment",
      ScriptedAnswer::enciphered(sys::Value::parse(R"([{"returnCode": 0}])")).after(0.2));
  ASSERT_TRUE(drive::tapText("发送"));
  EXPECT_TRUE(shown->indicator()->isAnimating());
  EXPECT_FALSE(drive::tapText("发送"));  // no second send while one is out
  ASSERT_TRUE(waitFor([&] { return drive::topAlert() != nullptr; }));
  auto sent = received("shareMoment");
  ASSERT_EQ(sent.size(), 1u);
  // Titles, keys and values are percent-escaped, so the space becomes %20 and each percent sign
  // %25. value1 is the 40.00% progress, and 9.00% and 10.00% are initiatedRow's yearRate 0.09 and
  // shareRate 0.1.
  EXPECT_EQ(sent[0].pair(), sys::Value::parse(R"([{"command": "shareMoment", "alias": 6401},
      {"token": "tok-10001", "userId": 10001, "projectId": 2015, "projectType": "1", "type": 2,
       "title": "Corvix%20%E7%A8%B3%E7%9B%88%E5%8D%81%E4%BA%94%E5%8F%B7",
       "content": "%E5%BC%80%E5%BF%83",
       "key1": "%E5%8B%9F%E9%9B%86%E8%BF%9B%E5%BA%A6",
       "key2": "%E5%B9%B4%E5%8C%96%E5%88%A9%E7%8E%87",
       "key3": "%E6%94%B6%E7%9B%8A%E5%88%86%E7%BA%A2",
       "value1": "40.00%25", "value2": "9.00%25", "value3": "10.00%25"}])"));
  EXPECT_FALSE(shown->indicator()->isAnimating());
  EXPECT_EQ(drive::topAlert()->message(), "发布成功");
  // Confirming the success alert dismisses the composer, so no ShowViewController remains
  // presented.
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  EXPECT_FALSE(composer());
}

TEST_F(ShowOffTest, RefusedOrFailedSendCanBeSentAgain) {
  auto shown = openComposer();
  ASSERT_TRUE(shown);
  // The two scripted answers serve the two sends in turn: first a refusal with code 16, then
  // ScriptedAnswer::empty(500).
  server().script("shareMoment", ScriptedAnswer::enciphered(listAnswer({}, 16)));
  server().script("shareMoment", ScriptedAnswer::empty(500));
  ASSERT_TRUE(drive::tapText("发送"));
  ASSERT_TRUE(waitFor([&] { return drive::topAlert() != nullptr; }));
  EXPECT_EQ(drive::topAlert()->title(), "输入参数错误");
  // After a refusal both the sending flag and the indicator are cleared, which is what lets the
  // second tap on "发送" go out.
  EXPECT_FALSE(shown->isSending());
  EXPECT_FALSE(shown->indicator()->isAnimating());
  ASSERT_TRUE(drive::tapAlertButton("确定"));

  ASSERT_TRUE(drive::tapText("发送"));
  ASSERT_TRUE(waitFor([&] { return drive::topAlert() != nullptr; }));
  EXPECT_EQ(drive::topAlert()->title(), "请求超时");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(received("shareMoment").size(), 2u);
  // With no phrase chosen, the second request's content is the empty string rather than being left
  // out.
  EXPECT_EQ(received("shareMoment")[1].secondDic["content"], "");  // an empty comment stays empty
  // Cancel closes the composer without sending anything more.
  ASSERT_TRUE(drive::tapText("取消"));
  EXPECT_FALSE(composer());
}

}  // namespace
