// A screen that is a table and a text-view delegate at once, telephone
// addresses in web views, and the scroll-view insets under translucent bars.
#include <gtest/gtest.h>

#include "platform/ui/controls/WebView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/TextView.h"
#include "support/ui/Driver.h"

// A namespace of this file's own, so that its using-directives stay here when
// test files are compiled together.
namespace toolkitcorrectionstest {
namespace {

using namespace ui;
using namespace ui::testing;

// The chat and the composer: one screen answers the table, the text view and
// the scrolling of both.
class ChatLikeScreen : public ViewController,
                       public TableViewDataSource,
                       public TableViewDelegate,
                       public TextViewDelegate {
 public:
  long numberOfRowsInSection(TableView&, long) override { return 0; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override {
    return nullptr;
  }
  void scrollViewDidScroll(ScrollView& s) override { scrolled.push_back(&s); }
  void textViewDidChange(TextView&) override { ++changes; }
  std::vector<ScrollView*> scrolled;
  int changes = 0;
};

class ToolkitCorrectionsTest : public ToolkitTest {};

TEST_F(ToolkitCorrectionsTest, ATableAndTextViewDelegateIsOneScrollViewDelegate) {
  auto screen = std::make_shared<ChatLikeScreen>();
  auto table = std::make_shared<TableView>(Rect{0, 0, 375, 400}, TableViewStyle::Plain);
  auto text = std::make_shared<TextView>(Rect{0, 400, 375, 60});
  table->setDataSource(Weak<TableViewDataSource>(screen));
  table->setDelegate(Weak<TableViewDelegate>(screen));
  text->setDelegate(Weak<TextViewDelegate>(screen));
  ScrollViewDelegate* asScrollDelegate = screen.get();  // one base, not two
  EXPECT_EQ(asScrollDelegate,
            static_cast<ScrollViewDelegate*>(static_cast<TextViewDelegate*>(screen.get())));
  table->setContentSize({375, 2000});
  table->setContentOffset({0, 100});
  text->setContentSize({375, 300});
  text->setContentOffset({0, 20});
  EXPECT_EQ(screen->scrolled, (std::vector<ScrollView*>{table.get(), text.get()}));
}

struct PageDelegate : WebViewDelegate {
  std::vector<std::string> asked;
  bool shouldStartLoad(WebView&, const URLRequest& r, WebNavigationType) override {
    asked.push_back(r.url);
    return r.url != "tel:10086";
  }
};

TEST_F(ToolkitCorrectionsTest, ATelephoneAddressInAWebViewIsDialledNotLoaded) {
  std::vector<std::string> fetched;
  WebView::setLoader([&](const URLRequest& r, std::function<void(net::Response)> done) {
    fetched.push_back(r.url);
    net::Response page;
    page.status = 200;
    page.body = "<html>contact</html>";
    done(page);
  });
  auto delegate = std::make_shared<PageDelegate>();
  auto web = std::make_shared<WebView>(Rect{0, 0, 375, 603});
  web->setDelegate(delegate);
  web->loadRequest({"http://web.example/contact"});
  web->loadRequest({"tel:4008001234"});
  web->loadRequest({"TEL:4008005678"});
  web->loadRequest({"tel:10086"});  // refused by the delegate: not dialled
  EXPECT_EQ(fetched, (std::vector<std::string>{"http://web.example/contact"}));
  EXPECT_EQ(Application::shared().openedURLs(),
            (std::vector<std::string>{"tel:4008001234", "TEL:4008005678"}));
  EXPECT_EQ(delegate->asked.size(), 4u);
  EXPECT_EQ(web->request()->url, "http://web.example/contact");
  EXPECT_EQ(web->content(), "<html>contact</html>");
  EXPECT_FALSE(web->isLoading());
}

// A screen whose view is a table (as the fans list).
class TableScreen : public ViewController {
 public:
  void loadView() override {
    table = std::make_shared<TableView>(Screen::main().bounds(), TableViewStyle::Plain);
    setView(table);
  }
  std::shared_ptr<TableView> table;
};

// A screen whose first subview is a table under a header-less view.
class HostScreen : public ViewController {
 public:
  void viewDidLoad() override {
    table = std::make_shared<TableView>(view()->bounds(), TableViewStyle::Plain);
    view()->addSubview(table);
    view()->addSubview(std::make_shared<View>(Rect{0, 0, 10, 10}));
  }
  std::shared_ptr<TableView> table;
};

TEST_F(ToolkitCorrectionsTest, AScrollViewUnderATranslucentBarGetsTheBarAsInset) {
  auto screen = std::make_shared<TableScreen>();
  auto nav = std::make_shared<NavigationController>(screen);
  show(nav);
  settle();
  EXPECT_EQ(screen->view()->frame(), (Rect{0, 0, 375, 667}));
  EXPECT_EQ(screen->table->contentInset(), (EdgeInsets{64, 0, 0, 0}));
  EXPECT_EQ(screen->table->scrollIndicatorInsets(), (EdgeInsets{64, 0, 0, 0}));
  EXPECT_EQ(screen->table->contentOffset().y, -64) << "the first row shows below the bar";
  // Laid out again: nothing more is added.
  screen->view()->setNeedsLayout();
  settle();
  EXPECT_EQ(screen->table->contentInset().top, 64);

  // Turned off (the fans screen): what was added is taken back.
  screen->setAutomaticallyAdjustsScrollViewInsets(false);
  EXPECT_EQ(screen->table->contentInset(), (EdgeInsets{}));
  EXPECT_EQ(screen->table->contentOffset().y, 0);
}

TEST_F(ToolkitCorrectionsTest, OffItStaysOffAndOpaqueBarsOrNoExtendedEdgeAddNothing) {
  auto off = std::make_shared<TableScreen>();
  off->setAutomaticallyAdjustsScrollViewInsets(false);
  auto nav = std::make_shared<NavigationController>(off);
  show(nav);
  settle();
  EXPECT_EQ(off->table->contentInset(), (EdgeInsets{}));
  EXPECT_EQ(off->view()->frame().y(), 0);

  auto notUnder = std::make_shared<TableScreen>();
  notUnder->setEdgesForExtendedLayout(0);
  nav->pushViewController(notUnder, false);
  settle();
  EXPECT_EQ(notUnder->view()->frame(), (Rect{0, 64, 375, 603}));
  EXPECT_EQ(notUnder->table->contentInset(), (EdgeInsets{}));

  auto opaque = std::make_shared<TableScreen>();
  auto nav2 = std::make_shared<NavigationController>(opaque);
  nav2->navigationBar()->setTranslucent(false);
  show(nav2);
  settle();
  EXPECT_EQ(opaque->view()->frame().y(), 64);
  EXPECT_EQ(opaque->table->contentInset(), (EdgeInsets{}));
}

TEST_F(ToolkitCorrectionsTest, TheFirstSubviewInATabGetsBothBarsAndKeepsItsOwnInsets) {
  auto screen = std::make_shared<HostScreen>();
  auto nav = std::make_shared<NavigationController>(screen);
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({nav});
  show(tabs);
  settle();
  EXPECT_EQ(screen->table->contentInset(), (EdgeInsets{64, 0, 49, 0}));
  // The screen's own inset (a refresh header's, say) is kept beside it.
  auto own = screen->table->contentInset();
  own.top += 54;
  screen->table->setContentInset(own);
  screen->setAutomaticallyAdjustsScrollViewInsets(false);
  EXPECT_EQ(screen->table->contentInset(), (EdgeInsets{54, 0, 0, 0}));
  screen->setAutomaticallyAdjustsScrollViewInsets(true);
  EXPECT_EQ(screen->table->contentInset(), (EdgeInsets{118, 0, 49, 0}));

  // Pushed with the tab bar hidden: the top only.
  auto pushed = std::make_shared<TableScreen>();
  pushed->setHidesBottomBarWhenPushed(true);
  nav->pushViewController(pushed, false);
  settle();
  EXPECT_EQ(pushed->table->contentInset(), (EdgeInsets{64, 0, 0, 0}));
}

}  // namespace
}  // namespace toolkitcorrectionstest
