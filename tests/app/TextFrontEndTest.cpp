// The text front end on the virtual clock: commands act as a finger would,
// the screen is printed after each action, and mistakes change nothing.
#include "client/TextFrontEnd.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "account/FinishRegisterViewController.h"
#include "account/IMAccount.h"
#include "circle/MyFansViewController.h"
#include "funds/BankCardViewController.h"
#include "funds/WithdrawViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imwire/ImProfileChange.h"
#include "platform/services/Audio.h"
#include "platform/services/MessageComposeViewController.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/services/Sharing.h"
#include "platform/services/im/Im.h"
#include "platform/services/im/ImPeer.h"
#include "platform/services/im/InProcessImServer.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/ui/alerts/ActionSheet.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/alerts/ProgressHUD.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/controls/WebView.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/MenuController.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/views/Screen.h"
#include "projects/MyInvestmentViewController.h"
#include "projects/PaymentViewController.h"
#include "shell/base/PZBaseTableView.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/command/PZDataService.h"
#include "shell/start/GuideViewController.h"
#include "shell/start/MainViewController.h"
#include "shell/start/WelcomeController.h"
#include "support/ClientFixture.h"
#include "support/services/ImCallLog.h"
#include "support/services/SessionBoundImServer.h"
#include "support/ui/Driver.h"
#include "support/ui/Pictures.h"

namespace {

using haldren::MainViewController;
using haldren::TextFrontEnd;

// A screen with a plain table of three rows that records the selected row.
class RowsScreen : public ui::ViewController,
                   public ui::TableViewDataSource,
                   public ui::TableViewDelegate {
 public:
  void viewDidLoad() override {
    table = std::make_shared<ui::TableView>(view()->bounds());
    table->setDataSource(this);
    table->setDelegate(this);
    view()->addSubview(table);
  }
  long numberOfRowsInSection(ui::TableView&, long) override { return 3; }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override {
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->textLabel()->setText("第" + std::to_string(path.row + 1) + "行");
    return cell;
  }
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override {
    selected.push_back(path.row);
  }
  std::shared_ptr<ui::TableView> table;
  std::vector<long> selected;
};

// A picture of pixels as a decoding gives one: `width` by `height` pixels at
// `scale`, its halves of two colours.
ui::ImagePtr photo(int width, int height, double scale = 1) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);
  for (std::size_t i = 0; i < rgba.size() / 2; i += 4) rgba[i] = 0;
  return ui::Image::fromPixels(width, height, std::move(rgba), scale);
}

class TextFrontEndTest : public support::ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    frontEnd_ = std::make_unique<TextFrontEnd>(out_);
    frontEnd_->setSettleTime(0);
    frontEnd_->setOnQuit([this] { ++quits_; });
  }
  void TearDown() override {
    // Pending work refers to the front end.
    sys::RunLoop::main().reset();
    frontEnd_.reset();
    ClientFixture::TearDown();
  }

  // The app launched as for a returning member, with a fresh `Screen`
  // pushed on its navigation and shown.
  template <class Screen>
  std::shared_ptr<Screen> showFresh() {
    launchReturning();
    auto screen = std::make_shared<Screen>();
    sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(screen, false); });
    drain();
    return screen;
  }

  // Runs one line and returns what it printed.
  std::string run(const std::string& line) {
    out_.str("");
    frontEnd_->enqueue(line);
    drain();
    return out_.str();
  }
  // Whether the printout holds `text`.
  static bool has(const std::string& printed, const std::string& text) {
    return printed.find(text) != std::string::npos;
  }
  static int screensIn(const std::string& text) {
    int count = 0;
    for (auto at = text.find("=== "); at != std::string::npos; at = text.find("=== ", at + 1)) {
      ++count;
    }
    return count;
  }

  std::ostringstream out_;
  std::unique_ptr<TextFrontEnd> frontEnd_;
  int quits_ = 0;
};

TEST_F(TextFrontEndTest, TabsAndTapsActAndPrintTheScreen) {
  launchReturning();
  std::string printed = run("tab 3");
  EXPECT_EQ(screensIn(printed), 1) << printed;
  EXPECT_NE(printed.find("3[更多]"), std::string::npos) << printed;
  EXPECT_EQ(rootAs<MainViewController>()->selectedIndex(), 3);

  printed = run("tap 欢迎页");
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::WelcomeController>(topScreen())) << printed;
  EXPECT_NE(printed.find("screens: 更多 > 欢迎页"), std::string::npos) << printed;
  EXPECT_NE(printed.find("page 1 of 4"), std::string::npos) << printed;

  printed = run("back");
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u) << printed;
}

// Unknown commands and taps on nothing print a message and change nothing.
TEST_F(TextFrontEndTest, MistakesChangeNothing) {
  launchReturning();
  auto shell = rootAs<MainViewController>();
  const std::pair<const char*, const char*> cases[] = {
      {"frobnicate", "unknown command \"frobnicate\""},
      {"tap 没有这个", "nothing showing \"没有这个\""},
      {"tap", "tap needs a text"},
      {"tab 9", "tab needs a number from 0 to 3"},
      {"tab x", "tab needs a number from 0 to 3"},
      {"back", "there is no screen to go back to"},
      {"alert 确定", "no alert is open"},
      {"push not json", "push needs a JSON object"},
      {"swipe across", "swipe needs left, right, up or down"},
      {"swipe left", "nothing on the screen pages sideways"},
      {"wait soon", "wait needs a number of seconds"},
      {"type 手机号 123", "no field \"手机号\" on the screen"},
      {"open NoSuchViewController", "no screen is registered as \"NoSuchViewController\""},
      {"open ProfileViewController", "\"ProfileViewController\" does not open with these"},
      {"open DrawingPswdViewController [1]", "open needs a class name"},
      {"touch 10", "touch needs a point"},
      // Above the home tab's screen, which lies below its opaque bar: the
      // bar's left end, where nothing takes taps.
      {"touch 5 -30", "nothing at 5 -30 takes taps"},
      {"tap \"没有", "a double quote is not closed"},
      {"tap 没有 这个", "too many arguments: tap TEXT"},
      {"tap 没有\\", "a backslash at the end of the line escapes nothing"},
      {"back now", "too many arguments: back"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    const std::string printed = run(line);
    EXPECT_NE(printed.find(message), std::string::npos) << printed;
    EXPECT_EQ(screensIn(printed), 0) << printed;
    EXPECT_EQ(rootAs<MainViewController>(), shell);
    EXPECT_EQ(shell->selectedIndex(), 0);
    EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u);
  }
  EXPECT_EQ(quits_, 0);
}

// The guide's button can only be reached on its last page.
TEST_F(TextFrontEndTest, OpenMakesAScreenByClassNameWithItsProperties) {
  logIn();
  launchReturning();
  ASSERT_TRUE(waitForRoot<MainViewController>());
  drain();
  const std::string printed =
      run(R"(open RealNameViewController {"isCheck":1,"realName":"王小明"})");
  EXPECT_EQ(screensIn(printed), 1) << printed;
  EXPECT_NE(printed.find("王小明"), std::string::npos) << printed;
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 2u);

  // The chat's screens are the chat's own, no stand-ins.
  const std::string list = run("open ORVOConversationListViewController");
  EXPECT_NE(list.find("> 会话"), std::string::npos) << list;
  EXPECT_EQ(list.find("(not built yet)"), std::string::npos) << list;
}

TEST_F(TextFrontEndTest, TouchTapsWhatShowsNoText) {
  launchReturning();
  ASSERT_TRUE(waitForRoot<MainViewController>());
  run("open FinishRegisterViewController");
  advance(1);  // the push slides in
  auto step2 = std::dynamic_pointer_cast<haldren::FinishRegisterViewController>(topScreen());
  ASSERT_TRUE(step2);
  // The agreement box: a 14-point square at (30, 274).
  const std::string printed = run("touch 37 281");
  EXPECT_EQ(screensIn(printed), 1) << printed;
  EXPECT_TRUE(step2->checkBox()->isSelected()) << printed;
}

TEST_F(TextFrontEndTest, GuideNeedsSwipingToItsButton) {
  launch();
  ASSERT_TRUE(rootAs<haldren::GuideViewController>());
  std::string printed = run("tap 立即体验");
  EXPECT_NE(printed.find("cannot be tapped there"), std::string::npos) << printed;
  for (int page = 2; page <= 4; ++page) {
    printed = run("swipe left");
    EXPECT_NE(printed.find("page " + std::to_string(page) + " of 4"), std::string::npos) << printed;
  }
  printed = run("swipe left");
  EXPECT_NE(printed.find("no further page"), std::string::npos) << printed;
  printed = run("tap 立即体验");
  ASSERT_TRUE(rootAs<MainViewController>()) << printed;
  EXPECT_NE(printed.find("3 更多"), std::string::npos) << printed;
}

TEST_F(TextFrontEndTest, PushMessagesAndAlerts) {
  launchReturning();
  std::string printed = run(R"(push {"aps": {"alert": "新粉丝"}, "type": 2})");
  EXPECT_NE(printed.find("[alert 1 of 1] \"新粉丝\" buttons: [再说吧] [去看看]"), std::string::npos)
      << printed;
  // The alert is modal: the screen behind it does not take taps.
  printed = run("tab 1");
  EXPECT_NE(printed.find("an alert is open"), std::string::npos) << printed;
  EXPECT_EQ(rootAs<MainViewController>()->selectedIndex(), 0);
  printed = run("alert 不存在");
  EXPECT_NE(printed.find("the alert has no button \"不存在\""), std::string::npos);
  printed = run("alert 去看看");
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::MyFansViewController>(topScreen())) << printed;
  EXPECT_NE(printed.find("screens: 首页 > 我的粉丝"), std::string::npos) << printed;
}

// Typing goes key by key through the field, replacing what it held.
// The settings road as a member walks it: the Mine tab's settings button
// shows only a picture, the feedback input is a text view under a
// placeholder label, and the version row opens the store outside the app.
TEST_F(TextFrontEndTest, ThePictureButtonTheTextViewAndAddressesOpenedOutside) {
  logIn();
  launchReturning();
  ASSERT_TRUE(waitForRoot<MainViewController>());
  drain();
  std::string printed = run("tab 3");
  EXPECT_NE(printed.find("[设置.png]"), std::string::npos) << printed;
  printed = run("tap 设置.png");
  advance(1);  // the push slides in
  EXPECT_EQ(topScreen()->className(), "SettingViewController") << printed;

  printed = run("tap 当前版本");
  EXPECT_NE(printed.find("[opened outside the app] " + settings().appStoreURL), std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("changed nothing"), std::string::npos) << printed;

  run("tap 意见反馈");
  advance(1);
  printed = run("show");
  EXPECT_NE(printed.find("fields: [ 我想说...]"), std::string::npos) << printed;
  printed = run("type \" 我想说...\" 你好");
  auto input = ui::testing::findFirst<ui::TextView>();
  ASSERT_TRUE(input);
  EXPECT_EQ(input->text(), "你好") << printed;
  EXPECT_NE(printed.find("fields: [ 我想说...]=\"你好\""), std::string::npos) << printed;
  // Named by its text once it holds one; typing replaces the text.
  run("type 你好 再见");
  EXPECT_EQ(input->text(), "再见");
}

TEST_F(TextFrontEndTest, TypeFillsAFieldByPlaceholderOrText) {
  launchReturning();
  auto form = std::make_shared<ui::ViewController>();
  auto field = std::make_shared<ui::TextField>(ui::Rect{20, 100, 300, 40});
  field->setPlaceholder("请输入手机号码");
  int edits = 0;
  field->addAction(ui::ControlEvent::EditingChanged, [&](ui::Control&) { ++edits; });
  form->view()->addSubview(field);
  sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(form, false); });
  drain();

  std::string printed = run("type 请输入手机号码 138");
  EXPECT_EQ(field->text(), "138") << printed;
  EXPECT_EQ(edits, 3);
  EXPECT_EQ(screensIn(printed), 1);
  EXPECT_NE(printed.find("fields: [请输入手机号码]=\"138\""), std::string::npos) << printed;
  printed = run("type 138 \"13800 000\"");
  EXPECT_EQ(field->text(), "13800 000") << printed;
  printed = run("type 请输入密码 手机");
  EXPECT_EQ(field->text(), "13800 000") << printed;
  EXPECT_NE(printed.find("no field"), std::string::npos) << printed;
}

// A field without a placeholder is named by the label on its left in its
// row (the nearest one), as a person reads the form.
TEST_F(TextFrontEndTest, AFieldWithoutAPlaceholderIsNamedByItsLabel) {
  launchReturning();
  auto form = std::make_shared<ui::ViewController>();
  auto addLabel = [&](const std::string& text, const ui::Rect& frame) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(text);
    form->view()->addSubview(label);
  };
  addLabel("银行卡", {10, 100, 40, 44});
  addLabel("卡号：", {60, 100, 50, 44});
  addLabel("金额：", {10, 160, 50, 44});  // the next row's
  addLabel("元", {330, 100, 30, 44});     // on its right
  auto field = std::make_shared<ui::TextField>(ui::Rect{120, 100, 200, 44});
  form->view()->addSubview(field);
  sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(form, false); });
  drain();

  std::string printed = run("show");
  EXPECT_NE(printed.find("fields: [卡号：]"), std::string::npos) << printed;
  printed = run("type 卡号： 6217000123456789019");
  EXPECT_EQ(field->text(), "6217000123456789019") << printed;
  for (const char* other : {"银行卡", "金额：", "元"}) {
    printed = run(std::string("type ") + other + " 1");
    EXPECT_NE(printed.find("no field"), std::string::npos) << other << printed;
  }
  EXPECT_EQ(field->text(), "6217000123456789019");
}

TEST_F(TextFrontEndTest, TapSelectsATableRow) {
  auto screen = showFresh<RowsScreen>();
  const std::string printed = run("tap 第2行");
  EXPECT_EQ(screen->selected, std::vector<long>{1}) << printed;
  EXPECT_EQ(screensIn(printed), 1);
}

// A screen of pages side by side prints the page it shows and none of the
// others: my investments, whose four lists each hold one holding of an
// amount of its own.
TEST_F(TextFrontEndTest, APagedScreenPrintsOnlyItsVisiblePage) {
  logIn("tok-10001", 10001, "13800000001");
  launchReturning();
  ASSERT_TRUE(waitForRoot<MainViewController>());
  const std::vector<std::string> amounts = {"11100", "22200", "33300", "44400"};
  for (const auto& amount : amounts) {
    sys::Value answer =
        sys::Value::array({{{"returnCode", 0}, {"timeStamp", 1465956000}}, {{"number", 1}}});
    answer.push_back({{"projectId", 2004},
                      {"projectType", "1"},
                      {"projectName", "Corvix 稳盈四号"},
                      {"sts", 49},
                      {"yearRate", "0.12"},
                      {"investAmount", amount},
                      {"projectBeginTime", "2016-05-16 10:00:00"},
                      {"projectEndTime", "2016-09-01 00:00:00"}});
    server().script("userParticipateProjectList", support::ScriptedAnswer::enciphered(answer));
  }
  auto screen = std::make_shared<haldren::MyInvestmentViewController>();
  sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(screen, false); });
  ASSERT_TRUE(waitFor([&] {
    return std::all_of(screen->pages().begin(), screen->pages().end(),
                       [](const auto& page) { return page->data().size() == 1; });
  }));
  drain();
  // The answers reach the pages in the order they were asked for; which
  // page holds which amount is read from the page itself.
  const char* titles[] = {"运行中", "募集中", "转让中", "历史"};
  for (std::size_t i = 0; i < screen->pages().size(); ++i) {
    SCOPED_TRACE(titles[i]);
    const std::string own = screen->pages()[i]->data().front()->valueForKey("investAmount").dump();
    run(std::string("tap ") + titles[i]);  // the page already shown changes nothing
    const std::string printed = run("show");
    EXPECT_NE(printed.find("page " + std::to_string(i + 1) + " of 4"), std::string::npos)
        << printed;
    for (const auto& amount : amounts) {
      const bool shown = printed.find(amount) != std::string::npos;
      EXPECT_EQ(shown, own.find(amount) != std::string::npos) << amount << " in\n" << printed;
    }
  }
}

// A long list that pages (rows "行1" to "行40"), reaching under the tab bar
// with an inset at its foot that lets its last row clear the bar: its next
// page loads as soon as its end comes into sight, and a pull at its top
// refreshes it.
class PagedScreen : public ui::ViewController {
 public:
  void viewDidLoad() override {
    table = std::make_shared<RowsTable>(view()->bounds());
    table->setContentInset({0, 0, 49, 0});
    table->createRefreshView(ui::LoadMoreFooter::Trigger::ReachEnd);
    table->setUpBlock([this] { ++more; });
    table->setPullBlock([this] { ++pulls; });
    view()->addSubview(table);
    table->reloadData();
  }
  class RowsTable : public haldren::PZBaseTableView {
   public:
    explicit RowsTable(const ui::Rect& frame)
        : haldren::PZBaseTableView(frame, ui::TableViewStyle::Plain) {}
    long numberOfRowsInSection(ui::TableView&, long) override { return 40; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& path) override {
      auto cell = std::make_shared<ui::TableViewCell>();
      cell->textLabel()->setText("行" + std::to_string(path.row + 1));
      return cell;
    }
  };
  std::shared_ptr<RowsTable> table;
  int more = 0;
  int pulls = 0;
};

class TextFrontEndListTest : public TextFrontEndTest {
 protected:
  void SetUp() override {
    TextFrontEndTest::SetUp();
    screen = showFresh<PagedScreen>();
  }
  // The numbers of the rows a printout shows, top to bottom.
  static std::vector<int> rowsIn(const std::string& printed) {
    std::vector<int> rows;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
      const std::string head = "- \"行";
      if (line.starts_with(head)) rows.push_back(std::atoi(line.c_str() + head.size()));
    }
    return rows;
  }
  // Whether row `number`'s cell lies whole between the navigation bar and
  // the tab bar.
  bool wholeInSight(int number) {
    auto cell = screen->table->ui::TableView::cellForRowAtIndexPath({0, number - 1});
    if (!cell) return false;
    const ui::Rect f = cell->frameInWindow();
    const double barTop = rootAs<MainViewController>()->tabBar()->frameInWindow().y();
    return f.y() >= 64 && f.maxY() <= barTop;
  }

  std::shared_ptr<PagedScreen> screen;
};

// Each swipe moves the list by about a screen: the row cut at the far edge
// heads the next screen, so every row shows on the way. Only the swipe that
// reaches the end loads the next page, and only the one that reaches the
// top refreshes.
TEST_F(TextFrontEndListTest, SwipesMoveAboutAScreenAndShowEveryRowOnTheWay) {
  struct Case {
    const char* direction;
    const int& count;  // the loads or refreshes
  };
  for (const Case& c : {Case{"up", screen->more}, Case{"down", screen->pulls}}) {
    SCOPED_TRACE(c.direction);
    const bool up = std::string(c.direction) == "up";
    std::string before = run("show");
    auto rows = rowsIn(before);
    std::set<int> seen(rows.begin(), rows.end());
    int swipes = 0;
    for (; swipes < 40 && c.count == 0; ++swipes) {
      const auto last = rows;
      const std::string printed = run(std::string("swipe ") + c.direction);
      rows = rowsIn(printed);
      ASSERT_FALSE(rows.empty()) << printed;
      seen.insert(rows.begin(), rows.end());
      if (c.count > 0) break;
      // Short of the end, the row cut at the far edge comes whole to the
      // near one.
      const int cut = up ? last.back() : last.front();
      EXPECT_EQ(up ? rows.front() : rows.back(), cut) << before << printed;
      EXPECT_TRUE(wholeInSight(cut)) << printed;
      before = printed;
    }
    EXPECT_EQ(c.count, 1) << "the swipe that reaches the end goes past it";
    EXPECT_GT(swipes, 1) << "not straight to the end";
    EXPECT_EQ(seen.size(), 40u) << "every row showed on the way";
  }
}

// find TEXT flicks the list to the row showing TEXT, above or below, and
// brings it whole into sight (clear of the tab bar); it never pulls past an
// end, so nothing loads or refreshes, and a text no row shows leaves the
// list where it was.
TEST_F(TextFrontEndListTest, FindBringsTheNamedRowWholeIntoSight) {
  auto table = screen->table;
  struct Case {
    const char* what;
    bool fromEnd;
    const char* text;
    int row;  // 0: no row shows it
  };
  const Case cases[] = {
      {"a row further down", false, "行30", 30},
      {"the row the tab bar cuts", false, "行13", 13},
      {"a row above, from the end", true, "行3", 3},
      {"the last row", false, "行40", 40},
      {"a text no row shows", true, "行41", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The end of the rows, short of the footer (in sight it would load).
    const double end = table->maximumContentOffset().y - ui::LoadMoreFooter::kHeight;
    sys::RunLoop::main().turn([&] { table->setContentOffset({0, c.fromEnd ? end : 0}); });
    drain();
    const ui::Point start = table->contentOffset();
    const std::string printed = run(std::string("find ") + c.text);
    if (c.row == 0) {
      EXPECT_TRUE(has(printed, "nothing in the list shows \"行41\"")) << printed;
      EXPECT_EQ(screensIn(printed), 0) << printed;
      EXPECT_EQ(table->contentOffset(), start);
    } else {
      EXPECT_TRUE(has(printed, std::string("- \"") + c.text + "\"\n")) << printed;
      EXPECT_TRUE(wholeInSight(c.row)) << printed;
    }
    EXPECT_EQ(screen->more, 0);
    EXPECT_EQ(screen->pulls, 0);
  }
  const std::string printed = run("find");
  EXPECT_TRUE(has(printed, "missing argument: find TEXT")) << printed;
}

// Two lists side by side as a two-page screen holds them, the second one a
// page to the right, out of sight: the swipe drags the list on screen.
TEST_F(TextFrontEndTest, SwipeDragsTheListOnScreenNotOneOutOfSight) {
  auto screen = showFresh<PagedScreen>();
  ui::Rect aside = screen->view()->bounds();
  aside.origin.x = aside.size.width;
  auto hidden = std::make_shared<PagedScreen::RowsTable>(aside);
  int hiddenMore = 0;
  int hiddenPulls = 0;
  sys::RunLoop::main().turn([&] {
    hidden->createRefreshView();
    hidden->setUpBlock([&] { ++hiddenMore; });
    hidden->setPullBlock([&] { ++hiddenPulls; });
    screen->view()->addSubview(hidden);
    hidden->reloadData();
  });
  drain();
  for (int i = 0; i < 40 && screen->more == 0; ++i) run("swipe up");
  EXPECT_EQ(screen->more, 1);
  for (int i = 0; i < 40 && screen->pulls == 0; ++i) run("swipe down");
  EXPECT_EQ(screen->pulls, 1);
  EXPECT_EQ(hiddenMore, 0);
  EXPECT_EQ(hiddenPulls, 0);
  std::string printed;

  // Two paging views the same way: the one on screen turns its page.
  auto pager = [&](double x) {
    auto view = std::make_shared<ui::ScrollView>(ui::Rect{x, 100, aside.size.width, 200});
    view->setPagingEnabled(true);
    view->setContentSize({aside.size.width * 3, 200});
    return view;
  };
  auto shownPager = pager(0);
  auto asidePager = pager(aside.size.width);
  sys::RunLoop::main().turn([&] {
    screen->view()->addSubview(shownPager);
    screen->view()->addSubview(asidePager);
  });
  drain();
  printed = run("swipe left");
  EXPECT_EQ(shownPager->contentOffset().x, aside.size.width) << printed;
  EXPECT_EQ(asidePager->contentOffset().x, 0) << printed;
}

// The SMS composer shows like a screen and is answered with sms.
TEST_F(TextFrontEndTest, SmsAnswersTheOpenComposer) {
  using services::MessageComposeResult;
  using services::MessageComposeViewController;
  launchReturning();
  std::string printed = run("sms send");
  EXPECT_NE(printed.find("no SMS composer is open"), std::string::npos) << printed;

  for (const auto& [line, result] : {std::pair{"sms send", MessageComposeResult::Sent},
                                     std::pair{"sms cancel", MessageComposeResult::Cancelled},
                                     std::pair{"sms fail", MessageComposeResult::Failed}}) {
    SCOPED_TRACE(line);
    auto composer = std::make_shared<MessageComposeViewController>();
    composer->setRecipients({"13800138000"});
    composer->setBody("来Haldren吧");
    sys::RunLoop::main().turn([&] { root()->presentViewController(composer, false); });
    drain();
    printed = run("show");
    EXPECT_NE(printed.find("收件人：13800138000"), std::string::npos) << printed;
    EXPECT_NE(printed.find("来Haldren吧"), std::string::npos) << printed;
    printed = run(line);
    EXPECT_EQ(screensIn(printed), 1) << printed;
    EXPECT_EQ(MessageComposeViewController::outbox().back().result, result);
    sys::RunLoop::main().turn([&] { composer->dismissViewController(false); });
    drain();
  }
  printed = run("sms later");
  EXPECT_NE(printed.find("sms needs send, cancel, fail, inbox or code"), std::string::npos)
      << printed;
}

// The share panel prints over the screen and is answered with share.
TEST_F(TextFrontEndTest, ShareAnswersTheOpenSharePanel) {
  using services::SharePlatform;
  // Marks the text as the platform-chosen callback may.
  struct Delegate : services::ShareDelegate {
    void didSelectPlatform(SharePlatform, services::ShareData& data) override {
      data.text += "，link";
    }
  };
  auto sharing = services::Sharing::installLocal();
  auto delegate = std::make_shared<Delegate>();
  launchReturning();
  std::string printed = run("share QQ");
  EXPECT_NE(printed.find("no share panel is open"), std::string::npos) << printed;

  auto present = [&] {
    sys::RunLoop::main().turn([&] {
      sharing->presentSharePanel(
          {"", "跟对人", "icon.png", {SharePlatform::QQ, SharePlatform::SinaWeibo}}, delegate);
    });
    drain();
  };
  present();
  printed = run("show");
  EXPECT_NE(
      printed.find("[share panel] \"跟对人\" picture \"icon.png\" platforms: [QQ] [Sina Weibo]"),
      std::string::npos)
      << printed;
  printed = run("share Douban");
  EXPECT_NE(printed.find("offers no \"Douban\""), std::string::npos) << printed;
  EXPECT_TRUE(sharing->sent().empty());

  printed = run("share sina weibo");
  EXPECT_NE(printed.find("[shared to Sina Weibo] \"跟对人，link\""), std::string::npos) << printed;
  EXPECT_EQ(printed.find("[share panel]"), std::string::npos) << printed;
  ASSERT_EQ(sharing->sent().size(), 1u);
  EXPECT_EQ(sharing->sent()[0].platform, SharePlatform::SinaWeibo);

  present();
  printed = run("share cancel");
  EXPECT_EQ(printed.find("[share panel]"), std::string::npos) << printed;
  EXPECT_EQ(sharing->openPanel(), nullptr);
  EXPECT_EQ(sharing->sent().size(), 1u);
}

// Another member's messages reach the member logged in to IM through im.
TEST_F(TextFrontEndTest, ImVerbsDeliverAnotherMembersMessages) {
  launchReturning();
  std::string printed = run("im receive 10002 你好");
  EXPECT_NE(printed.find("nobody is logged in to IM"), std::string::npos) << printed;

  auto im = services::Im::installLocal();
  ASSERT_FALSE(im->service().registerAccount("HDQ10001", "pw"));
  im->login("HDQ10001", "pw", nullptr);
  drain();
  // The one argument rule: the quotes group, and are not part of the text.
  run("im receive 10002 \"你好 朋友\"");
  printed = run("im receive 10002 你好 朋友");
  EXPECT_NE(printed.find("too many arguments"), std::string::npos) << printed;
  run("im voice HDQ10003 4");
  printed = run("im voice 10003 61");
  EXPECT_NE(printed.find("1 to 60 seconds"), std::string::npos) << printed;
  printed = run("im image 10002 /no/such/picture.png");
  EXPECT_NE(printed.find("cannot read"), std::string::npos) << printed;

  std::vector<services::ChatMessagePtr> texts, voices;
  im->fetchMessages("HDQ10002_1", 0, 10,
                    [&](const std::vector<services::ChatMessagePtr>& m,
                        const std::optional<services::ImError>&) { texts = m; });
  im->fetchMessages("HDQ10003_1", 0, 10,
                    [&](const std::vector<services::ChatMessagePtr>& m,
                        const std::optional<services::ImError>&) { voices = m; });
  drain();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "你好 朋友");
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0]->voiceDuration, 4);
}

// im send writes as the member logged in here, once the service has said
// the partner can be written to. A partner it does not know (no IM account)
// gets nothing: the command missed, saying why, and a replay ends with a
// failure.
TEST_F(TextFrontEndTest, ImSendToAPartnerWithoutAnImAccountIsAMiss) {
  launchReturning();
  auto im = services::Im::installLocal();
  for (const char* user : {"HDQ10001", "HDQ10002"}) {
    ASSERT_FALSE(im->service().registerAccount(user, "pw"));
  }
  im->login("HDQ10001", "pw", nullptr);
  drain();

  std::string printed = run("im send 10002 你好");
  EXPECT_TRUE(has(printed, "sending to HDQ10002")) << printed;
  EXPECT_EQ(frontEnd_->missCount(), 0u) << printed;

  printed = run("im send 10004 在吗");
  EXPECT_TRUE(has(printed, "nothing sent: HDQ10004 has no IM account")) << printed;
  EXPECT_FALSE(has(printed, "sending to")) << printed;
  ASSERT_EQ(frontEnd_->missCount(), 1u) << printed;
  EXPECT_EQ(frontEnd_->firstMiss()->command, "im");
  EXPECT_TRUE(frontEnd_->isIdle());

  std::vector<services::ChatMessagePtr> sent;
  im->fetchMessages("HDQ10002_1", 0, 10,
                    [&](const std::vector<services::ChatMessagePtr>& m,
                        const std::optional<services::ImError>&) { sent = m; });
  drain();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->text, "你好");
  EXPECT_FALSE(im->conversation("HDQ10004_1")) << "no conversation with a partner never written to";
}

// Another member makes and changes a group with the member logged in; the
// member's device hears of every change, and refusals are printed.
TEST_F(TextFrontEndTest, ImGroupVerbsChangeGroupsAsAnotherMember) {
  launchReturning();
  auto im = services::Im::installLocal();
  ASSERT_FALSE(im->service().registerAccount("HDQ10001", "pw"));
  im->login("HDQ10001", "pw", nullptr);
  drain();
  struct GroupRecorder : services::ImListener {
    std::vector<services::ChatGroup> groups;
    void onGroupChanged(const services::ChatGroup& group) override { groups.push_back(group); }
  };
  auto recorder = std::make_shared<GroupRecorder>();
  im->addDelegate(recorder.get());

  std::string printed = run("im group create 10002 \"周末 投资\"");
  const auto made = printed.find("group ");
  ASSERT_NE(made, std::string::npos) << printed;
  const std::string id = printed.substr(made + 6, printed.find(' ', made + 6) - made - 6);
  run("im group rename 10002 " + id + " 新名字");
  run("im group add 10002 " + id + " 10003");
  printed = run("im group remove 10003 " + id + " 10001");
  EXPECT_NE(printed.find("the group did not change"), std::string::npos)
      << "only the owner removes members: " << printed;
  printed = run("im group rename 10002 nosuchgroup x");
  EXPECT_NE(printed.find("the group did not change"), std::string::npos) << printed;
  printed = run("im group shuffle 10002");
  EXPECT_NE(printed.find("im group needs"), std::string::npos) << printed;
  run("im group leave 10002 " + id);

  auto group = im->service().group(id, "HDQ10001");
  EXPECT_FALSE(group.has_value()) << "the group ends when its owner leaves";
  ASSERT_GE(recorder->groups.size(), 3u);
  EXPECT_EQ(recorder->groups[0].name, "周末 投资");
  EXPECT_TRUE(recorder->groups[0].isMember);
  EXPECT_EQ(recorder->groups[1].name, "新名字");
  EXPECT_EQ(recorder->groups[2].members.size(), 3u);
  im->removeDelegate(recorder.get());
}

// A screen whose button asks the server and shows when the answer came.
class AskingScreen : public ui::ViewController {
 public:
  void viewDidLoad() override {
    button = std::make_shared<ui::Button>(ui::Rect(20, 100, 200, 40));
    button->setTitle("问服务器");
    button->addTarget(this, &AskingScreen::ask, ui::ControlEvent::TouchUpInside);
    view()->addSubview(button);
    label = std::make_shared<ui::Label>(ui::Rect(20, 160, 200, 20));
    view()->addSubview(label);
  }
  void ask() {
    haldren::PZDataService::send(
        haldren::Command::userInfo, {{"token", "tok"}, {"userId", 1}},
        [this](const std::optional<sys::Value>&) { label->setText("已回答"); },
        [](const net::Error&) {});
  }
  std::shared_ptr<ui::Button> button;
  std::shared_ptr<ui::Label> label;
};

// With an answer wait, a tap prints what the server's late answer changed;
// without one, the screen as the tap left it.
TEST_F(TextFrontEndTest, ATapWaitsForTheAnswersItAskedFor) {
  launchReturning();
  for (double wait : {0.0, 5.0}) {
    SCOPED_TRACE(wait);
    server().script(
        "userInfo",
        support::ScriptedAnswer::enciphered(sys::Value::array({{{"returnCode", 0}}})).after(0.3));
    auto screen = std::make_shared<AskingScreen>();
    sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(screen, false); });
    drain();
    frontEnd_->setAnswerWait(wait);
    out_.str("");
    frontEnd_->enqueue("tap 问服务器");
    ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return frontEnd_->isIdle(); }));
    const std::string printed = out_.str();
    if (wait > 0) {
      EXPECT_NE(printed.find("已回答"), std::string::npos) << printed;
    } else {
      EXPECT_NE(printed.find("changed nothing"), std::string::npos) << printed;
    }
    ASSERT_TRUE(waitForAnswers());
    drain();
    EXPECT_EQ(screen->label->text(), "已回答");
    sys::RunLoop::main().turn([&] { showingNavigation()->popViewController(false); });
    drain();
  }
}

// An action waits for its own answers only: one the screen asked for
// outside any action, still out, holds up neither a swipe nor a tab, while
// a tap's own late answer is still waited for.
TEST_F(TextFrontEndTest, AnActionWaitsOnlyForTheAnswersItAskedFor) {
  launchReturning();
  auto screen = std::make_shared<AskingScreen>();
  auto pager = std::make_shared<ui::ScrollView>(ui::Rect{0, 300, 375, 200});
  pager->setPagingEnabled(true);
  pager->setContentSize({375 * 3, 200});
  sys::RunLoop::main().turn([&] {
    showingNavigation()->pushViewController(screen, false);
    screen->view()->addSubview(pager);
  });
  drain();
  // Far longer than any test may run: only an answer ends the wait.
  frontEnd_->setAnswerWait(3600);
  server().setAnswer("userInfo",
                     support::ScriptedAnswer::enciphered(sys::Value::array({{{"returnCode", 0}}}))
                         .untilReleased());
  auto asked = [&] { return received("userInfo").size(); };
  const std::size_t before = asked();
  // Asked outside any action of the front end's, as a timer would.
  sys::RunLoop::main().turn([&] { screen->ask(); });
  ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return asked() == before + 1; }));

  for (const char* line : {"swipe left", "tab 1", "tab 0"}) {
    SCOPED_TRACE(line);
    out_.str("");
    frontEnd_->enqueue(line);
    ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return frontEnd_->isIdle(); }));
    EXPECT_EQ(screensIn(out_.str()), 1) << out_.str();
    EXPECT_EQ(screen->label->text(), "");
  }
  EXPECT_EQ(pager->contentOffset().x, 375);

  // The tap's own request is held too: the front end waits for it.
  out_.str("");
  frontEnd_->enqueue("tap 问服务器");
  ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return asked() == before + 2; }));
  drain();
  EXPECT_FALSE(frontEnd_->isIdle());
  EXPECT_EQ(out_.str(), "");
  server().releaseHeld();
  ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return frontEnd_->isIdle(); }));
  EXPECT_NE(out_.str().find("已回答"), std::string::npos) << out_.str();
}

TEST_F(TextFrontEndTest, WaitHoldsTheQueueOnTheClock) {
  launchReturning();
  out_.str("");
  frontEnd_->enqueue("wait 2");
  frontEnd_->enqueue("tab 1");
  frontEnd_->endOfInput();
  drain();
  EXPECT_EQ(out_.str(), "");
  advance(1.9);
  EXPECT_EQ(rootAs<MainViewController>()->selectedIndex(), 0);
  EXPECT_EQ(quits_, 0);
  advance(0.2);
  drain();
  EXPECT_EQ(rootAs<MainViewController>()->selectedIndex(), 1);
  EXPECT_EQ(screensIn(out_.str()), 2) << out_.str();
  EXPECT_EQ(quits_, 1);
}

// A terminal shows its prompt when the front end waits for a line: once
// every queued line has run and printed, never while a wait holds the queue,
// and not after the end of the input.
TEST_F(TextFrontEndTest, IdleOnlyOnceTheQueueHasRunAndPrinted) {
  launchReturning();
  out_.str("");
  std::vector<int> screensAtIdle;
  frontEnd_->setOnIdle([&] { screensAtIdle.push_back(screensIn(out_.str())); });
  frontEnd_->enqueue("wait 2");
  frontEnd_->enqueue("tab 1");
  drain();
  advance(1.9);
  EXPECT_TRUE(screensAtIdle.empty());
  advance(0.2);
  drain();
  EXPECT_EQ(screensAtIdle, std::vector<int>{2});

  run("frobnicate");
  EXPECT_EQ(screensAtIdle.size(), 2u);
  frontEnd_->endOfInput();
  drain();
  EXPECT_EQ(screensAtIdle.size(), 2u);
  EXPECT_EQ(quits_, 1);
}

TEST_F(TextFrontEndTest, QuitEndsAndSkipsTheRest) {
  launchReturning();
  frontEnd_->setEcho(true);
  const std::string printed = run("# a comment\n");
  EXPECT_EQ(printed, "");
  frontEnd_->enqueue("help");
  frontEnd_->enqueue("quit");
  frontEnd_->enqueue("tab 2");
  drain();
  EXPECT_NE(out_.str().find("> help"), std::string::npos);
  EXPECT_NE(out_.str().find("tap TEXT"), std::string::npos);
  EXPECT_EQ(quits_, 1);
  EXPECT_EQ(rootAs<MainViewController>()->selectedIndex(), 0);
}

}  // namespace

namespace {

// A screen with one button that counts its taps, one that opens a screen no
// subsystem registered, and one that is disabled.
class ButtonsScreen : public ui::ViewController {
 public:
  void viewDidLoad() override {
    auto make = [this](const std::string& title, double y) {
      auto button = std::make_shared<ui::Button>(ui::Rect{20, y, 200, 44});
      button->setTitle(title, ui::ControlState::Normal);
      view()->addSubview(button);
      return button;
    };
    counter = make("计数", 100);
    counter->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { ++taps; });
    missing = make("未登记", 160);
    missing->addAction(ui::ControlEvent::TouchUpInside, [](ui::Control&) {
      haldren::ScreenRegistry::create("NotYetBuiltViewController");
    });
    disabled = make("不可用", 220);
    disabled->setEnabled(false);
  }
  std::shared_ptr<ui::Button> counter, missing, disabled;
  int taps = 0;
};

class TextFrontEndFingerTest : public TextFrontEndTest {
 protected:
  std::shared_ptr<ButtonsScreen> openButtons() { return showFresh<ButtonsScreen>(); }
};

// The driver and the front end play one finger: the same tap reaches the
// same control, and the same obstacle stops both with the same reason.
TEST_F(TextFrontEndFingerTest, TheDriverAndTheFrontEndTapAlike) {
  auto screen = openButtons();
  ASSERT_TRUE(ui::testing::tapText("计数")) << ui::testing::lastError();
  EXPECT_EQ(screen->taps, 1);
  run("tap 计数");
  EXPECT_EQ(screen->taps, 2);

  // A view laid over the button.
  auto cover = std::make_shared<ui::View>(ui::Rect{0, 90, 375, 70});
  cover->setBackgroundColor(ui::Color::white(1));
  screen->view()->addSubview(cover);
  EXPECT_FALSE(ui::testing::tap(screen->counter));
  EXPECT_NE(ui::testing::lastError().find("is covered by View"), std::string::npos)
      << ui::testing::lastError();
  const std::string printed = run("tap 计数");
  EXPECT_NE(printed.find("cannot be tapped there: Button \"计数\" is covered by View"),
            std::string::npos)
      << printed;
  EXPECT_EQ(screen->taps, 2);
}

TEST_F(TextFrontEndFingerTest, ATapThatChangesNothingSaysWhy) {
  auto screen = openButtons();
  std::string printed = run("tap 未登记");
  EXPECT_NE(printed.find("[not built] the screen NotYetBuiltViewController is not registered"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("the tap on \"未登记\" changed nothing"), std::string::npos) << printed;
  EXPECT_EQ(screensIn(printed), 0) << printed;

  printed = run("tap 不可用");
  EXPECT_NE(printed.find("Button \"不可用\" is disabled"), std::string::npos) << printed;
}

// Alert text fields, plain and secure, from the front end and the driver,
// read back through textFieldAtIndex; a secure text is masked in the echo.
TEST_F(TextFrontEndFingerTest, AlertTextFieldsTakeTypingFromBoth) {
  launchReturning();
  frontEnd_->setEcho(true);
  for (auto style : {ui::AlertViewStyle::PlainTextInput, ui::AlertViewStyle::SecureTextInput}) {
    const bool secure = style == ui::AlertViewStyle::SecureTextInput;
    SCOPED_TRACE(secure ? "secure" : "plain");
    auto alert =
        std::make_shared<ui::AlertView>("请输入交易密码", "", ui::Weak<ui::AlertViewDelegate>(),
                                        std::string("取消"), std::vector<std::string>{"确定"});
    alert->setAlertViewStyle(style);
    sys::RunLoop::main().turn([&] { alert->show(); });
    drain();

    std::string printed = run("type 0 \"12 34\"");
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "12 34") << printed;
    EXPECT_NE(printed.find(secure ? "> type 0 •••••" : "> type 0 \"12 34\""), std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("12 34") == std::string::npos, secure) << printed;
    EXPECT_NE(printed.find("field 0" + std::string(secure ? " (secure)" : "")), std::string::npos)
        << printed;

    ASSERT_TRUE(ui::testing::typeIntoAlert(0, "56")) << ui::testing::lastError();
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "12 3456");
    EXPECT_FALSE(ui::testing::typeIntoAlert(1, "x"));
    EXPECT_NE(ui::testing::lastError().find("no text field 1"), std::string::npos);
    run("alert 取消");
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  }
}

// A replayed script echoes each type. Text meant for a secure field is
// masked as the field masks it whether the field takes it or not (covered,
// too many words, under the screen in front, behind an alert); a plain
// field's text echoes as typed.
TEST_F(TextFrontEndFingerTest, TextForASecureFieldIsMaskedInTheEchoEvenWhenItMisses) {
  auto screen = openButtons();
  frontEnd_->setEcho(true);
  auto field = [&](const std::string& placeholder, double y, bool secure) {
    auto made = std::make_shared<ui::TextField>(ui::Rect{20, y, 300, 30});
    made->setPlaceholder(placeholder);
    made->setSecureTextEntry(secure);
    screen->view()->addSubview(made);
  };
  field("请输入手机号", 300, false);
  field("请输入密码", 350, true);
  struct Case {
    const char* name;
    std::function<void()> before;
    const char* line;
    const char* echo;
    const char* never;  // what must not print
  };
  const Case cases[] = {
      {"on screen", [] {}, "type 请输入密码 abc123", "> type 请输入密码 ••••••\n", "abc123"},
      {"covered",
       [&] {
         auto cover = std::make_shared<ui::View>(ui::Rect{0, 290, 375, 100});
         cover->setBackgroundColor(ui::Color::white(1));
         screen->view()->addSubview(cover);
       },
       "type 请输入密码 abc124", "> type 请输入密码 ••••••\n", "abc124"},
      {"begun, covered", [] {}, "type 请输入 abc125", "> type 请输入 ••••••\n", "abc125"},
      {"too many words", [] {}, "type 请输入密码 abc 126", "> type 请输入密码 •••\n", "126"},
      {"on the screen under the one in front",
       [&] {
         showingNavigation()->pushViewController(std::make_shared<ui::ViewController>(), false);
       },
       "type 请输入密码 abc128", "> type 请输入密码 ••••••\n", "abc128"},
      {"behind an alert",
       [] { ui::AlertView::show("提示", "网络连接失败", {}, std::string("确定"), {}); },
       "type 请输入密码 abc127", "> type 请输入密码 ••••••\n", "abc127"},
      {"a plain field behind the alert", [] {}, "type 请输入手机号 13800000001",
       "> type 请输入手机号 13800000001\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sys::RunLoop::main().turn(c.before);
    drain();
    const std::string printed = run(c.line);
    EXPECT_TRUE(has(printed, c.echo)) << printed;
    if (c.never) {
      EXPECT_FALSE(has(printed, c.never)) << printed;
    }
  }
}

TEST_F(TextFrontEndFingerTest, TheHeaderSaysWhenTheAppIsInTheBackground) {
  launchReturning();
  std::string printed = run("background");
  EXPECT_NE(printed.find("| in the background"), std::string::npos) << printed;
  printed = run("foreground");
  EXPECT_EQ(printed.find("in the background"), std::string::npos) << printed;
}

TEST_F(TextFrontEndFingerTest, LongTextsAreShortenedUnlessFull) {
  auto screen = openButtons();
  auto label = std::make_shared<ui::Label>(ui::Rect{0, 300, 375, 40});
  label->setText(std::string(70, 'x'));
  screen->view()->addSubview(label);
  std::string printed = run("show");
  EXPECT_NE(printed.find(std::string(40, 'x') + "… (70 characters)"), std::string::npos) << printed;
  printed = run("show --full");
  EXPECT_NE(printed.find(std::string(70, 'x')), std::string::npos) << printed;
}

// A label takes no touches, so a finger at it reaches what lies beneath (its
// row's background): it shows all the same. One under a view laid over it
// does not.
TEST_F(TextFrontEndFingerTest, ALabelOverABackgroundShowsAndOneUnderACoverDoesNot) {
  auto screen = openButtons();
  auto row = std::make_shared<ui::View>(ui::Rect{0, 300, 375, 60});
  auto background = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 60});
  background->setUserInteractionEnabled(true);
  row->addSubview(background);
  auto length = std::make_shared<ui::Label>(ui::Rect{121, 17, 35, 17});
  length->setText("2''");
  row->addSubview(length);
  screen->view()->addSubview(row);
  EXPECT_NE(run("show").find("\"2''\""), std::string::npos) << run("show");

  auto cover = std::make_shared<ui::View>(ui::Rect{0, 290, 375, 80});
  cover->setBackgroundColor(ui::Color::white(1));
  screen->view()->addSubview(cover);
  EXPECT_EQ(run("show").find("\"2''\""), std::string::npos) << run("show");
}

// A text is covered where its letters are drawn, not where its frame's
// middle falls: a row's title whose frame runs under the value beside it
// shows; a text under a cover at either end of its frame does not, though
// the frame's middle is clear.
TEST_F(TextFrontEndFingerTest, ATextIsCoveredWhereItsLettersAre) {
  using Align = ui::TextAlignment;
  // Each case a label of the row's width at (15, 300, 345, 44).
  struct Case {
    const char* name;
    Align alignment;
    ui::Rect over;  // a view laid over it
    bool opaque;    // that view white, else clear and taking touches
    bool shown;
  };
  const Case cases[] = {
      {"beside a clear value that takes touches", Align::Left, {125, 300, 230, 44}, false, true},
      {"beside a cover over its frame's middle", Align::Left, {150, 290, 225, 64}, true, true},
      {"right-aligned, under a cover at the right", Align::Right, {250, 290, 125, 64}, true, false},
      {"centred, under a cover in the middle", Align::Center, {150, 290, 75, 64}, true, false},
      {"left-aligned, under a cover at the left", Align::Left, {0, 290, 120, 64}, true, false},
  };
  auto screen = openButtons();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = std::make_shared<ui::Label>(ui::Rect{15, 300, 345, 44});
    label->setText("微信公众号");
    label->setTextAlignment(c.alignment);
    screen->view()->addSubview(label);
    auto over = std::make_shared<ui::Label>(c.over);
    if (c.opaque) {
      over->setBackgroundColor(ui::Color::white(1));
    } else {
      over->setText("haldren_service");
      over->setTextAlignment(ui::TextAlignment::Right);
    }
    over->setUserInteractionEnabled(true);
    screen->view()->addSubview(over);
    const std::string printed = run("show");
    EXPECT_EQ(has(printed, "\"微信公众号\""), c.shown) << printed;
    label->removeFromSuperview();
    over->removeFromSuperview();
  }
}

// The contact page as a member reads it: each channel's title beside its
// value, though the title's frame runs the row's width, under the value.
TEST_F(TextFrontEndTest, TheContactPagesRowsShowTheirTitles) {
  launchReturning();
  run("tab 3");
  const std::string printed = run("tap 联系我们");
  ASSERT_TRUE(has(printed, "screens: 更多 > 联系我们")) << printed;
  for (const char* row :
       {"- \"微信公众号\" \"haldren_service\"\n", "- \"Haldren网址\" \"www.haldren.example\"\n",
        "- \"客服QQ\" \"800086688\"\n", "- \"客服邮箱\" \"service@haldren.example\"\n",
        "- \"官方微博\" \"Haldren\"\n"})
    EXPECT_TRUE(has(printed, row)) << row << " in\n" << printed;
}

// A web page prints its address, and once its page has come, the page's
// text a line a block; while it loads it says so.
TEST_F(TextFrontEndTest, AWebPagePrintsItsAddressAndOnceLoadedItsText) {
  std::vector<std::pair<std::string, std::function<void(net::Response)>>> asked;
  ui::WebView::setLoader(
      [&](const ui::URLRequest& request, std::function<void(net::Response)> done) {
        asked.emplace_back(request.url, std::move(done));
      });
  launchReturning();
  run("tab 3");
  std::string printed = run("tap 帮助中心");
  ASSERT_EQ(asked.size(), 1u) << printed;
  const std::string address = sys::Settings::current().webServer + "/wap/help_rzd";
  EXPECT_EQ(asked[0].first, address);
  EXPECT_TRUE(has(printed, "\"帮助中心\"\n[web page] " + address + " (loading)\n")) << printed;

  net::Response page;
  page.status = 200;
  page.body =
      "<html><head><title>帮助中心</title></head><body><h1>帮助中心</h1>"
      "<h2>如何注册？</h2><p>在“我的”页面点击注册，输入手机号码并获取验证码。</p></body></html>";
  asked[0].second(page);
  printed = run("show");
  EXPECT_TRUE(has(printed, "[web page] " + address +
                               "\n\"帮助中心\"\n\"如何注册？\"\n"
                               "\"在“我的”页面点击注册，输入手机号码并获取验证码。\"\n"))
      << printed;
}

// What lies under the navigation bar or the tab bar, or outside the window,
// is out of a member's sight: the printout leaves it out (a banner waiting
// above the screen's top edge, a label under the tab bar, a grid button's
// name under it while its icon shows above it, a button whose one face lies
// under it), a tap on it still says what covers it, and the tree keeps it. A
// banner that slides in prints.
TEST_F(TextFrontEndFingerTest, WhatLiesUnderABarOrOutsideTheWindowIsLeftOut) {
  auto screen = openButtons();
  const double H = screen->view()->bounds().height();
  auto label = [&](const ui::Rect& frame, const std::string& text) {
    auto made = std::make_shared<ui::Label>(frame);
    made->setText(text);
    screen->view()->addSubview(made);
    return made;
  };
  auto banner = label({20, -40, 335, 40}, "发送成功");
  label({20, -400, 335, 40}, "窗外");
  label({20, H - 30, 335, 30}, "标签栏下");
  label({20, H - 160, 335, 30}, "看得见");
  // Its middle above the tab bar, its name under it.
  auto tile = std::make_shared<ui::Button>(ui::Rect{0, H - 140, 125, 150});
  auto icon = std::make_shared<ui::ImageView>(ui::Rect{46, 20, 32.5, 32.5});
  icon->setImage(ui::Image::named("图标.png"));
  tile->addSubview(icon);
  auto name = std::make_shared<ui::Label>(ui::Rect{0, 110, 125, 30});
  name->setText("我的投资");
  tile->addSubview(name);
  screen->view()->addSubview(tile);
  // Its middle above the tab bar, and its one face, a name, under it: none
  // of what a member reads on it shows, so it does not print at all.
  auto nameOnly = std::make_shared<ui::Button>(ui::Rect{130, H - 140, 125, 150});
  auto hiddenName = std::make_shared<ui::Label>(ui::Rect{0, 110, 125, 30});
  hiddenName->setText("我的主页");
  nameOnly->addSubview(hiddenName);
  screen->view()->addSubview(nameOnly);

  std::string printed = run("show");
  ASSERT_TRUE(has(printed, "tabs: 0[首页]")) << "the tab bar shows: " << printed;
  EXPECT_TRUE(has(printed, "\"看得见\"\n")) << printed;
  EXPECT_TRUE(has(printed, "[图标.png]\n")) << printed;
  for (const char* unseen :
       {"发送成功", "窗外", "标签栏下", "我的投资", "我的主页", "(a button without a title)"})
    EXPECT_FALSE(has(printed, unseen)) << unseen << " in\n" << printed;

  printed = run("tap 我的投资");
  EXPECT_TRUE(has(printed, "Label \"我的投资\" is covered by PZButton \"首页\"")) << printed;
  printed = run("show --tree");
  for (const char* kept : {"\"发送成功\"", "\"窗外\"", "\"标签栏下\"", "\"我的投资\""})
    EXPECT_TRUE(has(printed, kept)) << kept << " in\n" << printed;

  banner->setFrame({20, 10, 335, 40});
  printed = run("show");
  EXPECT_TRUE(has(printed, "\"发送成功\"\n")) << printed;
}

// The Mine tab as a member first sees it: the names of the grid's lower row
// lie under the tab bar and out of its list, so they do not print (their
// icons do), and a tap on one says what covers it.
TEST_F(TextFrontEndTest, TheMineTabsLowerGridNamesUnderTheTabBarDoNotPrint) {
  logIn();
  launchReturning();
  ASSERT_TRUE(waitForRoot<MainViewController>());
  std::string printed = run("tab 3");
  ASSERT_TRUE(has(printed, "screens: 我的")) << printed;
  EXPECT_TRUE(has(printed, "[交易明细1.png \"交易明细\"]")) << printed;
  for (const char* under : {"\"我的投资\"", "\"我的主页\"", "\"帮助中心\""})
    EXPECT_FALSE(has(printed, under)) << under << " in\n" << printed;
  printed = run("tap 我的投资");
  EXPECT_TRUE(has(printed, "is covered by PZButton \"首页\"")) << printed;
}

// An alert or an action sheet takes every touch: the printout shows it after
// the header and leaves out the screen behind it, its fields included, which
// prints again once the pop-up is answered. The tree keeps everything.
TEST_F(TextFrontEndFingerTest, APopUpPrintsWithoutTheScreenBehindIt) {
  struct Case {
    const char* name;
    std::function<void()> show;
    const char* popUpLine;  // what the pop-up prints
    const char* answer;     // the line that answers it
  };
  const Case cases[] = {
      {"alert",
       [] { ui::AlertView::show("提示", "确定删除吗？", {}, std::string("取消"), {"确定"}); },
       "[alert 1 of 1] \"提示\" \"确定删除吗？\" buttons: [取消] [确定]", "alert 取消"},
      {"action sheet",
       [] {
         auto sheet = std::make_shared<ui::ActionSheet>(
             "选择照片", ui::Weak<ui::ActionSheetDelegate>(), std::string("取消"), std::nullopt,
             std::vector<std::string>{"拍照", "从相册选择"});
         sheet->showInView(nullptr);
       },
       "[sheet] \"选择照片\" buttons:", "sheet 取消"},
  };
  auto screen = openButtons();
  auto field = std::make_shared<ui::TextField>(ui::Rect{20, 300, 200, 30});
  field->setPlaceholder("请输入金额");
  screen->view()->addSubview(field);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string printed = run("show");
    ASSERT_NE(printed.find("[\"计数\"]"), std::string::npos) << printed;
    ASSERT_NE(printed.find("fields: [请输入金额]"), std::string::npos) << printed;

    sys::RunLoop::main().turn(c.show);
    drain();
    printed = run("show");
    EXPECT_EQ(screensIn(printed), 1) << printed;
    EXPECT_NE(printed.find("=== MainViewController"), std::string::npos) << printed;
    EXPECT_NE(printed.find(c.popUpLine), std::string::npos) << printed;
    for (const char* behind : {"计数", "未登记", "不可用", "fields:", "请输入金额"})
      EXPECT_EQ(printed.find(behind), std::string::npos) << behind << " in\n" << printed;
    printed = run("show --tree");
    EXPECT_NE(printed.find("\"计数\""), std::string::npos) << printed;
    EXPECT_NE(printed.find("fields: [请输入金额]"), std::string::npos) << printed;

    printed = run(c.answer);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty() && ui::ActionSheet::visibleSheets().empty())
        << printed;
    EXPECT_NE(printed.find("[\"计数\"]"), std::string::npos) << printed;
  }
}

TEST_F(TextFrontEndFingerTest, ANoticeShowsWhatItSays) {
  auto screen = openButtons();
  ui::ProgressHUD::showText(screen->view(), "网络连接失败");
  EXPECT_NE(run("show").find("[notice] 网络连接失败"), std::string::npos) << run("show");
  auto hud = ui::ProgressHUD::showSpinner(screen->view(), "正在加载");
  hud->setDetailsLabelText("请稍候");
  EXPECT_NE(run("show").find("[notice] 正在加载 请稍候"), std::string::npos) << run("show");
}

// Each command that could not act counts once, and the first is kept with
// its line and what it said: a refusal, a miss of what it names, a tap on a
// disabled button, a tap that changed nothing, a screen not registered. A
// command that went through, or only reads, counts none.
TEST_F(TextFrontEndFingerTest, CommandsThatCouldNotActAreCounted) {
  openButtons();
  struct Case {
    const char* line;
    bool misses;
  };
  const Case cases[] = {
      {"show", false},      {"# a remark", false}, {"help", false},
      {"frobnicate", true}, {"tab", true},         {"tap 没有这个", true},
      {"tap 不可用", true}, {"tap 计数", true},  // taken, but the screen did not change
      {"tap 未登记", true},  // changed nothing, and its screen is not registered
      {"alert 确定", true}, {"wait 0", false},     {"back", false},
  };
  std::size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string printed = run(c.line);
    expected += c.misses ? 1 : 0;
    EXPECT_EQ(frontEnd_->missCount(), expected) << printed;
  }
  ASSERT_TRUE(frontEnd_->firstMiss());
  EXPECT_EQ(frontEnd_->firstMiss()->lineNumber, 4u);
  EXPECT_EQ(frontEnd_->firstMiss()->command, "frobnicate");
  EXPECT_EQ(frontEnd_->firstMiss()->message,
            "unknown command \"frobnicate\"; type help for the list");
}

// A notice takes every touch until it hides itself. With a notice wait the
// next command waits for it to go, as a member does, but not for ever;
// without one it finds its button covered.
TEST_F(TextFrontEndFingerTest, TheNextCommandWaitsForANoticeToGo) {
  auto screen = openButtons();
  ui::ProgressHUD::showText(screen->view(), "已保存");
  std::string printed = run("tap 计数");
  EXPECT_TRUE(has(printed, "is covered by")) << printed;
  EXPECT_EQ(screen->taps, 0);
  advance(2);

  frontEnd_->setNoticeWait(5);
  ui::ProgressHUD::showText(screen->view(), "已保存");
  out_.str("");
  frontEnd_->enqueue("tap 计数");
  drain();
  advance(1.4);
  EXPECT_EQ(screen->taps, 0);
  EXPECT_FALSE(frontEnd_->isIdle());
  advance(0.2);  // the notice hides at 1.5 seconds
  drain();
  EXPECT_EQ(screen->taps, 1) << out_.str();
  EXPECT_TRUE(frontEnd_->isIdle());
  EXPECT_FALSE(has(out_.str(), "covered")) << out_.str();

  // A notice that stays longer than the wait holds the queue for the wait.
  ui::ProgressHUD::showText(screen->view(), "请稍后", 60);
  frontEnd_->enqueue("tap 计数");
  drain();
  advance(4.9);
  EXPECT_FALSE(frontEnd_->isIdle());
  advance(0.2);
  drain();
  EXPECT_TRUE(frontEnd_->isIdle());
  EXPECT_EQ(screen->taps, 1) << "still covered";
}

}  // namespace

namespace {

// Three rows, each with a mood and a delete button; a form with a field
// named with full-width punctuation, one named by its label, two of one
// name, and a finish button that takes no touches until allowed.
class LookupScreen : public ui::ViewController,
                     public ui::TableViewDataSource,
                     public ui::TableViewDelegate {
 public:
  void viewDidLoad() override {
    table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 375, 132});
    table->setDataSource(this);
    table->setDelegate(this);
    view()->addSubview(table);
    auto field = [this](const std::string& placeholder, double y) {
      auto made = std::make_shared<ui::TextField>(ui::Rect{100, y, 200, 30});
      made->setPlaceholder(placeholder);
      view()->addSubview(made);
      return made;
    };
    least = field("1000起投，以100为单位", 150);
    auto label = std::make_shared<ui::Label>(ui::Rect{10, 190, 80, 30});
    label->setText("卡号：");
    view()->addSubview(label);
    card = field("", 190);
    amounts = {field("金额", 230), field("金额", 270)};
    finish = std::make_shared<ui::Button>(ui::Rect{100, 320, 100, 40});
    finish->setTitle("完成");
    finish->setUserInteractionEnabled(false);
    finish->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { ++finished; });
    view()->addSubview(finish);
  }
  long numberOfRowsInSection(ui::TableView&, long) override { return 3; }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override {
    static const char* moods[] = {"开心", "难过", "平静"};
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->textLabel()->setText(moods[path.row]);
    auto remove = std::make_shared<ui::Button>(ui::Rect{300, 5, 60, 34});
    remove->setTitle("删除");
    const long row = path.row;
    remove->addAction(ui::ControlEvent::TouchUpInside,
                      [this, row](ui::Control&) { deleted.push_back(row); });
    cell->contentView()->addSubview(remove);
    return cell;
  }
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override {
    selected.push_back(path.row);
  }
  std::shared_ptr<ui::TableView> table;
  std::shared_ptr<ui::TextField> least, card;
  std::vector<std::shared_ptr<ui::TextField>> amounts;
  std::shared_ptr<ui::Button> finish;
  std::vector<long> deleted, selected;
  int finished = 0;
};

class TextFrontEndLookupTest : public TextFrontEndTest {
 protected:
  void SetUp() override {
    TextFrontEndTest::SetUp();
    screen = showFresh<LookupScreen>();
  }
  std::shared_ptr<LookupScreen> screen;
};

// A name that several views answer to taps none of them and lists them
// with their rows; a position or a row's text chooses one.
TEST_F(TextFrontEndLookupTest, TapNamesOneViewOrListsTheChoices) {
  struct Case {
    const char* line;
    const char* says;  // in what is printed
    std::vector<long> deleted, selected;
  };
  const Case cases[] = {
      {"tap 删除", "\"删除\" matches 3 views; nothing was done", {}, {}},
      {"tap 删除 in 难过", "", {1}, {}},
      {"tap 删除 #3", "", {1, 2}, {}},
      {"tap 删除 #4", "there is no #4: \"删除\" matches 3 views", {1, 2}, {}},
      {"tap 删除 in 愤怒", "no row with \"愤怒\" holds \"删除\"", {1, 2}, {}},
      {"tap 删除 in", "in needs a text of the row", {1, 2}, {}},
      {"tap 平静", "", {1, 2}, {2}},
      {"tap 没有",
       "nothing showing \"没有\" to tap; what can be tapped: [首页] [开心] [删除] [难过] [平静] "
       "[1000起投，以100为单位] [卡号：] [金额] [理财] [圈子] [更多]\n",
       {1, 2},
       {2}},
      {"tap 完成", "Button \"完成\" is disabled", {1, 2}, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string printed = run(c.line);
    EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
    EXPECT_EQ(screen->deleted, c.deleted) << printed;
    EXPECT_EQ(screen->selected, c.selected) << printed;
  }
  EXPECT_EQ(screen->finished, 0);
  const std::string listed = run("tap 删除");
  for (const char* row :
       {"#1 Button \"删除\" in row \"开心\"", "#2 Button \"删除\" in row \"难过\"",
        "#3 Button \"删除\" in row \"平静\""}) {
    EXPECT_NE(listed.find(row), std::string::npos) << listed;
  }
}

// type finds a field by its placeholder or label, whole or by a beginning
// only it has, with full-width and plain punctuation alike.
TEST_F(TextFrontEndLookupTest, TypeFindsAFieldByWhatAMemberSees) {
  struct Case {
    const char* line;
    const char* says;
    std::shared_ptr<ui::TextField> LookupScreen::*field;  // null: several
    const char* holds;
  };
  const Case cases[] = {
      {"type 1000起投,以100为单位 500", "", &LookupScreen::least, "500"},
      {"type 1000起投，以100为单位 600", "", &LookupScreen::least, "600"},
      {"type 1000起投 700", "", &LookupScreen::least, "700"},
      {"type 卡号 6217", "", &LookupScreen::card, "6217"},
      {"type 卡号: 6218", "", &LookupScreen::card, "6218"},
      {"type 金额 5", "\"金额\" matches 2 views; nothing was done", nullptr, ""},
      {"type 密码 1",
       "no field \"密码\" on the screen; the fields: [1000起投，以100为单位] [卡号：] [金额] "
       "[金额]",
       nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string printed = run(c.line);
    EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
    if (c.field) {
      EXPECT_EQ(((*screen).*(c.field))->text(), c.holds) << printed;
    }
  }
  EXPECT_EQ(screen->amounts[0]->text(), "");
  run("type 金额 #2 7");
  EXPECT_EQ(screen->amounts[1]->text(), "7");
  EXPECT_EQ(screen->amounts[0]->text(), "");
}

// The tab key offers what the screen shows for the verb's first argument.
TEST_F(TextFrontEndLookupTest, TheTabKeyOffersTheScreensNames) {
  auto taps = TextFrontEnd::completions("tap ");
  for (const char* text : {"删除", "平静", "开心"})
    EXPECT_NE(std::find(taps.begin(), taps.end(), text), taps.end()) << text;
  EXPECT_EQ(std::count(taps.begin(), taps.end(), "删除"), 1);
  auto fields = TextFrontEnd::completions("type ");
  EXPECT_NE(std::find(fields.begin(), fields.end(), "卡号："), fields.end());
  EXPECT_NE(std::find(fields.begin(), fields.end(), "1000起投，以100为单位"), fields.end());
  EXPECT_TRUE(TextFrontEnd::completions("tap 删除 ").empty());
  EXPECT_TRUE(TextFrontEnd::completions("back ").empty());
}

}  // namespace

namespace {

// A small chat-like screen: a hold-to-talk button that asks for the
// microphone, a message with a long-press menu (copy, delete), a paste
// button, a picture that takes a double tap and a pinch, and a listener of
// the proximity sensor. It records what reached it.
class TalkScreen : public ui::ViewController {
 public:
  void viewDidLoad() override {
    talk = std::make_shared<ui::Button>(ui::Rect{20, 500, 335, 40});
    talk->setTitle("按住 说话");
    using namespace ui::ControlEvent;
    talk->addAction(TouchDown, [this](ui::Control&) {
      services::AudioSession::shared().requestRecordPermission(
          [this](bool granted) { events.push_back(granted ? "granted" : "refused"); });
      events.push_back("down");
    });
    talk->addAction(TouchDragExit, [this](ui::Control&) { events.push_back("out"); });
    talk->addAction(TouchDragEnter, [this](ui::Control&) { events.push_back("in"); });
    talk->addAction(TouchUpInside, [this](ui::Control&) { events.push_back("send"); });
    talk->addAction(TouchUpOutside, [this](ui::Control&) { events.push_back("cancel"); });
    view()->addSubview(talk);

    message = std::make_shared<ui::Label>(ui::Rect{20, 100, 200, 40});
    message->setText("明天见");
    message->setUserInteractionEnabled(true);
    message->addGestureRecognizer(
        std::make_shared<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer& g) {
          if (g.state() != ui::GestureState::Began) return;
          auto& menu = ui::MenuController::shared();
          menu.setMenuItems(
              {{"复制", [this] { ui::Pasteboard::general().setString(message->text()); }},
               {"删除", [this] { events.push_back("deleted"); }}});
          menu.setTargetRect(message->bounds(), message);
          menu.setMenuVisible(true);
        }));
    view()->addSubview(message);

    paste = std::make_shared<ui::Button>(ui::Rect{20, 160, 100, 40});
    paste->setTitle("粘贴");
    paste->addAction(TouchUpInside, [this](ui::Control&) {
      auto& board = ui::Pasteboard::general();
      if (board.hasImages()) pasted = "a picture";
      if (auto text = board.string()) pasted = *text;
    });
    view()->addSubview(paste);

    picture = std::make_shared<ui::ImageView>(ui::Rect{20, 220, 80, 80});
    picture->setImage(ui::Image::named("照片.png"));
    picture->setUserInteractionEnabled(true);
    auto twice = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer&) { events.push_back("double tap"); });
    twice->setNumberOfTapsRequired(2);
    picture->addGestureRecognizer(twice);
    picture->addGestureRecognizer(
        std::make_shared<ui::PinchGestureRecognizer>([this](ui::GestureRecognizer& g) {
          if (g.state() == ui::GestureState::Ended)
            scale = static_cast<ui::PinchGestureRecognizer&>(g).scale();
        }));
    view()->addSubview(picture);

    ui::Device::current().setProximityMonitoringEnabled(true);
    sys::NotificationCenter::standard().addObserver(
        this, ui::kDeviceProximityStateDidChangeNotification, [this](const sys::Notification&) {
          events.push_back(
              ui::Device::current().proximityState() == ui::ProximityState::Near ? "near" : "far");
        });
  }
  ~TalkScreen() override { sys::NotificationCenter::standard().removeObserver(this); }

  std::shared_ptr<ui::Button> talk, paste;
  std::shared_ptr<ui::Label> message;
  std::shared_ptr<ui::ImageView> picture;
  std::vector<std::string> events;
  std::string pasted;
  double scale = 1;
};

class TextFrontEndGestureTest : public TextFrontEndTest {
 protected:
  void SetUp() override {
    TextFrontEndTest::SetUp();
    launchReturning();
    screen = std::make_shared<TalkScreen>();
    sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(screen, false); });
    drain();
  }
  // Runs the lines in order; what they printed, together. A wait holds
  // the queue on the virtual clock: the clock is moved on for it.
  std::string script(std::initializer_list<const char*> lines) {
    std::string printed;
    for (const char* line : lines) {
      out_.str("");
      frontEnd_->enqueue(line);
      drain();
      if (std::string(line).starts_with("wait ")) advance(std::atof(line + 5));
      drain();
      printed += out_.str();
    }
    return printed;
  }
  std::shared_ptr<TalkScreen> screen;
};

// Hold to talk: a finger down (the microphone asked and allowed), off the
// button and back, a wait for the recording's length, then lifted inside
// sends; lifted outside cancels.
TEST_F(TextFrontEndGestureTest, HoldToTalkIsPressDragAndRelease) {
  std::string printed =
      script({"press \"按住 说话\"", "mic allow", "drag out", "drag in", "wait 3", "release"});
  EXPECT_EQ(screen->events, (std::vector<std::string>{"down", "granted", "out", "in", "send"}))
      << printed;
  screen->events.clear();
  printed = script({"press \"按住 说话\"", "drag out", "release"});
  // The microphone was allowed before: the answer comes at once.
  EXPECT_EQ(screen->events, (std::vector<std::string>{"down", "granted", "out", "cancel"}))
      << printed;
  for (const auto& [line, says] : {std::pair{"release", "nothing is held down"},
                                   std::pair{"drag sideways", "drag needs out or in"},
                                   std::pair{"press 没有", "nothing showing \"没有\""}}) {
    EXPECT_NE(run(line).find(says), std::string::npos) << line;
  }
}

// A long press shows the menu in the printout; an item of it copies to the
// pasteboard, which a paste reads back; the pasteboard takes a text or a
// photo-library picture from the front end too.
TEST_F(TextFrontEndGestureTest, LongPressMenuAndPasteboard) {
  std::string printed = run("menu 复制");
  EXPECT_NE(printed.find("no menu is showing"), std::string::npos) << printed;
  printed = run("longpress 明天见");
  EXPECT_NE(printed.find("[menu] [复制] [删除]"), std::string::npos) << printed;
  printed = run("menu 转发");
  EXPECT_NE(printed.find("the menu has no item \"转发\""), std::string::npos) << printed;
  run("menu 复制");
  EXPECT_FALSE(ui::MenuController::shared().isMenuVisible());
  run("tap 粘贴");
  EXPECT_EQ(screen->pasted, "明天见");
  run("longpress 明天见");
  run("menu 删除");
  EXPECT_EQ(screen->events, std::vector<std::string>{"deleted"});

  run("pasteboard text \"你 好\"");
  run("tap 粘贴");
  EXPECT_EQ(screen->pasted, "你 好");
  auto library = services::PhotoLibrary::installLocal(services::PhotoLibrary::preparedFolder());
  if (!library->fetchAssets().empty()) {
    run("pasteboard clear");
    screen->pasted.clear();
    run("pasteboard picture 1");
    EXPECT_TRUE(ui::Pasteboard::general().hasImages());
    run("tap 粘贴");
    EXPECT_EQ(screen->pasted, "a picture");
  }
  printed = run("pasteboard picture 999");
  EXPECT_NE(printed.find("pasteboard picture needs a number"), std::string::npos) << printed;
}

TEST_F(TextFrontEndGestureTest, DoubleTapPinchAndTheProximitySensor) {
  run("doubletap 照片.png");
  run("pinch 照片.png 2.5");
  run("proximity near");
  run("proximity far");
  EXPECT_EQ(screen->events, (std::vector<std::string>{"double tap", "near", "far"}));
  EXPECT_DOUBLE_EQ(screen->scale, 2.5);
  EXPECT_NE(run("pinch 照片.png 0").find("pinch needs a scale"), std::string::npos);
}

// The phone's inbox as the front end reads it: a stand-in for the sandbox's
// route, answering what each case sets and recording what it was asked.
class TextFrontEndSmsTest : public TextFrontEndLookupTest {
 protected:
  void SetUp() override {
    TextFrontEndLookupTest::SetUp();
    inboxServer_.Get("/phone/sms",
                     [this](const httplib::Request& request, httplib::Response& response) {
                       std::lock_guard lock(inboxMutex_);
                       asked_.push_back(request.get_param_value("number") + " " +
                                        request.get_header_value("X-Haldren-Phone"));
                       response.status = inboxStatus_;
                       response.set_content(inboxBody_, "application/json");
                     });
    // One request a connection: a kept-alive one would hold the server's
    // stop for its idle time.
    inboxServer_.set_keep_alive_max_count(1);
    const int port = inboxServer_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    inboxThread_ = std::thread([this] { inboxServer_.listen_after_bind(); });
    ::setenv("HALDREN_SMS_INBOX_URL",
             ("http://127.0.0.1:" + std::to_string(port) + "/phone/sms").c_str(), 1);
    ::setenv("HALDREN_SMS_INBOX_SECRET", "front-end-test-secret", 1);
  }
  void TearDown() override {
    inboxServer_.stop();
    if (inboxThread_.joinable()) inboxThread_.join();
    ::unsetenv("HALDREN_SMS_INBOX_URL");
    ::unsetenv("HALDREN_SMS_INBOX_SECRET");
    TextFrontEndLookupTest::TearDown();
  }

  // The inbox answers `status` with texts carrying these codes, oldest first.
  void answerInbox(int status, const std::vector<std::string>& codes) {
    sys::Value messages = sys::Value::array();
    for (std::size_t i = 0; i < codes.size(); ++i) {
      messages.push_back({{"time", "2026-12-13 20:0" + std::to_string(i) + ":00"},
                          {"code", codes[i]},
                          {"text", "your code is " + codes[i]}});
    }
    answerInboxRaw(status, sys::Value{{"number", "13700000009"}, {"messages", messages}}.dump());
  }
  void answerInboxRaw(int status, const std::string& body) {
    std::lock_guard lock(inboxMutex_);
    inboxStatus_ = status;
    inboxBody_ = body;
  }
  std::vector<std::string> takeAsked() {
    std::lock_guard lock(inboxMutex_);
    return std::exchange(asked_, {});
  }

  // Runs the lines and returns what they printed once the queue has run
  // (the inbox answers over loopback, in real time).
  std::string runAll(const std::vector<std::string>& lines) {
    out_.str("");
    for (const auto& line : lines) frontEnd_->enqueue(line);
    EXPECT_TRUE(waitFor([&] { return frontEnd_->isIdle(); })) << out_.str();
    drain();
    return out_.str();
  }

  httplib::Server inboxServer_;
  std::thread inboxThread_;
  std::mutex inboxMutex_;
  int inboxStatus_ = 200;
  std::string inboxBody_;
  std::vector<std::string> asked_;
};

TEST_F(TextFrontEndSmsTest, TheInboxShowsTheLatestTextsOrSaysWhyNot) {
  struct Case {
    const char* line;
    int status;
    const char* body;  // null: texts with the codes 100001 to 100007
    const char* says;
    const char* notSaid;
    bool asks;
  };
  const Case cases[] = {
      {"sms inbox 13700000009", 200, nullptr,
       "[sms inbox 13700000009] 7 texts, the newest last (2 older not shown)\n"
       "2026-12-13 20:02:00 \"your code is 100003\"\n",
       "100002", true},
      {"sms inbox 13700000009", 200, R"({"messages": []})", "[sms inbox 13700000009] no texts",
       "older", true},
      {"sms inbox 13700000009", 403, "", "the phone inbox refused: HTTP 403", "[sms inbox", true},
      {"sms inbox 13700000009", 200, "<html>", "the phone inbox answered something unreadable",
       "[sms inbox", true},
      {"sms inbox", 200, nullptr, "nobody is logged in: name the number (sms inbox NUMBER)",
       "[sms inbox", false},
      {"sms inbox 1370000000", 200, nullptr,
       "\"1370000000\" is not a mobile number (11 digits beginning with 1)", "[sms inbox", false},
      {"sms inbox 13700000009 2", 200, nullptr, "too many arguments: sms inbox [NUMBER]",
       "[sms inbox", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.body) {
      answerInboxRaw(c.status, c.body);
    } else {
      answerInbox(c.status, {"100001", "100002", "100003", "100004", "100005", "100006", "100007"});
    }
    const std::string printed = runAll({c.line});
    EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
    EXPECT_EQ(printed.find(c.notSaid), std::string::npos) << printed;
    // Only the number's own inbox is asked for, with the run's secret.
    EXPECT_EQ(takeAsked(), c.asks ? std::vector<std::string>{"13700000009 front-end-test-secret"}
                                  : std::vector<std::string>{});
    // The phone's inbox changes nothing on the screen.
    EXPECT_EQ(screensIn(printed), 0) << printed;
  }

  // Logged in, the inbox is the member's number's.
  sys::UserDefaults::standard().setString("token", "test-token");
  sys::UserDefaults::standard().setString("username", "13800000001");
  answerInbox(200, {"424242"});
  EXPECT_NE(runAll({"sms inbox"}).find("[sms inbox 13800000001] 1 text, the newest last"),
            std::string::npos);
  EXPECT_EQ(takeAsked(), std::vector<std::string>{"13800000001 front-end-test-secret"});

  // Without the run's inbox there is none to read.
  ::unsetenv("HALDREN_SMS_INBOX_SECRET");
  EXPECT_NE(runAll({"sms inbox 13700000009"}).find("no phone inbox here"), std::string::npos);
  EXPECT_TRUE(takeAsked().empty());
}

TEST_F(TextFrontEndSmsTest, TheCodeOfTheNewestTextIsTypedAndTheQueueWaitsForIt) {
  answerInbox(200, {"111111", "222222"});
  // The next line runs only once the inbox has answered and the code is in.
  const std::string printed = runAll({"sms code 卡号 13700000009", "tap 平静"});
  EXPECT_EQ(screen->card->text(), "222222") << printed;
  EXPECT_EQ(screen->selected, std::vector<long>{2}) << printed;
  const auto said = printed.find("[sms code] 222222 from the text of 2026-12-13 20:01:00");
  const auto typed = printed.find("fields: [1000起投，以100为单位] [卡号：]=\"222222\"");
  const auto tapped = printed.find("> tap 平静");
  EXPECT_NE(said, std::string::npos) << printed;
  EXPECT_LT(said, typed) << printed;
  EXPECT_LT(typed, tapped) << printed;

  struct Case {
    const char* line;
    std::vector<std::string> codes;
    const char* says;
  };
  const Case cases[] = {
      {"sms code 卡号 13700000009", {}, "no code has come to 13700000009"},
      {"sms code 密码 13700000009", {"333333"}, "no field \"密码\" on the screen"},
      {"sms code", {"333333"}, "missing argument: sms code FIELD [NUMBER]"},
      {"sms code 卡号", {"333333"}, "nobody is logged in: name the number (sms code FIELD NUMBER)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    answerInbox(200, c.codes);
    const std::size_t missesBefore = frontEnd_->missCount();
    const std::string said = runAll({c.line});
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(screen->card->text(), "222222") << said;
    EXPECT_EQ(frontEnd_->missCount(), missesBefore + 1) << "a miss, also of the typing";
  }
}

}  // namespace

namespace {

// Buttons as the screens make them: a grid button whose picture and name
// are an image view and a label inside it, a count-down whose text is a
// label inside it, a box that shows its tick only once ticked, a titled
// one, a picture one, and one with nothing on it.
class FacesScreen : public ui::ViewController {
 public:
  void viewDidLoad() override {
    auto make = [this](const ui::Rect& frame) {
      auto button = std::make_shared<ui::Button>(frame);
      button->addAction(ui::ControlEvent::TouchUpInside,
                        [this, raw = button.get()](ui::Control&) { tapped.push_back(raw); });
      view()->addSubview(button);
      return button;
    };
    grid = make({0, 20, 125, 112});
    auto icon = std::make_shared<ui::ImageView>(ui::Rect{46, 25, 32, 32});
    icon->setImage(ui::Image::named("资金情况3.png"));
    grid->addSubview(icon);
    auto name = std::make_shared<ui::Label>(ui::Rect{0, 57, 125, 45});
    name->setText("资金情况");
    grid->addSubview(name);
    countDown = make({20, 150, 335, 50});
    auto left = std::make_shared<ui::Label>(ui::Rect{0, 0, 335, 50});
    left->setText("上线倒计时:59分57秒");
    countDown->addSubview(left);
    box = make({30, 220, 14, 14});
    box->setImage(ui::Image::named("按钮对勾.png"), ui::ControlState::Selected);
    box->addAction(ui::ControlEvent::TouchUpInside,
                   [this](ui::Control&) { box->setSelected(!box->isSelected()); });
    titled = make({20, 260, 100, 40});
    titled->setTitle("登录");
    picture = make({300, 260, 30, 30});
    picture->setImage(ui::Image::named("设置.png"));
    blank = make({20, 320, 100, 40});
    // The card picker's add button: a backdrop picture under an icon and a
    // title; and a backdrop alone.
    backdrop = make({0, 380, 375, 50});
    backdrop->setBackgroundImage(ui::Image::named("u6_bank.png"));
    auto cards = std::make_shared<ui::ImageView>(ui::Rect{10, 5, 40, 40});
    cards->setImage(ui::Image::named("u25_cards.png"));
    backdrop->addSubview(cards);
    auto title = std::make_shared<ui::Label>(ui::Rect{60, 0, 200, 50});
    title->setText("添加银行卡");
    backdrop->addSubview(title);
    bare = make({20, 450, 100, 40});
    bare->setBackgroundImage(ui::Image::named("按钮.png"));
  }
  std::shared_ptr<ui::Button> grid, countDown, box, titled, picture, blank, backdrop, bare;
  std::vector<ui::Button*> tapped;
};

class TextFrontEndFaceTest : public TextFrontEndTest {
 protected:
  void SetUp() override {
    TextFrontEndTest::SetUp();
    launchReturning();
    screen = std::make_shared<FacesScreen>();
    sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(screen, false); });
    drain();
  }
  std::shared_ptr<FacesScreen> screen;
};

// A button prints what a member reads on it, and is tapped by it.
TEST_F(TextFrontEndFaceTest, AButtonPrintsWhatIsOnIt) {
  const std::string printed = run("show");
  for (const char* line :
       {"[资金情况3.png \"资金情况\"]\n", "[\"上线倒计时:59分57秒\"]\n",
        "[(an empty box, ticked: 按钮对勾.png)]\n", "[\"登录\"]\n", "[设置.png]\n",
        "[(a button without a title)]\n", "[u25_cards.png \"添加银行卡\"]\n", "[按钮.png]\n"}) {
    EXPECT_NE(printed.find(line), std::string::npos) << line << " in\n" << printed;
  }
  // A missed tap lists them by the names they print with.
  const std::string listed = run("tap 没有这个");
  EXPECT_NE(listed.find(" [添加银行卡]"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("u6_bank.png"), std::string::npos) << listed;
  struct Case {
    const char* line;
    ui::Button* reached;
  };
  const Case cases[] = {
      {"tap 资金情况", screen->grid.get()},
      {"tap 资金情况3.png", screen->grid.get()},
      {"tap 上线倒计时:59分57秒", screen->countDown.get()},
      {"tap 按钮对勾.png", screen->box.get()},
      {"tap 添加银行卡", screen->backdrop.get()},
      {"tap 按钮.png", screen->bare.get()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    screen->tapped.clear();
    run(c.line);
    EXPECT_EQ(screen->tapped, std::vector<ui::Button*>{c.reached});
  }
  // Ticked, the box shows its tick.
  EXPECT_TRUE(screen->box->isSelected());
  EXPECT_NE(run("show").find("[按钮对勾.png selected]\n"), std::string::npos) << run("show");
}

// A picture of pixels (an avatar or a photo from the server) prints by the
// size it shows at, in a view or on a button that shows nothing else; one of
// a single colour is a backdrop and prints nothing.
TEST_F(TextFrontEndFingerTest, APictureOfPixelsPrintsByTheSizeItShowsAt) {
  struct Case {
    const char* name;
    std::function<ui::ViewPtr()> make;
    const char* line;  // null: nothing prints
  };
  const Case cases[] = {
      {"an avatar in a cell's view",
       [] {
         auto view = std::make_shared<ui::ImageView>(ui::Rect{20, 300, 40, 40});
         view->setImage(photo(80, 80, 2));
         return view;
       },
       "<picture 40x40>\n"},
      {"a photo fitted into a large view",
       [] {
         auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 300, 300, 300});
         view->setContentMode(ui::ContentMode::ScaleAspectFit);
         view->setImage(photo(200, 100));
         return view;
       },
       "<picture 300x150>\n"},
      {"a button showing only a loaded avatar",
       [] {
         auto button = std::make_shared<ui::Button>(ui::Rect{20, 300, 60, 60});
         button->setImage(photo(48, 48, 2), ui::ControlState::Normal);
         return button;
       },
       "[picture 24x24]\n"},
      {"a button with a loaded backdrop",
       [] {
         auto button = std::make_shared<ui::Button>(ui::Rect{20, 300, 60, 60});
         button->setBackgroundImage(photo(60, 60), ui::ControlState::Normal);
         return button;
       },
       "[picture 60x60]\n"},
      {"a colour drawn as a picture",
       [] {
         auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 300, 300, 200});
         view->setImage(ui::Image::filled({300, 200}, 240, 240, 240));
         return view;
       },
       nullptr},
  };
  auto screen = openButtons();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = c.make();
    screen->view()->addSubview(view);
    const std::string printed = run("show");
    if (c.line) {
      EXPECT_TRUE(has(printed, c.line)) << printed;
    } else {
      EXPECT_FALSE(has(printed, "picture")) << printed;
    }
    EXPECT_FALSE(has(printed, "a button without a title")) << printed;
    view->removeFromSuperview();
  }
}

// A list whose rows a finger deletes by a swipe, as the conversation list.
class DeletableRowsScreen : public ui::ViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate {
 public:
  void viewDidLoad() override {
    table = std::make_shared<ui::TableView>(view()->bounds());
    table->setDataSource(this);
    table->setDelegate(this);
    view()->addSubview(table);
  }
  long numberOfRowsInSection(ui::TableView&, long) override {
    return static_cast<long>(rows.size());
  }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override {
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->textLabel()->setText(rows[static_cast<std::size_t>(path.row)]);
    return cell;
  }
  bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
  std::string titleForDeleteConfirmationButton(ui::TableView&, const ui::IndexPath&) override {
    return "删除";
  }
  void commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle,
                          const ui::IndexPath& path) override {
    rows.erase(rows.begin() + path.row);
    table.deleteRows({path}, ui::TableViewRowAnimation::Automatic);
  }
  std::shared_ptr<ui::TableView> table;
  std::vector<std::string> rows = {"你好，在吗", "周末见", "明天见"};
};

TEST_F(TextFrontEndTest, ASwipeOnARowShowsItsDeleteButton) {
  launchReturning();
  auto screen = std::make_shared<DeletableRowsScreen>();
  sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(screen, false); });
  drain();
  // Without a place the finger finds nothing that pages, and says how to
  // name a row.
  std::string printed = run("swipe left");
  EXPECT_NE(printed.find("nothing on the screen pages sideways (a row is swiped by a text it "
                         "shows: swipe left TEXT)"),
            std::string::npos)
      << printed;
  printed = run("swipe left 没有");
  EXPECT_NE(printed.find("nothing showing \"没有\" to swipe"), std::string::npos) << printed;

  printed = run("swipe left 周末见");
  EXPECT_NE(printed.find("- \"周末见\" [\"删除\"]\n"), std::string::npos) << printed;
  EXPECT_EQ(screen->table->indexPathShowingDeleteConfirmation(), ui::IndexPath::forRow(1, 0));
  run("tap 删除");
  advance(1);
  EXPECT_EQ(screen->rows, (std::vector<std::string>{"你好，在吗", "明天见"}));
  printed = run("show");
  EXPECT_EQ(printed.find("周末见"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("删除"), std::string::npos) << printed;
}

// A long list under an input field that holds a short text, laid over it
// last, as a conversation's input bar lies over its messages.
class ListUnderInputScreen : public ui::ViewController {
 public:
  void viewDidLoad() override {
    list = std::make_shared<PagedScreen::RowsTable>(ui::Rect{0, 0, 375, 500});
    view()->addSubview(list);
    list->reloadData();
    input = std::make_shared<ui::TextView>(ui::Rect{45, 300, 285, 36});
    input->setText("你好");
    view()->addSubview(input);
  }
  std::shared_ptr<PagedScreen::RowsTable> list;
  std::shared_ptr<ui::TextView> input;
};

// A swipe goes to the scroll view that can scroll that way: the list, not
// the input in front of it.
TEST_F(TextFrontEndTest, ASwipeMovesTheListThatCanScrollThatWay) {
  launchReturning();
  auto screen = std::make_shared<ListUnderInputScreen>();
  sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(screen, false); });
  drain();
  const auto& list = screen->list;
  for (const auto& [line, up] : {std::pair{"swipe up", true}, std::pair{"swipe down", false}}) {
    SCOPED_TRACE(line);
    const std::string printed = run(line);
    advance(1);  // the list settles
    EXPECT_EQ(screensIn(printed), 1) << printed;
    // A screen's way down, then back to the top.
    if (up) {
      EXPECT_GT(list->contentOffset().y, 0) << printed;
    } else {
      EXPECT_EQ(list->contentOffset().y, list->minimumContentOffset().y) << printed;
    }
    EXPECT_EQ(screen->input->contentOffset().y, 0) << printed;
  }
  // A finger that starts on the input moves nothing: nothing under it
  // scrolls.
  const std::string printed = run("swipe up 你好");
  EXPECT_NE(printed.find("nothing under \"你好\" scrolls up"), std::string::npos) << printed;
  EXPECT_EQ(list->contentOffset().y, list->minimumContentOffset().y);
}

// Laid out in two passes: the holder places its button below its sheet,
// whose own layout shrinks it and asks the holder again.
class TwoPassScreen : public ui::ViewController {
 public:
  class Sheet : public ui::View {
   public:
    using ui::View::View;
    void layoutSubviews() override {
      ui::View::layoutSubviews();
      if (frame().height() != 100) {
        setFrame({0, 0, 375, 100});
        if (auto* holder = superviewRaw()) holder->setNeedsLayout();
      }
    }
  };
  class Holder : public ui::View {
   public:
    using ui::View::View;
    void layoutSubviews() override {
      ui::View::layoutSubviews();
      if (sheet && button) button->setFrame({20, sheet->frame().maxY() + 10, 200, 40});
    }
    std::shared_ptr<Sheet> sheet;
    std::shared_ptr<ui::Button> button;
  };
  void viewDidLoad() override {
    holder = std::make_shared<Holder>(view()->bounds());
    holder->sheet = std::make_shared<Sheet>(ui::Rect{0, 0, 375, 2000});
    holder->button = std::make_shared<ui::Button>(ui::Rect{20, 2010, 200, 40});
    holder->button->setTitle("立即投资");
    holder->addSubview(holder->sheet);
    holder->addSubview(holder->button);
    view()->addSubview(holder);
  }
  std::shared_ptr<Holder> holder;
};

// The printout reads the screen once every layout it asked for is done,
// not after the first pass.
TEST_F(TextFrontEndTest, ThePrintoutReadsTheScreenFullyLaidOut) {
  launchReturning();
  auto screen = std::make_shared<TwoPassScreen>();
  // Pushed and printed in one loop turn: no later turn lays it out.
  std::string printed;
  sys::RunLoop::main().turn([&] {
    showingNavigation()->pushViewController(screen, false);
    printed = TextFrontEnd::renderScreen();
  });
  EXPECT_NE(printed.find("[\"立即投资\"]"), std::string::npos) << printed;
  EXPECT_EQ(screen->holder->button->frame().y(), 110);
}

// The member logged in to the chat of the in-process IM service.
class TextFrontEndChatTest : public TextFrontEndTest {
 protected:
  void SetUp() override {
    TextFrontEndTest::SetUp();
    launchReturning();
  }
  std::shared_ptr<services::LocalImClient> logInToChat() {
    auto im = services::Im::installLocal();
    EXPECT_FALSE(im->service().registerAccount("HDQ10001", "pw"));
    im->login("HDQ10001", "pw", nullptr);
    drain();
    return im;
  }
};

// The rows of a conversation print alike: each bubble its side, a voice its
// speaker, its length and its red dot while unplayed, the turning speaker
// only while it plays; a failed message its mark, which a tap answers.
TEST_F(TextFrontEndChatTest, RowsPrintTheirSideTheirVoiceAndTheirMarks) {
  logInToChat();
  run("im receive 10002 你好，你在吗？我在这里");  // a bubble wider than 100 points
  run("im voice 10002 2");
  run(R"(open ORVOConversationViewController {"userId": 10002})");
  advance(1);
  std::string printed = run("show");
  EXPECT_TRUE(has(printed, "<bubble tail left> \"你好，你在吗？我在这里\"\n")) << printed;
  EXPECT_TRUE(has(printed, "<bubble tail left> <voice> <red dot> \"2''\"\n")) << printed;

  printed = run("tap voice");
  EXPECT_TRUE(has(printed, "<bubble tail left> <voice playing> \"2''\"\n")) << printed;
  advance(3);  // played to its end
  printed = run("show");
  EXPECT_TRUE(has(printed, "<bubble tail left> <voice> \"2''\"\n")) << printed;
  EXPECT_FALSE(has(printed, "voice playing")) << printed;

  run("im fail 863004");
  run("type * 出错了");
  run("key send");
  advance(2);  // the notice of the refusal goes
  printed = run("show");
  EXPECT_TRUE(has(printed, "- <fail05> <bubble tail right> \"出错了\"")) << printed;
  printed = run("tap fail05");
  EXPECT_TRUE(has(printed, "\"是否重新发送消息\" buttons: [取消] [确定]")) << printed;
  printed = run("alert 好");
  EXPECT_TRUE(has(printed, "the alert has no button \"好\"; its buttons: [取消] [确定]"))
      << printed;
  run("alert 取消");
}

// A conversation longer than the screen: the messages between its top and
// its foot are reached a screen at a time by swipes, or at once by find, and
// take a long press there.
TEST_F(TextFrontEndChatTest, EveryMessageOfALongConversationIsReached) {
  logInToChat();
  // Messages of a few lines each: a screen holds some five of them.
  auto text = [](int i) {
    return "消息" + std::to_string(i) +
           "：这是一条很长的消息，占好几行，看看每一条是不是都能看到。";
  };
  for (int i = 1; i <= 18; ++i) run("im receive 10002 \"" + text(i) + "\"");
  run(R"(open ORVOConversationViewController {"userId": 10002})");
  advance(1);
  std::string printed = run("show");
  ASSERT_TRUE(has(printed, "\"" + text(18) + "\"")) << printed;
  ASSERT_FALSE(has(printed, "\"" + text(9) + "\"")) << printed;
  std::set<int> seen;
  auto note = [&](const std::string& out) {
    for (int i = 1; i <= 18; ++i)
      if (has(out, "\"" + text(i) + "\"")) seen.insert(i);
  };
  note(printed);
  // Up to the top, where no older messages remain.
  for (int i = 0; i < 18 && !seen.contains(1); ++i) note(run("swipe down"));
  EXPECT_EQ(seen.size(), 18u) << "every message showed on the way";

  for (int i : {9, 17, 2}) {
    SCOPED_TRACE(i);
    printed = run("find \"" + text(i) + "\"");
    EXPECT_TRUE(has(printed, "\"" + text(i) + "\"")) << printed;
    printed = run("longpress \"" + text(i) + "\"");
    EXPECT_TRUE(has(printed, "[menu] [拷贝] [删除]")) << printed;
    run("menu 拷贝");
  }
}

// A partner's avatar, once the chat service has one, prints in his rows by
// its size where the placeholder printed by name.
TEST_F(TextFrontEndChatTest, APartnersLoadedAvatarPrintsInHisRows) {
  auto im = logInToChat();
  run("im receive 10002 你好");
  run(R"(open ORVOConversationViewController {"userId": 10002})");
  advance(1);
  std::string printed = run("show");
  ASSERT_TRUE(has(printed, "- <默认头像50px.png> <bubble tail left> \"你好\"")) << printed;
  run("back");

  ASSERT_FALSE(im->service().updateProfile(
      "HDQ10002", services::ImProfileChange::avatar(photo(96, 96)->jpegData(0.9))));
  run(R"(open ORVOConversationViewController {"userId": 10002})");
  advance(1);
  printed = run("show");
  EXPECT_TRUE(has(printed, "- <picture 46x46> <bubble tail left> \"你好\"")) << printed;
  EXPECT_FALSE(has(printed, "默认头像50px.png")) << printed;
}

// The failed-send road with each line straight after the one before: the
// next command waits for the notice of the refusal to go, so the mark takes
// its tap and the alert's 确定 sends the message again; nothing misses.
TEST_F(TextFrontEndChatTest, AFailedMessagesMarkTakesItsTapOnceTheNoticeHasGone) {
  auto im = logInToChat();
  ASSERT_FALSE(im->service().registerAccount("HDQ10002", "pw")) << "the partner has an account";
  run(R"(open ORVOConversationViewController {"userId": 10002})");
  advance(1);
  frontEnd_->setNoticeWait(5);
  run("im fail 863004");
  out_.str("");
  for (const char* line : {"type * 出错了", "key send", "tap fail05", "alert 确定"}) {
    frontEnd_->enqueue(line);
  }
  advance(4);  // the notice hides 1.5 seconds after the refusal
  drain();
  const std::string printed = out_.str();
  EXPECT_TRUE(frontEnd_->isIdle()) << printed;
  EXPECT_TRUE(has(printed, "[notice] 用户没有登录")) << printed;
  EXPECT_TRUE(has(printed, "\"是否重新发送消息\" buttons: [取消] [确定]")) << printed;
  EXPECT_EQ(frontEnd_->missCount(), 0u) << printed;
  advance(1);
  const std::string after = run("show");
  EXPECT_TRUE(has(after, "<bubble tail right> \"出错了\"")) << after;
  EXPECT_FALSE(has(after, "fail05")) << "sent again: " << after;
}

// A chat login kept from the last run that the service no longer knows (its
// store made afresh) while the member is still logged in to the app: the
// chat logs in again from his platform session, and a chat screen opens;
// before the app has checked that session a chat screen says so, and when
// the login made again is refused too the member sees the refusal in a
// notice and a chat screen says why, never to tap a 登录 his Mine tab lacks.
TEST_F(TextFrontEndChatTest, AChatLoginTheServiceRefusedIsMadeAgainOrSaysWhy) {
  struct Case {
    const char* name;
    bool platformSession;  // the app has checked its platform login
    bool refusedAgain;     // the service refuses the login made again
    const char* notice;    // shown once the login made again was answered
    const char* opening;   // why `open` of a chat screen does not open it
    bool kept;             // a chat login is kept from the last run
  };
  logIn("tok-10001", 10001);
  const Case cases[] = {
      {"made again", true, false, nullptr, nullptr, true},
      {"the platform login not checked yet", false, false, nullptr,
       "nobody is logged in to the chat (the built-in chat service no longer knows the chat login "
       "kept here, HDQ10001; the chat logs in again once the app has checked its platform "
       "login)",
       true},
      {"refused too", true, true, "[notice] 密码错误",
       "nobody is logged in to the chat (the built-in chat service no longer knew the chat login "
       "kept here, and logging in again with the platform login was refused too: 801004 wrong "
       "password)",
       true},
      // His chat did not log in with his platform login: no 登录 to tap.
      {"no chat login kept", true, false, nullptr,
       "nobody is logged in to the chat (the chat did not log in with the platform login; logging "
       "out and in again tries again)",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto kept = home() / c.name / "session.json";
    ASSERT_TRUE(sys::writeFileAtomically(
        kept, R"({"userName": "HDQ10001", "issuer": "built-in chat service"})"));
    // A service of a store made afresh: it knows no account.
    auto im = services::Im::installLocal();
    if (c.platformSession) im->setPlatformSession("tok-10001");
    if (c.refusedAgain) {
      services::Im::scripted()->failNext(services::ImCall::Login, services::kImErrorWrongPassword,
                                         "wrong password");
    }
    if (c.kept) im->keepSessionIn(kept);
    drain();
    const std::string shown = run("show");
    if (c.notice) {
      EXPECT_TRUE(has(shown, c.notice)) << shown;
    } else {
      EXPECT_FALSE(has(shown, "[notice]")) << shown;
    }
    const std::string printed = run(R"(open ORVOConversationViewController {"userId": 10002})");
    if (c.opening) {
      EXPECT_TRUE(has(printed, c.opening)) << printed;
    } else {
      EXPECT_FALSE(has(printed, "needs a login")) << printed;
    }
    EXPECT_FALSE(has(printed, "tap 登录")) << printed;
    EXPECT_EQ(im->isLoggedIn(), c.kept && !c.refusedAgain && c.platformSession);
    if (im->isLoggedIn()) run("back");
    advance(2);  // any notice goes
  }
}

// A slip says what went wrong: a chat screen opened before the login, and a
// group named that the member is not in.
TEST_F(TextFrontEndChatTest, SlipsSayWhatWentWrong) {
  std::string printed = run(R"(open ORVOConversationViewController {"userId": 10002})");
  EXPECT_TRUE(has(printed,
                  "\"ORVOConversationViewController\" needs a login: nobody is logged "
                  "in to the chat"))
      << printed;
  EXPECT_EQ(screensIn(printed), 0) << printed;

  auto im = logInToChat();
  printed = run("im receive 10002 你好 in 群聊");
  EXPECT_TRUE(has(printed, "no group of the member logged in is \"群聊\"; he is in none"))
      << printed;
  printed = run("im group create 10002 周末");
  const auto made = printed.find("group ");
  ASSERT_NE(made, std::string::npos) << printed;
  const std::string id = printed.substr(made + 6, printed.find(' ', made + 6) - made - 6);
  drain();
  printed = run("im receive 10002 你好 in 群聊");
  EXPECT_TRUE(
      has(printed, "no group of the member logged in is \"群聊\"; his groups: 周末 (" + id + ")"))
      << printed;
  // By its name, its title with the member count, or its id.
  for (const std::string& group : {std::string("周末"), std::string("周末(2)"), id}) {
    run("im receive 10002 " + group + " in " + group);
  }
  std::vector<services::ChatMessagePtr> texts;
  im->fetchMessages(id + "_2", 0, 10,
                    [&](const std::vector<services::ChatMessagePtr>& m,
                        const std::optional<services::ImError>&) { texts = m; });
  drain();
  // Each went into the group once (beside the group's own notices).
  for (const std::string& group : {std::string("周末"), std::string("周末(2)"), id}) {
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const auto& message) { return message->text == group; }),
              1)
        << group;
  }
}

// The IM service in process as a phone reaches a server: what the service
// hands to the phone waits until the test lets it through, as it would
// while the phone's poll has not come back yet, and the groups the phone
// knows are those it has been handed (a network connection learns them from
// its events). Another member's device (another()) is told at once.
class HeldDeliveryServer : public services::InProcessImServer, private services::ImDevice {
 public:
  using InProcessImServer::InProcessImServer;
  ~HeldDeliveryServer() override { InProcessImServer::detach(this); }

  void attach(services::ImDevice* device) override {
    phone_ = device;
    InProcessImServer::attach(this);
  }
  void detach(services::ImDevice* device) override {
    if (device == phone_) phone_ = nullptr;
  }
  std::size_t held() const { return held_.size(); }
  void releaseHeld() {
    auto held = std::move(held_);
    held_.clear();
    for (auto& hand : held) hand();
  }
  std::optional<services::ChatGroup> knownGroup(const std::string& groupId) const override {
    auto it = handed_.find(groupId);
    if (it == handed_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::string deviceUser() const override { return phone_ ? phone_->deviceUser() : ""; }
  // Taken as held: the phone gets it only when the test releases it.
  bool deliver(const services::ChatMessage& message) override {
    held_.push_back([this, message] {
      if (message.targetGroup) handed_[message.targetGroup->groupId] = *message.targetGroup;
      if (phone_) phone_->deliver(message);
    });
    return true;
  }
  void groupChanged(const services::ChatGroup& group) override {
    held_.push_back([this, group] {
      handed_[group.groupId] = group;
      if (phone_) phone_->groupChanged(group);
    });
  }

  services::ImDevice* phone_ = nullptr;
  std::vector<std::function<void()>> held_;
  std::map<std::string, services::ChatGroup> handed_;
};

class TextFrontEndHeldPhoneTest : public TextFrontEndChatTest {
 protected:
  void SetUp() override {
    TextFrontEndChatTest::SetUp();
    // A replay's front end: the verbs wait for the phone as long as it
    // takes, within their bound.
    frontEnd_->setAnswerWait(TextFrontEnd::kUntilAnswered);
    auto service = std::make_shared<services::ImService>();
    server_ = std::make_shared<HeldDeliveryServer>(service);
    im_ = std::make_shared<services::LocalImClient>(
        std::static_pointer_cast<services::ImServer>(server_));
    services::Im::install(im_);
    ASSERT_FALSE(service->registerAccount("HDQ10001", "pw"));
    im_->login("HDQ10001", "pw", nullptr);
    drain();
    server_->releaseHeld();
    drain();
    ASSERT_TRUE(im_->isLoggedIn());
  }
  void TearDown() override {
    services::Im::install(nullptr);
    im_.reset();
    server_.reset();
    TextFrontEndChatTest::TearDown();
  }

  // Runs `line` while the phone hears nothing: the command has not ended
  // once the service has handed the phone what it did (held); then the
  // phone gets it and the command ends. What it printed.
  std::string runWhileThePhoneIsLate(const std::string& line) {
    out_.str("");
    frontEnd_->enqueue(line);
    const bool handed = sys::RunLoop::main().runUntil(
        [&] { return server_->held() > 0 || frontEnd_->isIdle(); }, 30);
    drain();
    EXPECT_TRUE(handed);
    EXPECT_GT(server_->held(), 0u) << "the service handed the phone nothing: " << out_.str();
    EXPECT_FALSE(frontEnd_->isIdle())
        << line << " ended before the phone held what it did: " << out_.str();
    server_->releaseHeld();
    EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return frontEnd_->isIdle(); }, 30));
    drain();
    return out_.str();
  }

  std::shared_ptr<HeldDeliveryServer> server_;
  std::shared_ptr<services::LocalImClient> im_;
};

// Another member's pictures, sent while the phone has not heard of them
// yet: each im image ends once the phone holds its picture, so the open
// conversation shows it with the command, and a tap on the first picture
// opens the viewer over all three.
TEST_F(TextFrontEndHeldPhoneTest, ImImageEndsOnceThePhoneHoldsThePicture) {
  const std::filesystem::path pictures =
      std::filesystem::path(HALDREN_SOURCE_DIR) / "config" / "pictures";
  runWhileThePhoneIsLate("im receive 10002 你好");
  run(R"(open ORVOConversationViewController {"userId": 10002})");
  advance(1);
  // A picture's row prints with its bubble's side ("<picture 135x135,
  // bubble tail left>", or its backdrop while the picture loads).
  const auto pictureRows = [](const std::string& printed) {
    std::vector<std::string> rows;
    for (auto at = printed.find(", bubble tail left>"); at != std::string::npos;
         at = printed.find(", bubble tail left>", at + 1)) {
      const auto start = printed.rfind('<', at) + 1;
      rows.push_back(printed.substr(start, printed.find('>', at) - start));
    }
    return rows;
  };
  std::size_t sent = 0;
  for (const char* name : {"harbour.jpg", "sunset.png", "portrait.jpg"}) {
    SCOPED_TRACE(name);
    const std::string printed =
        runWhileThePhoneIsLate("im image 10002 " + (pictures / name).string());
    EXPECT_EQ(pictureRows(printed).size(), ++sent) << printed;
  }
  EXPECT_EQ(frontEnd_->missCount(), 0u) << out_.str();
  advance(1);
  const auto rows = pictureRows(run("show"));
  ASSERT_EQ(rows.size(), 3u) << out_.str();
  ASSERT_TRUE(rows.front().starts_with("picture ")) << out_.str();
  const std::string viewer = run("tap \"" + rows.front() + "\"");
  EXPECT_TRUE(has(viewer, "\"1 / 3\"")) << viewer;
}

// Each im verb that speaks for another member ends with the phone holding
// what it did where the phone is told: a text, a voice, a group made,
// renamed, joined, and a member removed.
TEST_F(TextFrontEndHeldPhoneTest, EveryImVerbEndsOnceThePhoneIsTold) {
  runWhileThePhoneIsLate("im receive 10002 你好");
  EXPECT_TRUE(im_->conversation("HDQ10002_1"));
  runWhileThePhoneIsLate("im voice 10003 3");
  EXPECT_TRUE(im_->conversation("HDQ10003_1"));
  const std::string made = runWhileThePhoneIsLate("im group create 10002 周末");
  const auto at = made.find("group ");
  ASSERT_NE(at, std::string::npos) << made;
  const std::string id = made.substr(at + 6, made.find(' ', at + 6) - at - 6);
  const auto groupHere = [&] { return im_->conversation(id + "_2")->targetGroup; };
  ASSERT_TRUE(groupHere());
  EXPECT_EQ(groupHere()->name, "周末");
  runWhileThePhoneIsLate("im group rename 10002 " + id + " 周末聚会");
  EXPECT_EQ(groupHere()->name, "周末聚会");
  runWhileThePhoneIsLate("im group add 10002 " + id + " 10003");
  EXPECT_EQ(groupHere()->members.size(), 3u);
  runWhileThePhoneIsLate("im receive 10003 大家好 in 周末聚会");
  runWhileThePhoneIsLate("im group remove 10002 " + id + " 10003");
  EXPECT_EQ(groupHere()->members.size(), 2u);
  runWhileThePhoneIsLate("im group leave 10002 " + id);
  EXPECT_EQ(frontEnd_->missCount(), 0u) << out_.str();
}

// At a terminal the front end waits five seconds for an action's answers
// (here a fifth of one): a verb whose message or group the phone does not
// hold by then ends all the same, as acted, saying that the server took it
// and the phone does not hold it yet, never that nothing was sent; the
// phone shows it once it comes.
TEST_F(TextFrontEndHeldPhoneTest, AVerbThePhoneIsLateForSaysWhatTheServerTookOnceTheWaitIsOver) {
  frontEnd_->setAnswerWait(0.2);
  const std::string late =
      "; the IM server took it, but this phone does not hold it yet (show prints it once it has "
      "come)\n";
  // Runs `line` while the phone hears nothing, until it ends.
  const auto runLate = [&](const std::string& line) {
    out_.str("");
    frontEnd_->enqueue(line);
    EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return frontEnd_->isIdle(); }, 30)) << line;
    drain();
    return out_.str();
  };
  std::string printed = runLate("im receive 10002 你好");
  EXPECT_TRUE(has(printed, "sent: HDQ10002 to the member logged in" + late)) << printed;
  EXPECT_FALSE(has(printed, "nothing sent")) << printed;
  EXPECT_FALSE(im_->conversation("HDQ10002_1"));
  server_->releaseHeld();
  drain();
  EXPECT_TRUE(im_->conversation("HDQ10002_1")) << "the phone holds it once it has come";

  printed = runLate("im group create 10002 周末");
  const auto at = printed.find("group ");
  ASSERT_NE(at, std::string::npos) << printed;
  const std::string id = printed.substr(at + 6, printed.find(' ', at + 6) - at - 6);
  EXPECT_TRUE(has(printed, "group " + id + " made" + late)) << printed;
  server_->releaseHeld();
  drain();
  ASSERT_TRUE(im_->conversation(id + "_2"));

  printed = runLate("im group rename 10002 " + id + " 周末聚会");
  EXPECT_TRUE(has(printed, "the group changed" + late)) << printed;
  EXPECT_FALSE(has(printed, "did not change")) << printed;
  server_->releaseHeld();
  drain();
  EXPECT_EQ(im_->conversation(id + "_2")->targetGroup->name, "周末聚会");
  EXPECT_EQ(frontEnd_->missCount(), 0u) << out_.str();
}

// The IM server keeps eight sessions of a name and ends the oldest past
// them (here in process): the im verbs log in as each member they speak for
// once, so no number of them for the member logged in ends his phone's
// session, and what the phone sends then goes out.
class TextFrontEndSessionsTest : public TextFrontEndChatTest {
 protected:
  void SetUp() override {
    TextFrontEndChatTest::SetUp();
    logIn("tok-10001", 10001);
    auto service = std::make_shared<services::ImService>();
    server_ = std::make_shared<support::SessionBoundImServer>(service);
    scripted_ = std::make_shared<services::ScriptedImServer>(server_);
    scripted_->setRecorder(calls_);
    im_ = std::make_shared<services::LocalImClient>(
        std::static_pointer_cast<services::ImServer>(scripted_));
    services::Im::install(im_);
    im_->setPlatformSession("tok-10001");
    for (const char* id : {"10001", "10002"}) {
      ASSERT_FALSE(
          service->registerAccount(std::string("HDQ") + id, haldren::IMAccount::password(id)));
    }
    im_->login("HDQ10001", haldren::IMAccount::password("10001"), nullptr);
    drain();
    ASSERT_TRUE(im_->isLoggedIn());
  }
  void TearDown() override {
    others_.clear();
    services::Im::install(nullptr);
    im_.reset();
    scripted_.reset();
    server_.reset();
    TextFrontEndChatTest::TearDown();
  }
  // The chat's logins: its own and those made again.
  std::size_t chatLogins() const {
    const auto kinds = calls_->callKinds();
    return static_cast<std::size_t>(
        std::count(kinds.begin(), kinds.end(), services::ImCall::Login));
  }

  std::shared_ptr<support::SessionBoundImServer> server_;
  std::shared_ptr<services::ScriptedImServer> scripted_;
  // The chat's calls, as a test's recorder hears them (the app keeps none).
  std::shared_ptr<support::ImCallLog> calls_ = std::make_shared<support::ImCallLog>();
  std::shared_ptr<services::LocalImClient> im_;
  std::vector<std::shared_ptr<services::ImPeer>> others_;
};

TEST_F(TextFrontEndSessionsTest, ImVerbsSpeakForEachMemberInOneSessionAndLeaveThePhonesAlone) {
  for (int text = 1; text <= 9; ++text) run("im receive 10001 第" + std::to_string(text) + "条");
  for (int text = 1; text <= 3; ++text) run("im receive 10002 你好" + std::to_string(text));
  EXPECT_EQ(frontEnd_->missCount(), 0u) << out_.str();
  EXPECT_FALSE(server_->sessionEnded()) << "the phone's session was ended";
  EXPECT_EQ(server_->logins("HDQ10001"), 2) << "the phone's, and the verbs' one";
  EXPECT_EQ(server_->logins("HDQ10002"), 1);

  run(R"(open ORVOConversationViewController {"userId": 10002})");
  advance(1);
  run("type * 还在吗");
  const std::string printed = run("key send");
  EXPECT_TRUE(has(printed, "<bubble tail right> \"还在吗\"")) << printed;
  EXPECT_FALSE(has(printed, "<fail05>")) << printed;
  EXPECT_EQ(chatLogins(), 1u) << "nothing to log in again";
}

// When the phone's session ends while the app runs and logging in again is
// refused too, the send fails as the screens show a failed send; the
// refusal of the login made again shows no notice of its own.
TEST_F(TextFrontEndSessionsTest, ASessionEndedWhoseLoginMadeAgainIsRefusedFailsTheSendAsBefore) {
  run(R"(open ORVOConversationViewController {"userId": 10002})");
  advance(1);
  scripted_->scriptAll(services::ImCall::Login,
                       {services::ImError{services::kImErrorWrongPassword, "wrong password"}});
  // His other devices log in past the eight sessions a name keeps.
  for (int device = 0; device < 16 && !server_->sessionEnded(); ++device) {
    others_.push_back(std::make_shared<services::ImPeer>(server_->another(), "HDQ10001",
                                                         haldren::IMAccount::password("10001")));
    others_.back()->act([](services::ImServer&) {}, [](const auto&) {});
    drain();
  }
  ASSERT_TRUE(server_->sessionEnded());
  run("type * 还在吗");
  std::string printed = run("key send");
  advance(0.5);  // the notice fades in
  printed += run("show");
  EXPECT_TRUE(has(printed, "<fail05>")) << printed;
  EXPECT_TRUE(has(printed, "[notice] 用户没有登录")) << printed;
  EXPECT_FALSE(has(printed, "密码错误")) << printed;
  EXPECT_EQ(chatLogins(), 2u) << "asked once to log in again";
}

}  // namespace

namespace {

// The front end reads a screen the way a member does: boxes and rings as
// they are drawn, a tap that the closing of an unseen keyboard took, a grid
// that settles a moment after it shows, a nameless group by the title the
// screens give it.
class TextFrontEndReadingTest : public TextFrontEndTest {
 protected:
  void SetUp() override {
    TextFrontEndTest::SetUp();
    logIn("tok-10001", 10001);
    launchReturning();
    ASSERT_TRUE(waitForRoot<MainViewController>());
    ASSERT_TRUE(waitForAnswers());
    drain();
  }
  template <class Screen>
  std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
    sys::RunLoop::main().turn([&] { showingNavigation()->pushViewController(screen, false); });
    drain();
    return screen;
  }
  // Runs one line, waiting for the answers it asked for, and returns what it
  // printed.
  std::string runAnswered(const std::string& line) {
    frontEnd_->setAnswerWait(5);
    out_.str("");
    frontEnd_->enqueue(line);
    EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return frontEnd_->isIdle(); }));
    return out_.str();
  }
};

// The payment screen's choices are rings drawn by their border: printed as
// such, the chosen one selected, and tapped by "ring" in their row.
TEST_F(TextFrontEndReadingTest, ThePaymentsChoicesPrintAsRingsAndAreTappedSo) {
  server().setAnswer(
      "accountFund",
      support::ScriptedAnswer::enciphered(sys::Value::array(
          {{{"returnCode", 0}}, {{"ownAmount", "1000.00"}, {"loanAmount", "50.00"}}})));
  server().setAnswer("isLoanAmountAvailable",
                     support::ScriptedAnswer::enciphered(sys::Value::array(
                         {{{"returnCode", 0}}, {{"isLoanAmountAvailable", "1"}}})));
  auto payment = std::make_shared<haldren::PaymentViewController>();
  payment->setBidAmount("300");
  push(payment);
  ASSERT_TRUE(waitForAnswers());
  drain();
  std::string printed = run("show");
  EXPECT_TRUE(has(printed, "- [(a ring) selected] \"余额支付\" \"1000.00元\"\n")) << printed;
  EXPECT_TRUE(has(printed, "- [(a ring)] \"待投借款\" \"50.00元\"\n")) << printed;
  EXPECT_FALSE(has(printed, "without a title")) << printed;

  printed = run("tap ring in 待投借款");
  EXPECT_TRUE(has(printed, "- [(a ring)] \"余额支付\"")) << printed;
  EXPECT_TRUE(has(printed, "- [(a ring) selected] \"待投借款\"")) << printed;
}

// A tap on a row while the keyboard is up (the printout does not show it)
// is not lost to the screen's tap anywhere that closes it: the withdraw
// form's card row opens the card picker at the first tap.
TEST_F(TextFrontEndReadingTest, ATapOnARowIsNotLostToTheClosingKeyboard) {
  auto withdraw = std::make_shared<haldren::WithdrawViewController>();
  withdraw->setOwnAmount("100.00");
  push(withdraw);
  run("type 输入提现金额 12");
  ASSERT_TRUE(ui::Keyboard::isVisible());
  const std::string printed = run("tap 请选择银行卡");
  EXPECT_FALSE(ui::Keyboard::isVisible());
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::ChooseViewController>(topScreen())) << printed;
  EXPECT_FALSE(has(printed, "changed nothing")) << printed;
}

// The album picker scrolls its grid into place a moment after it shows:
// its first printout waits for that and shows the pictures.
TEST_F(TextFrontEndReadingTest, TheAlbumPickersFirstPrintoutShowsItsGrid) {
  const auto folder = home() / "Pictures";
  std::filesystem::create_directories(folder);
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    std::ofstream(folder / name, std::ios::binary)
        << ui::Image::filled({8, 8}, 20, 90, 200)->pngData();
  }
  services::PhotoLibrary::installLocal(folder);
  ui::Device::current().setSystemVersion("9.3");
  frontEnd_->setSettleTime(1.2);
  out_.str("");
  frontEnd_->enqueue("open ORVOPhotoPickerViewController");
  advance(1.2);
  ASSERT_TRUE(frontEnd_->isIdle());
  const std::string printed = out_.str();
  EXPECT_EQ(screensIn(printed), 1) << printed;
  std::size_t marks = 0;
  for (auto at = printed.find("[未选中.png]"); at != std::string::npos;
       at = printed.find("[未选中.png]", at + 1))
    ++marks;
  EXPECT_EQ(marks, 3u) << printed;
}

// The grid's thumbnails are decoded on a thread of the photo library's own,
// and come whenever that thread is done: the printout after `open` waits
// for them as for the server's answers, so every opening of a library that
// has not decoded them yet prints them all, however the decoding and the
// grid's scroll into place fall.
TEST_F(TextFrontEndReadingTest, TheAlbumPickersPrintoutWaitsForTheGridsPictures) {
  const auto folder = home() / "Pictures";
  std::filesystem::create_directories(folder);
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    std::ofstream(folder / name, std::ios::binary) << ui::testing::cameraJpeg(1600, 1200, 60, 20);
  }
  ui::Device::current().setSystemVersion("9.3");
  frontEnd_->setSettleTime(1.2);
  frontEnd_->setAnswerWait(5);
  // Runs one line as the app does: the loop's clock moves on while the
  // front end waits for the screen to settle, and what the decoding thread
  // posts comes when it comes.
  auto runLine = [&](const std::string& line) {
    out_.str("");
    frontEnd_->enqueue(line);
    advance(1.2);
    EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return frontEnd_->isIdle(); }));
    return out_.str();
  };
  for (int opening = 1; opening <= 3; ++opening) {
    SCOPED_TRACE("opening " + std::to_string(opening));
    // A library that has kept nothing yet.
    services::PhotoLibrary::installLocal(folder);
    const std::string printed = runLine("open ORVOPhotoPickerViewController");
    EXPECT_EQ(screensIn(printed), 1) << printed;
    std::size_t pictures = 0;
    for (auto at = printed.find("<picture 80x80> [未选中.png]"); at != std::string::npos;
         at = printed.find("<picture 80x80> [未选中.png]", at + 1))
      ++pictures;
    EXPECT_EQ(pictures, 3u) << printed;
    const std::string closed = runLine("tap 取消");
    EXPECT_FALSE(has(closed, "ORVOPhotoPickerViewController")) << closed;
  }
}

// A group made with the partner picker has no name: the screens call it
// "群聊(3)", and so do the im verbs. The picker's boxes print as empty boxes
// that a tick fills.
TEST_F(TextFrontEndReadingTest, ANamelessGroupIsNamedAsTheScreensShowIt) {
  for (const char* user : {"HDQ10001", "HDQ10002", "HDQ10003"}) {
    ASSERT_FALSE(imClient().service().registerAccount(user, std::string(user) + "pw"));
  }
  imClient().login("HDQ10001", "HDQ10001pw", nullptr);
  drain();
  sys::Value follows = sys::Value::array({{{"returnCode", 0}}, {{"number", 2}}});
  for (long long id : {10002, 10003}) {
    follows.push_back({{"userId", id}, {"userName", "会员" + std::to_string(id)}});
  }
  server().setAnswer("subscribeList", support::ScriptedAnswer::enciphered(follows));
  runAnswered("open ORVOConversationListViewController");
  runAnswered("tap 加号.png");
  std::string printed = runAnswered("tap 发起会话");
  EXPECT_TRUE(has(printed, "\"会员10002\" [(an empty box, ticked: 按钮对勾.png)")) << printed;
  EXPECT_FALSE(has(printed, "without a title")) << printed;
  runAnswered("tap 会员10002");
  printed = runAnswered("tap 会员10003");
  EXPECT_TRUE(has(printed, "\"会员10003\" [按钮对勾.png selected")) << printed;
  runAnswered("tap 确定");
  std::string groupId;
  for (const auto& conversation : imClient().conversations()) {
    if (conversation.isGroup()) groupId = conversation.targetId;
  }
  ASSERT_FALSE(groupId.empty()) << run("show");
  EXPECT_TRUE(has(run("show"), "群聊(3)")) << run("show");

  printed = run("im receive 10002 大家好 in 群聊(3)");
  EXPECT_FALSE(has(printed, "no group")) << printed;
  std::vector<services::ChatMessagePtr> texts;
  imClient().fetchMessages(groupId + "_2", 0, 10,
                           [&](const std::vector<services::ChatMessagePtr>& m,
                               const std::optional<services::ImError>&) { texts = m; });
  drain();
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const auto& message) { return message->text == "大家好"; }),
            1);
}

}  // namespace
