/*
 * Runs the financing tab: a title view with two page buttons and an underline, and a page view
 * holding the square list on page 0 and the friends' list on page 1. Every load goes through
 * loadFirstPage or loadMore to send, whether it comes from the first view load, a pull-down, a
 * list's end or a button switch; send tags the request with that list's ListPaging. answered and
 * failed drop any request that is no longer current, then fill or reveal the list's table and
 * close its paging. The login state is read once, in viewDidLoad, and decides whether the friends'
 * list sends anything.
 */
#include "projects/FinancingViewController.h"

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectText.h"
#include "shell/command/PZDataService.h"
#include "shell/models/SquareModel.h"
#include "shell/start/AppDelegate.h"

namespace haldren {

namespace {
// Seconds the underline takes to slide under a tapped button.
constexpr double kUnderlineDuration = 0.3;
}  // namespace

void FinancingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The tab's name; the bar shows the title view.
  setTitle("理财");
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  // The buttons, page view and tables must exist before the first load, since an answer reaches
  // the square table through squareView_.
  createSelectedView();
  createPageView();
  // isLogin_ is set only here, so a login after this load is not seen by this screen's friends'
  // list.
  isLogin_ = AppDelegate::shared()->isLogin();
  // The square is shown first, so its first page is asked for at once; loadFirstPage does not read
  // showTip.
  loadFirstPage(List::Square, false);
}

void FinancingViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The shared navigation bar is made opaque here; the bid screen sets it translucent on its own
  // appear, so each screen resets it.
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void FinancingViewController::createSelectedView() {
  const double W = ui::Screen::main().bounds().width();
  titleView_ = std::make_shared<ui::View>(ui::Rect(0, 0, W, 64));
  titleView_->setBackgroundColor(ui::Color::clear());
  auto makeButton = [&](const char* title, long tag, double x) {
    // For W = 320 the square button sits at x 80 and the friends' button at 160, each 70 wide and
    // ending at y 51, where the underline starts.
    auto button = std::make_shared<ui::Button>(ui::Rect(x, 16, W / 4 - 10, 35));
    button->setTitle(title);
    button->titleLabel()->setFont(ui::Font::boldSystem(17));
    for (unsigned state :
         {ui::ControlState::Normal, ui::ControlState::Selected, ui::ControlState::Highlighted}) {
      // The same gray for every state, so only the underline shows which list is chosen.
      button->setTitleColor(ui::Color::white(0.3255), state);
    }
    button->setTag(tag);
    // selectViewAction tells the two buttons apart by the tag set above.
    button->addTarget(this, &FinancingViewController::selectViewAction,
                      ui::ControlEvent::TouchUpInside);
    titleView_->addSubview(button);
    return button;
  };
  squareButton_ = makeButton("广场", kSquareTag, W / 4);
  friendsButton_ = makeButton("好友项目", kFriendsTag, W / 2);
  squareButton_->setSelected(true);
  selectedUnderline_ = std::make_shared<ui::View>(ui::Rect(W / 4, 51, W / 4 - 10, 3));
  selectedUnderline_->setBackgroundColor(projectstyle::kAccent);
  titleView_->addSubview(selectedUnderline_);
  navigationItem()->setTitleView(titleView_);
}

void FinancingViewController::createPageView() {
  const ui::Rect screen = ui::Screen::main().bounds();
  pageView_ = std::make_shared<KTRPageView>(screen);
  // With swiping off, only the buttons change the page, which keeps the page, the buttons and the
  // underline in step.
  pageView_->setEnableToSwipe(false);
  pageView_->setBackgroundColor(ui::Color::clear());
  view()->addSubview(pageView_);

  // On a 568-high screen the square view is 518 high and the friends' table 454.
  squareView_ = std::make_shared<SquareView>(ui::Rect(0, 0, screen.width(), screen.height() - 50));
  financingTableView_ = PZBaseTableView::create<FinancingTableView>(
      ui::Rect(0, 0, screen.width(), screen.height() - 114));
  pageView_->setLeftView(squareView_);
  pageView_->setCenterView(financingTableView_);

  // A page load may show the failure alert over the screen.
  auto on = [this](void (FinancingViewController::*step)(List), List list) {
    // Wraps a one-argument member step as a block that calls it with a fixed list, for as long as
    // ui::whileAlive allows.
    return ui::whileAlive(this, ui::keepAlive, [this, step, list] { (this->*step)(list); });
  };
  // A separate wrapper, because loadFirstPage also takes showTip, fixed to false here.
  auto firstPage = [this](List list) {
    return ui::whileAlive(this, ui::keepAlive, [this, list] { loadFirstPage(list, false); });
  };
  // Both lists get the same hooks: a pull-down reloads the first page, and reaching the end asks
  // for the next page.
  for (List list : {List::Square, List::Friends}) {
    PZBaseTableView& tableView = table(list);
    tableView.createRefreshView();
    tableView.setPullBlock(firstPage(list));
    tableView.setUpBlock(on(&FinancingViewController::loadMore, list));
  }
  pageView_->setCurrentPage(0);
}

PZBaseTableView& FinancingViewController::table(List list) {
  if (list == List::Square) return *squareView_->squareTableView();
  return *financingTableView_;
}

void FinancingViewController::selectViewAction(ui::Button& sender) {
  const double x = sender.frame().x();
  // The underline slides even when the tapped button is already selected; only the reload below is
  // skipped.
  ui::animate(kUnderlineDuration, [this, x] {
    ui::Rect frame = selectedUnderline_->frame();
    frame.origin.x = x;
    selectedUnderline_->setFrame(frame);
  });
  if (sender.isSelected()) return;

  if (sender.tag() == kSquareTag) {
    // Whatever friends' load is still out belongs to a page no longer shown.
    financingPaging_.refresh();
    // The table stays hidden behind the loading indicator until answered or failed shows it again.
    squareTable()->setHidden(true);
    showLoading(true);
    squareButton_->setSelected(true);
    friendsButton_->setSelected(false);
    pageView_->setCurrentPage(0);
    loadFirstPage(List::Square, true);
    return;
  }
  // Likewise, any square load still out is made stale before the friends' list takes over.
  squarePaging_.refresh();
  auto& friends = *financingTableView_;
  // A logged-out visit hides the header and footer below, so they are shown again on each switch.
  friends.refreshHeader()->setHidden(false);
  friends.loadMoreFooter()->setHidden(false);
  friends.setHidden(true);
  friendsButton_->setSelected(true);
  squareButton_->setSelected(false);
  pageView_->setCurrentPage(1);
  friends.setIsLogin(isLogin_);
  if (isLogin_) {
    showLoading(true);
    loadFirstPage(List::Friends, true);
    return;
  }
  // Logged out: the login offer, nothing sent.
  friends.refreshHeader()->setHidden(true);
  friends.loadMoreFooter()->setHidden(true);
  friends.reloadData();
  friends.setHidden(false);
}

void FinancingViewController::loadFirstPage(List list, bool /*showTip*/) {
  if (list == List::Friends && !isLogin_) {
    // Ends a pull-down started while logged out, so its refresh view stops although nothing was
    // sent.
    financingTableView_->doneLoadingTableViewData();
    return;
  }
  // refresh starts a new first-page request for this list; answers to its earlier requests then
  // fail isCurrent.
  send(list, paging(list).refresh());
}

void FinancingViewController::loadMore(List list) {
  if (list == List::Friends && !isLogin_) return;
  send(list, paging(list).more());
}

void FinancingViewController::send(List list, ListPaging::Request request) {
  // The friends' list adds its own command, the session's token and user id, and two fixed
  // character codes; both lists send a page and a size.
  sys::Value secondDic = sys::Value::object();
  Command command = Command::grandProjectList;
  if (list == List::Friends) {
    command = Command::momentAvailableProjectList;
    secondDic["token"] = projecttext::sessionToken();
    secondDic["userId"] = projecttext::sessionUserId();
    secondDic["shareType"] = static_cast<int>('0');
    secondDic["sts"] = static_cast<int>('%');
  }
  secondDic["page"] = request.page;
  secondDic["size"] = paging(list).pageSize();
  // The answer keeps the screen alive until it has run.
  auto screen = self<FinancingViewController>();
  PZDataService::send(
      command, secondDic,
      [screen, list, request](const std::optional<sys::Value>& answer) {
        screen->answered(list, request, answer);
      },
      [screen, list, request](const net::Error&) { screen->failed(list, request); });
}

void FinancingViewController::answered(List list, ListPaging::Request request,
                                       const std::optional<sys::Value>& answer) {
  ListPaging& pages = paging(list);
  if (!pages.isCurrent(request)) return;  // an older load, or a list left since
  showLoading(false);
  PZBaseTableView& tableView = table(list);
  // The financing lists count an element 0 without `returnCode` as code 0:
  // its rows are shown.
  if (!projecttext::answerSucceeded(answer, AbsentCode::countsAsZero)) {
    projecttext::showRefusal(answer);
    // A refused load still reveals the table hidden by a switch and closes the paging, leaving the
    // rows as they were.
    tableView.setHidden(false);
    pages.finish(tableView);
    return;
  }
  ProjectRows rows = projecttext::rowsFrom<SquareModel>(*answer, 2, pages.pageSize());
  const ListPaging::Outcome outcome = pages.apply(request, rows.size());
  // The shown rows are copied out, changed, and set back whole.
  ProjectRows current = list == List::Square ? squareTable()->squareProjectList()
                                             : financingTableView_->friendProjectList();
  if (outcome == ListPaging::Outcome::Replace) {
    current = std::move(rows);
  } else {
    current.insert(current.end(), rows.begin(), rows.end());
  }
  if (list == List::Square) {
    squareTable()->setSquareProjectList(std::move(current));
  } else {
    financingTableView_->setFriendProjectList(std::move(current));
  }
  tableView.setHidden(false);
  tableView.reloadData();
  // finish is reached on every current path: rows, refusal or failure.
  pages.finish(tableView);
}

void FinancingViewController::failed(List list, ListPaging::Request request) {
  // A stale failure is ignored, like a stale answer.
  if (!paging(list).isCurrent(request)) return;
  showLoading(false);
  PZBaseTableView& tableView = table(list);
  // A failure keeps the rows and shows no message here, but brings back a table hidden by a
  // switch.
  tableView.setHidden(false);
  paging(list).finish(tableView);
}

}  // namespace haldren
