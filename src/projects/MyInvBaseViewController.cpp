/*
 * Loads one state's holdings into a paged table and keeps it in step with the server. viewDidLoad
 * builds the hidden table and then asks for the first page. The table's pull and end-of-list
 * triggers call back into loadUserParticipateProjectList and loadMore, and both go through send.
 * send builds the command parameters and routes the answer to answered. answered drops answers
 * that are no longer current, turns entries into PZBaseModel rows, and lets ListPaging decide
 * whether they replace or extend data_. It then switches between the table and the no-data view by
 * whether data_ is empty.
 */
#include "projects/MyInvBaseViewController.h"

#include <limits>

#include "account/CommandAnswer.h"
#include "account/SessionKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Screen.h"
#include "projects/MyProjectViewController.h"
#include "projects/OneCell.h"
#include "shell/command/PZDataService.h"

namespace haldren {

MyInvBaseViewController::MyInvBaseViewController(int sts) : sts_(sts) {}

void MyInvBaseViewController::viewDidLoad() {
  // The table must exist before the first request, because answered and the error path both
  // dereference tableView_.
  ui::ViewController::viewDidLoad();
  createTableView();
  loadUserParticipateProjectList(sts_);
}

void MyInvBaseViewController::createTableView() {
  // Guard so a second call cannot add a second table or re-register the blocks.
  if (tableView_) return;
  const ui::Rect screen = ui::Screen::main().bounds();
  tableView_ = std::make_shared<PZBaseTableView>(
      ui::Rect(0, 0, screen.width(), screen.height() - 94), ui::TableViewStyle::Grouped);
  // The table stays hidden until an answer leaves data_ non-empty and showNoData(false) reveals
  // it.
  tableView_->setHidden(true);
  tableView_->setBackgroundColor(ui::Color::white(0.93));
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  tableView_->registerClass<OneCell>(OneCell::kIdentifier);
  tableView_->createRefreshView(ui::LoadMoreFooter::Trigger::ReachEnd);
  // The blocks hold only a weak reference, so a page that is already gone turns a late pull or
  // end-of-list trigger into a no-op.
  ui::Weak<MyInvBaseViewController> weak(this);
  tableView_->setPullBlock([weak] {
    // A pull re-reads sts_ at the time of the pull, so it always refreshes the state this page was
    // built for.
    if (auto* page = weak.get()) page->loadUserParticipateProjectList(page->sts());
  });
  tableView_->setUpBlock([weak] {
    if (auto* page = weak.get()) page->loadMore();
  });
  view()->addSubview(tableView_);
}

void MyInvBaseViewController::loadUserParticipateProjectList(int sts) {
  // Stored because send, and every later pull, reads sts_ rather than a parameter.
  sts_ = sts;
  send(paging_.refresh());
}

void MyInvBaseViewController::loadMore() {
  send(paging_.more());
}

void MyInvBaseViewController::send(const ListPaging::Request& request) {
  auto& defaults = sys::UserDefaults::standard();
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = defaults.stringForKey(SessionKeys::kToken).value_or("");
  secondDic["userId"] = defaults.objectForKey(SessionKeys::kUserId).value_or(sys::Value());
  // Sends the character code of '0' as an int, not the number zero.
  secondDic["shareType"] = static_cast<int>('0');
  secondDic["sts"] = sts_;
  secondDic["page"] = request.page;
  secondDic["size"] = kPageSize;
  auto page = self<MyInvBaseViewController>();
  PZDataService::send(
      Command::userParticipateProjectList, secondDic,
      [page, request](const std::optional<sys::Value>& answer) { page->answered(request, answer); },
      [page, request](const net::Error& error) {
        sys::Log::write("error=" + error.message);
        // A failed request finishes the paging only if it is still current; a failure of an older
        // request leaves the newer one alone.
        if (page->paging_.isCurrent(request)) page->paging_.finish(*page->tableView_);
      });
}

void MyInvBaseViewController::answered(const ListPaging::Request& request,
                                       const std::optional<sys::Value>& answer) {
  // An answer to a superseded request is dropped before it is parsed, and the paging is not
  // finished for it.
  if (!paging_.isCurrent(request)) return;
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  if (!read.succeeded()) {
    read.showFailure();
    // Failure still finishes the paging, so the table's loading state ends even though data_ is
    // unchanged.
    paging_.finish(*tableView_);
    return;
  }
  Rows rows;
  // Entries 0 and 1 of the answer are not rows; rows start at index 2 and end where rowsEnd says.
  // For example, if rowsEnd gives 5, entries 2, 3 and 4 become three rows.
  for (std::size_t i = 2, end = paging_.rowsEnd(*answer, 2); i < end; ++i) {
    const sys::Value& row = (*answer)[i];
    auto record = std::make_shared<PZBaseModel>();
    record->setValuesForKeysWithDictionary(row);
    rows.push_back(std::move(record));
  }
  // apply sees the row count as well as the request. Replace is taken for a refresh and Append for
  // a further page.
  switch (paging_.apply(request, rows.size())) {
    case ListPaging::Outcome::Stale:
      return;
    case ListPaging::Outcome::Replace:
      data_ = std::move(rows);
      break;
    case ListPaging::Outcome::Append:
      data_.insert(data_.end(), rows.begin(), rows.end());
      break;
  }
  if (!data_.empty()) {
    // The stamp comes from entry 0 and goes on the last row of all of data_, not just the newly
    // added rows.
    const sys::Value* stamp = sys::find((*answer)[0], "timeStamp");
    if (stamp) data_.back()->setTimeStamp(*stamp);
  }
  // An empty result, whether it is page 1 or everything after a refresh, hides the table and shows
  // the no-data view.
  showNoData(data_.empty());
  tableView_->reloadData();
  paging_.finish(*tableView_);
}

void MyInvBaseViewController::showNoData(bool show) {
  tableView_->setHidden(show);
  if (!show) {
    if (noDataView_) noDataView_->setHidden(true);
    return;
  }
  // Built once on the first empty result and only shown or hidden afterwards. For a screen 812
  // high, top is (812 - 94) / 2 - 100 = 259.
  if (!noDataView_) {
    const ui::Rect screen = ui::Screen::main().bounds();
    const double W = screen.width();
    const double top = (screen.height() - 94) / 2 - 100;
    noDataView_ = std::make_shared<ui::View>(ui::Rect(0, top, W, 94));
    auto picture = std::make_shared<ui::ImageView>(ui::Rect((W - 64) / 2, 0, 64, 64));
    picture->setImage(ui::Image::named("u64_noData.png"));
    noDataView_->addSubview(picture);
    auto label = std::make_shared<ui::Label>(ui::Rect((W - 100) / 2, 64, 100, 30));
    label->setText("暂无记录");
    label->setTextColor(ui::Color::gray());
    label->setTextAlignment(ui::TextAlignment::Center);
    noDataView_->addSubview(label);
    view()->addSubview(noDataView_);
  }
  noDataView_->setHidden(false);
}

long MyInvBaseViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(data_.size());
}

std::shared_ptr<ui::TableViewCell> MyInvBaseViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell =
      std::static_pointer_cast<OneCell>(table.dequeueReusableCell(OneCell::kIdentifier, path));
  // at() throws std::out_of_range instead of reading past data_ if the table asks for a row data_
  // does not have.
  cell->setBaseModel(data_.at(static_cast<std::size_t>(path.row)));
  return cell;
}

std::optional<double> MyInvBaseViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                       const ui::IndexPath&) {
  return OneCell::kRowHeight;
}

std::optional<double> MyInvBaseViewController::heightForHeaderInSection(ui::TableView&, long) {
  // The smallest positive double, so the grouped section header takes no visible height while
  // staying above zero.
  return std::numeric_limits<double>::min();
}

void MyInvBaseViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // Rows outside data_ are ignored. Without a navigation controller, a tap does nothing.
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= data_.size()) return;
  auto navigation = navigationController();
  if (!navigation) return;
  auto page = std::make_shared<MyProjectViewController>();
  page->setBaseModel(data_[static_cast<std::size_t>(path.row)]);
  navigation->pushViewController(page, true);
}

}  // namespace haldren
