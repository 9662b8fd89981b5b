/*
 * Runs the friends' moments screen: it builds the moments table with a pull-down refresh header
 * and an end-of-list load-more footer, sends `momentsList` requests through PZDataService and
 * applies each answer to the table's list. Every request carries a ListPaging::Request. When an
 * answer comes back, `answered` checks that request against `paging_`, reads the answer, turns its
 * rows into CircleModel objects and lets `paging_.apply` decide whether to replace the list,
 * append to it or drop the rows. `_loadNewData` must run before `_loadMomentsList`, since it
 * stores the refresh request in `firstPage_`. The table's removal callback feeds
 * `paging_.rowsRemoved`, so the paging accounts for deleted moments.
 */
#include "circle/MomentsController.h"

#include <algorithm>

#include "account/CommandAnswer.h"
#include "circle/CircleSupport.h"
#include "circle/PublishingViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"

namespace haldren {

MomentsController::MomentsController() {
  setHidesBottomBarWhenPushed(true);
}

void MomentsController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("好友圈");
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));

  // A 20-point custom button serves as the right bar item; its TouchUpInside runs `showAction`.
  auto bubble = std::make_shared<ui::Button>(ui::Rect(0, 0, 20, 20));
  bubble->setImage(ui::Image::named("气泡.png"));
  bubble->addTarget(this, &MomentsController::showAction, ui::ControlEvent::TouchUpInside);
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(bubble));

  const ui::Rect screen = ui::Screen::main().bounds();
  // The table is as wide as the screen and 64 points shorter than it.
  momentsTableView_ = PZBaseTableView::create<MomentsTableView>(
      ui::Rect(0, 0, screen.width(), screen.height() - 64));
  momentsTableView_->createRefreshView(ui::LoadMoreFooter::Trigger::ReachEnd);
  // The stored blocks hold only a weak handle to the screen, so a block that fires after the
  // screen is gone does nothing.
  ui::Weak<MomentsController> weak(this);
  momentsTableView_->setPullBlock([weak] {
    if (auto* screen = weak.get()) screen->_loadNewData();
  });
  momentsTableView_->setUpBlock([weak] {
    if (auto* screen = weak.get()) screen->_loadMoreData();
  });
  // Each confirmed deletion shrinks the list by one row, and the paging is told so that the next
  // page request takes that row into account.
  momentsTableView_->setOnMomentRemoved([weak] {
    if (auto* screen = weak.get()) screen->paging_.rowsRemoved(1);
  });
  view()->addSubview(momentsTableView_);
  // Begins the header's refresh, which loads the first page.
  momentsTableView_->refreshHeader()->beginRefreshing();
}

void MomentsController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void MomentsController::_loadNewData() {
  // A refresh may bring more pages again, so the footer must not stay in its last-page state.
  momentsTableView_->setIsLastPage(false);
  // `refresh()` starts a new generation, so answers to any earlier request fail `isCurrent` from
  // here on.
  firstPage_ = paging_.refresh();
  _loadMomentsList();
}

// Sends the page held in `firstPage_`, so it needs `_loadNewData` to have set that request first.
void MomentsController::_loadMomentsList() {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  secondDic["page"] = firstPage_.page;
  secondDic["size"] = kPageSize;
  send(firstPage_, std::move(secondDic));
}

void MomentsController::_loadMoreData() {
  const ListPaging::Request request = paging_.more();
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  // Only the load-more request carries these two fields; the first page does not send them.
  secondDic["shareType"] = static_cast<int>('0');
  secondDic["sts"] = static_cast<int>('%');
  secondDic["page"] = request.page;
  secondDic["size"] = kPageSize;
  send(request, std::move(secondDic));
}

// Both callbacks hand back the request they were sent for, so the answer or failure is judged
// against the paging as it stands when it arrives.
void MomentsController::send(const ListPaging::Request& request, sys::Value secondDic) {
  auto screen = self<MomentsController>();
  PZDataService::send(
      Command::momentsList, secondDic,
      [screen, request](const std::optional<sys::Value>& answer) {
        screen->answered(request, answer);
      },
      [screen, request](const net::Error& error) {
        sys::Log::write("error=" + error.message);
        screen->failed(request);
      });
}

void MomentsController::answered(const ListPaging::Request& request,
                                 const std::optional<sys::Value>& answer) {
  // An answer of an older refresh, or a page already superseded, is dropped
  // (a load-more overtaken by a deletion still ends the footer's loading).
  if (!paging_.isCurrent(request)) {
    // Only a superseded request from the same generation ends the loading. An answer from an older
    // generation leaves the spinner to the newer refresh.
    if (request.generation == paging_.generation()) paging_.finish(*momentsTableView_);
    return;
  }
  // An answer with no return code counts as a failure. The failure is shown, loading ends and the
  // list is kept as it was.
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  if (!read.succeeded()) {
    read.showFailure();
    paging_.finish(*momentsTableView_);
    return;
  }
  MomentsTableView::Moments rows;
  // Rows start at element 2 of the answer, and at most one page size of them is taken.
  for (const auto& row : CircleSupport::rowsFrom(answer, 2, paging_.pageSize())) {
    auto moment = std::make_shared<CircleModel>();
    moment->setValuesForKeysWithDictionary(row);
    rows.push_back(std::move(moment));
  }
  auto& list = momentsTableView_->momentsList();
  // A Stale outcome returns here, before any reload or `finish`.
  switch (paging_.apply(request, rows.size())) {
    case ListPaging::Outcome::Stale:
      return;
    case ListPaging::Outcome::Replace:
      list = std::move(rows);
      // Marking the table as loaded lets an empty first page show the empty state.
      momentsTableView_->setLoaded(true);
      break;
    case ListPaging::Outcome::Append:
      // A page asked again after a deletion repeats moments already shown.
      for (auto& moment : rows) {
        // Moments are matched by the integer value of their ids. For example, if id 10 is already
        // in the list, a repeated id 10 in the new page is skipped.
        const bool shown = std::any_of(list.begin(), list.end(), [&](const auto& other) {
          return sys::integerValue(other->momentId()) == sys::integerValue(moment->momentId());
        });
        if (!shown) list.push_back(std::move(moment));
      }
      break;
  }
  // `reloadMoments` also refreshes the empty state; the footer's loading ends only after that.
  momentsTableView_->reloadMoments();
  paging_.finish(*momentsTableView_);
}

// A failure of a request that is no longer current is ignored. Otherwise the loading ends and the
// list stays unchanged.
void MomentsController::failed(const ListPaging::Request& request) {
  if (!paging_.isCurrent(request)) return;
  paging_.finish(*momentsTableView_);
}

void MomentsController::showAction() {
  // Pushes the publishing screen, but only while the screen sits in a navigation controller.
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<PublishingViewController>(), true);
  }
}

}  // namespace haldren
