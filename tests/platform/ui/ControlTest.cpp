// Controls, text input and alerts, driven as a finger and a keyboard would.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "support/ui/Driver.h"

// A namespace of this file's own, so that its using-directives stay here when
// test files are compiled together.
namespace controltest {
namespace {

using namespace ui;
using namespace ui::testing;

class Host : public ViewController, public AlertViewDelegate, public TextFieldDelegate {
 public:
  void viewDidLoad() override {
    // viewDidLoad runs when the fixture's show() first loads the view, so the button and field
    // exist, with these frames, before any test body starts.
    button = std::make_shared<Button>(Rect{100, 200, 175, 40});
    button->setTitle("登录");
    // The target is the Host and its member function, fired on TouchUpInside;
    // SameTargetTwiceKeepsOne expects that adding the same pair again leaves the count at 1.
    button->addTarget(this, &Host::buttonTapped, ControlEvent::TouchUpInside);
    view()->addSubview(button);
    field = std::make_shared<TextField>(Rect{10, 74, 355, 50});
    field->setPlaceholder("请输入手机号");
    field->setKeyboardType(KeyboardType::NumberPad);
    // The field sends its editing questions to this Host, so allowBegin and the 11-character limit
    // below decide what taps and typed keys may do.
    field->setDelegate(this);
    view()->addSubview(field);
  }
  // Keeps the sender for an identity check, then shows an alert whose cancel title is listed
  // first, so "否" gets index 0 and the one other title "是" gets index 1.
  void buttonTapped(Button& sender) {
    tappedBy = &sender;
    AlertView::show("提示", "是否保存图片", this, std::string("否"), {"是"});
  }
  // Appends each reported index, so the vector keeps the order of every alert tap, for example {1,
  // 0} after tapping "是" and then "否".
  void alertViewClickedButton(AlertView&, int index) override { clicked.push_back(index); }
  // Returning false here stops a tap from making the field first responder;
  // DelegateMayRefuseToBeginEditing sets allowBegin to false to check this.
  bool textFieldShouldBeginEditing(TextField&) override { return allowBegin; }
  bool shouldChangeCharacters(TextField& f, TextRange range, const std::string& s) override {
    // At most 11 characters, as a phone number field limits itself.
    return utf16Length(f.text()) - range.length + utf16Length(s) <= 11;
  }
  // Resigns first responder, which hides the keyboard, and answers false; the test expects
  // pressReturn to report that false answer.
  bool textFieldShouldReturn(TextField& f) override {
    f.resignFirstResponder();
    return false;
  }

  std::shared_ptr<Button> button;
  std::shared_ptr<TextField> field;
  // Only compared with button.get(); nothing is called through it.
  Button* tappedBy = nullptr;
  std::vector<int> clicked;
  // Defaults to true, so tests that never touch it can begin editing by tapping.
  bool allowBegin = true;
};

class ControlTest : public ToolkitTest {
 protected:
  // The base setup runs before host is created and shown; show() loads the view and so runs
  // Host::viewDidLoad.
  void SetUp() override {
    ToolkitTest::SetUp();
    host = std::make_shared<Host>();
    show(host);
  }
  std::shared_ptr<Host> host;
};

TEST_F(ControlTest, ButtonTapShowsTwoButtonAlertAndDelegateGetsTheIndex) {
  // tapText looks the button up by its visible title; lastError() explains a failed lookup.
  ASSERT_TRUE(tapText("登录")) << lastError();
  EXPECT_EQ(host->tappedBy, host->button.get());
  auto alert = topAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "提示");
  EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"否", "是"}));
  // Index 0 because the cancel title comes before the other titles in the list.
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  // While the alert covers the screen, a tap on the button underneath reports failure.
  EXPECT_FALSE(tap(host->button)) << "an alert blocks the screen";
  ASSERT_TRUE(tapAlertButton("是"));
  EXPECT_EQ(host->clicked, (std::vector<int>{1}));
  // Tapping a button closes the alert, so no alert is left.
  EXPECT_TRUE(alerts().empty());

  // A second tap shows a new alert; clicked keeps the earlier 1 and gains the new index.
  ASSERT_TRUE(tapText("登录"));
  ASSERT_TRUE(tapAlertButton("否"));
  EXPECT_EQ(host->clicked, (std::vector<int>{1, 0}));
}

TEST_F(ControlTest, AlertsStackAndEachClosesOnItsOwn) {
  // A null delegate is allowed; these alerts just close when tapped.
  AlertView::show("first", "", nullptr, std::string("确定"));
  AlertView::show("second", "", nullptr, std::string("确定"));
  ASSERT_EQ(alerts().size(), 2u);
  // The most recently shown alert is on top.
  EXPECT_EQ(topAlert()->title(), "second");
  ASSERT_TRUE(tapAlertButton("确定"));
  // Closing the top alert uncovers the earlier one, which stays open.
  EXPECT_EQ(topAlert()->title(), "first");
  // The remaining alert has only "确定", so a tap on any other title reports failure.
  EXPECT_FALSE(tapAlertButton("取消"));
}

TEST_F(ControlTest, SecureInputAlertHasAFieldToTypeInto) {
  auto alert = std::make_shared<AlertView>("支付密码", "", nullptr, std::string("取消"),
                                           std::vector<std::string>{"确定"});
  // The style is set before show(); the secure style gives the alert exactly one text field, at
  // index 0.
  alert->setAlertViewStyle(AlertViewStyle::SecureTextInput);
  alert->show();
  auto field = alert->textFieldAtIndex(0);
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->isSecureTextEntry());
  EXPECT_EQ(alert->textFieldAtIndex(1), nullptr);
  // The field becomes first responder before text is inserted into it.
  field->becomeFirstResponder();
  field->insertText("123456");
  EXPECT_EQ(field->text(), "123456");
  // text() keeps the real characters while displayText() shows one bullet per character: six
  // digits in, six bullets out.
  EXPECT_EQ(field->displayText(), "••••••");
}

TEST_F(ControlTest, SameTargetTwiceKeepsOneAndEventsFollowTheFinger) {
  auto b = host->button;
  // Adds the Host target and action already added in viewDidLoad; the count below stays at 1.
  b->addTarget(host.get(), &Host::buttonTapped, ControlEvent::TouchUpInside);
  EXPECT_EQ(b->actionCount(ControlEvent::TouchUpInside), 1u);

  std::vector<std::string> events;
  auto record = [&](const char* name) {
    // name points at a string literal, which has static storage duration, so each stored lambda
    // can keep the pointer.
    return [&events, name](Control&) { events.push_back(name); };
  };
  // Null is passed as the target; the recorded sequence below contains only the names of the
  // actions added after it.
  b->removeTarget(nullptr);
  b->addAction(ControlEvent::TouchDown, record("down"));
  b->addAction(ControlEvent::TouchDragExit, record("exit"));
  b->addAction(ControlEvent::TouchDragEnter, record("enter"));
  b->addAction(ControlEvent::TouchUpInside, record("upInside"));
  b->addAction(ControlEvent::TouchUpOutside, record("upOutside"));

  // Touching down inside fires "down" and highlights the button.
  ASSERT_TRUE(touchDown(b));
  EXPECT_TRUE(b->isHighlighted());
  // Dragging outside fires "exit" and removes the highlight; coming back fires "enter".
  ASSERT_TRUE(touchMove(b, false));
  EXPECT_FALSE(b->isHighlighted());
  ASSERT_TRUE(touchMove(b, true));
  ASSERT_TRUE(touchMove(b, false));
  // The finger lifts outside, so "upOutside" fires and "upInside" does not.
  ASSERT_TRUE(touchUp(b, false));
  EXPECT_EQ(events, (std::vector<std::string>{"down", "exit", "enter", "exit", "upOutside"}));

  events.clear();
  // A disabled control takes no tap and fires none of its actions.
  b->setEnabled(false);
  EXPECT_FALSE(tap(b));
  EXPECT_TRUE(events.empty());
}

TEST_F(ControlTest, ButtonLooksFallBackToNormal) {
  Button b(Rect{0, 0, 80, 40});
  b.setTitle("关注");
  // Only the title has a Selected value; colour and background image are set for Normal only.
  b.setTitle("已关注", ControlState::Selected);
  b.setTitleColor(Color::white(0.4));
  b.setBackgroundImage(Image::named("w_u14.png"));
  EXPECT_EQ(b.currentTitle(), "关注");
  b.setSelected(true);
  EXPECT_EQ(b.currentTitle(), "已关注");
  // With no colour for Selected, the Normal colour is used.
  EXPECT_EQ(b.currentTitleColor(), Color::white(0.4)) << "no selected colour: the normal one";
  EXPECT_EQ(b.currentBackgroundImage()->name(), "w_u14.png");
  // The title label follows the current state's title.
  EXPECT_EQ(b.titleLabel()->text(), "已关注");
  b.setHighlighted(true);
  // Turning on highlight while selected does not switch back to the Normal title.
  EXPECT_EQ(b.currentTitle(), "已关注") << "highlighted while selected keeps the selected look";
}

TEST_F(ControlTest, TappingAFieldBeginsEditingAndPostsTheKeyboard) {
  std::vector<std::string> seen;
  Rect endFrame;
  double duration = 0;
  // The shared_ptr serves only as the observer's identity for the notification center.
  auto observer = std::make_shared<int>(0);
  auto& center = sys::NotificationCenter::standard();
  // One handler is registered for both names, so seen gets the order of shows and hides and
  // endFrame and duration hold the latest values.
  for (auto name : {kKeyboardWillShowNotification, kKeyboardWillHideNotification})
    center.addObserver(observer, name, [&](const sys::Notification& n) {
      seen.push_back(n.name);
      endFrame = Keyboard::endFrame(n);
      duration = Keyboard::duration(n);
    });

  ASSERT_TRUE(tap(host->field));
  EXPECT_TRUE(host->field->isFirstResponder());
  EXPECT_EQ(seen, (std::vector<std::string>{kKeyboardWillShowNotification}));
  // On a 375 by 667 screen with a 216-point keyboard, the end frame starts at 667 - 216 = 451.
  EXPECT_EQ(endFrame, Rect(0, 667 - 216, 375, 216));
  EXPECT_DOUBLE_EQ(duration, 0.25);

  // pressReturn gives back the delegate's false; the delegate resigned the field, so the keyboard
  // will-hide notification follows.
  EXPECT_FALSE(pressReturn(host->field)) << "the delegate answers no and resigns";
  EXPECT_FALSE(host->field->isFirstResponder());
  EXPECT_EQ(seen.back(), kKeyboardWillHideNotification);
  // When hiding, the keyboard's end frame sits just below the screen, at y = 667.
  EXPECT_EQ(endFrame, Rect(0, 667, 375, 216));
}

TEST_F(ControlTest, MovingBetweenFieldsKeepsTheKeyboardUp) {
  // A second field with no delegate, so it limits nothing.
  auto second = std::make_shared<TextField>(Rect{10, 124, 355, 50});
  second->setPlaceholder("请输入密码");
  host->view()->addSubview(second);
  int shows = 0, hides = 0;
  auto observer = std::make_shared<int>(0);
  auto& center = sys::NotificationCenter::standard();
  center.addObserver(observer, kKeyboardWillShowNotification,
                     [&](const sys::Notification&) { ++shows; });
  center.addObserver(observer, kKeyboardWillHideNotification,
                     [&](const sys::Notification&) { ++hides; });
  ASSERT_TRUE(tap(host->field));
  ASSERT_TRUE(tap(second));
  // Moving focus from one field to another posts will-show again and never will-hide.
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(hides, 0);
  EXPECT_TRUE(second->isFirstResponder());
  EXPECT_FALSE(host->field->isEditing());
  // endEditing(true) makes the editing field resign, which posts the one hide and takes the
  // keyboard down.
  host->view()->endEditing(true);
  EXPECT_EQ(hides, 1);
  EXPECT_FALSE(Keyboard::isVisible());
}

TEST_F(ControlTest, TypingGoesThroughTheDelegateKeyByKey) {
  int changed = 0;
  host->field->addAction(ControlEvent::EditingChanged, [&](Control&) { ++changed; });
  // type() sends one key at a time through the delegate; the first 11 keys pass (10-0+1 = 11) and
  // the twelfth would make 12, so it is refused and type() returns false.
  EXPECT_FALSE(type(host->field, "138001380001")) << "the twelfth key is refused";
  EXPECT_EQ(host->field->text(), "13800138000");
  // EditingChanged fires once per accepted key and not for the refused one.
  EXPECT_EQ(changed, 11);
  // Two backspaces take 11 characters down to 9.
  ASSERT_TRUE(backspace(host->field, 2));
  EXPECT_EQ(host->field->text(), "138001380");
  ASSERT_TRUE(clearText(host->field));
  EXPECT_EQ(host->field->text(), "");
}

TEST_F(ControlTest, DelegateMayRefuseToBeginEditing) {
  host->allowBegin = false;
  // The return value is not checked; only the resulting state is.
  tap(host->field);
  EXPECT_FALSE(host->field->isEditing());
  EXPECT_FALSE(Keyboard::isVisible());
  // A field that never began editing takes no typed keys.
  EXPECT_FALSE(type(host->field, "1"));
  EXPECT_EQ(host->field->text(), "");
}

TEST_F(ControlTest, SettingTextInCodeAsksNoOne) {
  int changed = 0;
  host->field->addAction(ControlEvent::EditingChanged, [&](Control&) { ++changed; });
  // setText skips the delegate, so 15 characters get past the 11-character limit, and no
  // EditingChanged fires.
  host->field->setText("123456789012345");
  EXPECT_EQ(host->field->text(), "123456789012345");
  EXPECT_EQ(changed, 0);
}

TEST_F(ControlTest, TextViewAsksForRangesAndGrowsWithItsText) {
  struct Delegate : Object, TextViewDelegate {
    std::vector<std::pair<TextRange, std::string>> asked;
    int changes = 0;
    // Records each range and replacement it is asked about, then accepts all text but a newline.
    bool shouldChangeText(TextView&, TextRange r, const std::string& t) override {
      asked.push_back({r, t});
      return t != "\n";  // the return key sends instead of breaking the line
    }
    void textViewDidChange(TextView&) override { ++changes; }
  };
  auto d = std::make_shared<Delegate>();
  auto tv = std::make_shared<TextView>(Rect{0, 0, 200, 36});
  tv->setFont(Font::system(16));
  tv->setDelegate(d);
  host->view()->addSubview(tv);
  double oneLine = tv->contentSize().height;
  // One line at a 16-point font is ceil(16 * 1.2 + 16) = ceil(35.2) = 36, the same as the view's
  // frame height.
  EXPECT_DOUBLE_EQ(oneLine, std::ceil(16 * 1.2 + 16));

  ASSERT_TRUE(type(tv, "你好"));
  ASSERT_EQ(d->asked.size(), 2u);
  // The second character is inserted at location 1 with nothing replaced, right after the first.
  EXPECT_EQ(d->asked[1].first, (TextRange{1, 0}));
  EXPECT_FALSE(pressReturn(tv));
  EXPECT_EQ(tv->text(), "你好");
  // One change per accepted character; the refused return adds none and leaves the text as it was.
  EXPECT_EQ(d->changes, 2);

  // 190 points of text width at 16 points a character: 12 a line.
  ASSERT_TRUE(type(tv, "一二三四五六七八九十一二三"));
  // Two plus thirteen characters make 15, which wraps to two lines: ceil(2 * 19.2 + 16) =
  // ceil(54.4) = 55.
  EXPECT_DOUBLE_EQ(tv->contentSize().height, std::ceil(2 * 16 * 1.2 + 16));
}

TEST_F(ControlTest, ActionSheetNumbersDestructiveFirstAndCancelLast) {
  int index = -1;
  // Titles are given as cancel, destructive, then others, but numbered destructive first, others
  // next and cancel last.
  auto sheet = std::make_shared<ActionSheet>("", nullptr, std::string("取消"), std::string("删除"),
                                             std::vector<std::string>{"拍照", "从相册选择"});
  sheet->setOnClick([&](ActionSheet&, int i) { index = i; });
  sheet->showInView(host->view());
  EXPECT_EQ(sheet->buttonTitles(),
            (std::vector<std::string>{"删除", "拍照", "从相册选择", "取消"}));
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
  ASSERT_TRUE(tapSheetButton("从相册选择"));
  // "从相册选择" is the second of the other titles, so it gets index 1 + 1 = 2.
  EXPECT_EQ(index, 2);
  // Tapping a sheet button closes the sheet.
  EXPECT_TRUE(sheets().empty());
}

TEST_F(ControlTest, MenuAndPasteboard) {
  std::string copied;
  auto& menu = MenuController::shared();
  menu.setMenuItems({{"复制", [&] { Pasteboard::general().setString("消息"); }}});
  menu.setTargetRect({0, 0, 10, 10}, host->view());
  // The menu has items and a target rect but is not visible yet, so the tap fails.
  EXPECT_FALSE(tapMenuItem("复制")) << "hidden menus take no taps";
  menu.setMenuVisible(true);
  ASSERT_TRUE(tapMenuItem("复制"));
  // Tapping an item runs its closure and hides the menu.
  EXPECT_FALSE(menu.isMenuVisible());
  EXPECT_EQ(Pasteboard::general().string(), "消息");
  Pasteboard::general().setImage(Image::named("a.png"));
  // Setting an image replaces the string on the pasteboard.
  EXPECT_FALSE(Pasteboard::general().hasStrings());
  EXPECT_TRUE(Pasteboard::general().hasImages());
}

TEST_F(ControlTest, ActivityIndicatorHidesWhenStopped) {
  ActivityIndicatorView large(ActivityIndicatorStyle::WhiteLarge);
  EXPECT_EQ(large.frame().size, (Size{37, 37}));
  // A stopped indicator starts hidden, since it hides when stopped unless told otherwise.
  EXPECT_TRUE(large.isHidden());
  large.startAnimating();
  EXPECT_FALSE(large.isHidden());
  large.stopAnimating();
  EXPECT_TRUE(large.isHidden());
  large.setHidesWhenStopped(false);
  // Turning hidesWhenStopped off while stopped shows the indicator right away.
  EXPECT_FALSE(large.isHidden());
  // The Gray style gives a 20 by 20 frame, while WhiteLarge gives 37 by 37.
  EXPECT_EQ(ActivityIndicatorView(ActivityIndicatorStyle::Gray).frame().size, (Size{20, 20}));
}

}  // namespace
}  // namespace controltest
