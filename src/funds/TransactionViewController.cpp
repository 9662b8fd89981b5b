/*
 * The transaction-detail screen has a two-column drop-down menu above a paged list. One column
 * sets the kind filter (`sts_`) and the other the period (`time_`). Each refresh, load-more or
 * filter change builds a `fundFlow` query tied to a `ListPaging` request. When the answer returns,
 * `paging_` decides whether it replaces the list, extends it, or is dropped as stale. Tapping a
 * project row pushes the project's detail screen by class name.
 */
#include "funds/TransactionViewController.h"

#include <algorithm>

#include "funds/FundFlowTimes.h"
#include "funds/FundsAnswers.h"
#include "funds/TransactionCell.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/command/PZAlertView.h"
#include "shell/command/PZDataService.h"

namespace haldren {

namespace {

constexpr const char* kCellIdentifier = "TransactionCell";
// This is one day in seconds, used to turn a period title into how far back the query starts.
constexpr long long kDay = 86400;

}  // namespace

TransactionViewController::TransactionViewController() {
  // This is set in the constructor, so it is in place before the screen is first pushed.
  setHidesBottomBarWhenPushed(true);
}

std::string TransactionViewController::orderTypeJudge(const std::string& sts) {
  // Each menu title maps to its server `orderType` code. An unknown title falls back to "0", the
  // code for all records.
  static const std::pair<const char*, const char*> codes[] = {
      {"全部记录", "0"}, {"充值记录", "1"}, {"提现记录", "2"}, {"投资记录", "9"},
      {"收益记录", "4"}, {"回本记录", "6"}, {"冻结记录", "7"}};
  for (const auto& [text, code] : codes) {
    if (sts == text) return code;
  }
  return "0";
}

long long TransactionViewController::periodSeconds(const std::string& time) {
  // "昨天" maps to 0 because `load` sends it a separate yesterday range. An unknown title also gives
  // 0.
  static const std::pair<const char*, long long> periods[] = {
      {"昨天", 0},          {"30天", 30 * kDay},  {"90天", 90 * kDay},
      {"半年", 180 * kDay}, {"一年", 365 * kDay}, {"全部", 3650 * kDay}};
  for (const auto& [text, seconds] : periods) {
    if (time == text) return seconds;
  }
  return 0;
}

void TransactionViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("交易明细");
  createMenuView();
  createTableView();
  loadNewData();
}

void TransactionViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) {
    navigation->navigationBar()->setTranslucent(false);
  }
}

// The list is as tall as the view was when it loaded (the view's height
// less 80); the opaque navigation bar then shortens the view, and the list's
// foot would run below it out of any finger's reach. An inset of what runs
// over lets its last row come whole into sight.
void TransactionViewController::viewDidLayoutSubviews() {
  BaseViewController::viewDidLayoutSubviews();
  if (!tableView_) return;
  // The load-more footer adds its own height to the inset and takes it back,
  // so the clearance is added and taken back the same way, never set whole.
  const double wanted = std::max(0.0, tableView_->frame().maxY() - view()->bounds().size.height);
  // Worked example: a list whose foot is at 600 in a view now 560 high gives wanted = 40. The
  // first pass adds 40 to both insets; if wanted later becomes 30, the passes add -10.
  if (wanted == footClearance_) return;
  ui::EdgeInsets inset = tableView_->contentInset();
  inset.bottom += wanted - footClearance_;
  tableView_->setContentInset(inset);
  ui::EdgeInsets indicators = tableView_->scrollIndicatorInsets();
  indicators.bottom += wanted - footClearance_;
  tableView_->setScrollIndicatorInsets(indicators);
  footClearance_ = wanted;
}

void TransactionViewController::createMenuView() {
  // The current filter is put first, so the menu's first row (shown initially) names it.
  if (sts_ == "全部记录") {
    stsArray_ = {"全部记录", "充值记录", "提现记录", "投资记录", "收益记录", "回本记录"};
  } else if (sts_ == "冻结记录") {
    stsArray_ = {"冻结记录", "收益记录", "充值记录", "提现记录",
                 "投资记录", "回本记录", "全部记录"};
  } else {
    stsArray_ = {"收益记录", "充值记录", "提现记录", "投资记录", "回本记录", "全部记录"};
  }
  if (time_ == "昨天") {
    timeArray_ = {"昨天", "30天", "90天", "半年", "一年", "全部"};
  } else if (time_ == "全部") {
    timeArray_ = {"全部", "30天", "90天", "半年", "一年"};
  } else {
    timeArray_ = {"30天", "90天", "半年", "一年", "全部"};
  }
  // Opened without a period (the frozen funds), the query covers the period
  // the menu shows, not the current day alone.
  if (!time_) time_ = timeArray_.front();

  // The menu is 40 points high. `createTableView` reads its frame, so this must run first.
  menu_ = std::make_shared<ui::DropDownMenu>(ui::Point{0, 0}, 40);
  menu_->setTextColor(ui::Color::black());
  menu_->setIndicatorColor(ui::Color::gray());
  view()->addSubview(menu_);
  menu_->setDelegate(ui::Weak<ui::DropDownMenuDelegate>(this));
  menu_->setDataSource(ui::Weak<ui::DropDownMenuDataSource>(this));
}

void TransactionViewController::createTableView() {
  const ui::Rect menuFrame = menu_->frame();
  // The list starts under the menu. Its height is the view's height at load time less 80, which is
  // the overrun `viewDidLayoutSubviews` makes up for.
  tableView_ = PZBaseTableView::create(
      ui::Rect{0, menuFrame.origin.y + menuFrame.size.height,
               ui::Screen::main().bounds().size.width, view()->bounds().size.height - 80},
      ui::TableViewStyle::Grouped);
  tableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  tableView_->setBackgroundColor(ui::Color::clear());
  tableView_->registerClass<TransactionCell>(kCellIdentifier);
  tableView_->createRefreshView();
  // Pull-to-refresh and load-more go through weak calls, so the list does not keep the screen
  // alive.
  tableView_->setPullBlock(ui::weakCall(this, &TransactionViewController::loadNewData));
  tableView_->setUpBlock(ui::weakCall(this, &TransactionViewController::loadMoreData));
  view()->addSubview(tableView_);
}

void TransactionViewController::loadNewData() {
  // `refresh` starts again from the first page; its request replaces whatever was shown.
  load(paging_.refresh());
}

void TransactionViewController::loadMoreData() {
  load(paging_.more());
}

void TransactionViewController::load(const ListPaging::Request& request) {
  // An absent period reads as "", which `periodSeconds` turns into 0.
  const std::string period = time_.value_or("");
  sys::Value parameters = sys::Value::object();
  parameters["page"] = request.page;
  parameters["size"] = kPageSize;
  parameters["token"] = funds::stored("token");
  parameters["userId"] = funds::stored("userId");
  // The kind filter is sent as its code. For example, "收益记录" sends "4".
  parameters["orderType"] = orderTypeJudge(sts_);
  if (period == "昨天") {
    const fundtimes::Period yesterday = fundtimes::yesterday();
    parameters["fromTime"] = yesterday.fromTime;
    parameters["toTime"] = yesterday.toTime;
  } else {
    // The start is `periodSeconds` back from now. For example, "30天" looks 2592000 seconds back,
    // and the range ends at the current time.
    parameters["fromTime"] = fundtimes::dayStartText(periodSeconds(period));
    parameters["toTime"] = fundtimes::nowText();
  }
  parameters["projectId"] = 0;
  parameters["projectType"] = "0";
  auto screen = self<TransactionViewController>();
  PZDataService::send(
      Command::fundFlow, parameters,
      [screen, request](const std::optional<sys::Value>& answer) {
        screen->answered(request, answer);
      },
      [screen, request](const net::Error& error) {
        sys::Log::write(error.message);
        screen->failed(request);
      });
}

void TransactionViewController::failed(const ListPaging::Request& request) {
  // A failure for a superseded request does nothing, so it cannot end the newer load.
  if (!paging_.isCurrent(request)) return;
  paging_.finish(*tableView_);
}

void TransactionViewController::answered(const ListPaging::Request& request,
                                         const std::optional<sys::Value>& answer) {
  // An answer for a filter or refresh the member has left is dropped whole.
  if (!paging_.isCurrent(request)) return;
  const std::int64_t code = funds::codeOf(answer, AbsentCode::isFailure);
  if (code != 0) {
    PZAlertView::showAlertView(code);
    // An error code ends the load but keeps the rows already shown.
    paging_.finish(*tableView_);
    return;
  }
  std::vector<TransactionModel> rows;
  // Rows start at index 2 of the answer; `paging_.rowsEnd` gives where they stop.
  for (std::size_t i = 2, end = paging_.rowsEnd(*answer, 2); i < end; ++i) {
    TransactionModel row;
    row.setValuesForKeysWithDictionary((*answer)[i]);
    rows.push_back(std::move(row));
  }
  switch (paging_.apply(request, rows.size())) {
    case ListPaging::Outcome::Replace:
      transactionList_ = std::move(rows);
      // Only a replacing page toggles the empty state, so an empty later page never shows "暂无记录"
      // over rows.
      showEmptyState(transactionList_.empty());
      break;
    case ListPaging::Outcome::Append:
      // A later page without rows ends the list and keeps what is shown.
      for (auto& row : rows) transactionList_.push_back(std::move(row));
      break;
    case ListPaging::Outcome::Stale:
      // A stale outcome returns before reloading or finishing, leaving the current load untouched.
      return;
  }
  tableView_->reloadData();
  paging_.finish(*tableView_);
}

void TransactionViewController::showEmptyState(bool show) {
  // Hiding removes and releases both views, so the next empty result builds them again.
  if (!show) {
    if (emptyImage_) emptyImage_->removeFromSuperview();
    if (emptyLabel_) emptyLabel_->removeFromSuperview();
    emptyImage_.reset();
    emptyLabel_.reset();
    return;
  }
  if (emptyImage_) return;  // shown once
  const ui::Size screen = ui::Screen::main().bounds().size;
  // The empty picture is placed relative to the screen size. For example, a 667-point screen puts
  // the 64-point picture at y = 186.5, with the label right under it.
  const double y = (screen.height - 94) / 2 - 100;
  emptyImage_ = std::make_shared<ui::ImageView>(ui::Rect{(screen.width - 64) / 2, y, 64, 64});
  emptyImage_->setImage(ui::Image::named("u64_noData.png"));
  view()->addSubview(emptyImage_);
  emptyLabel_ = std::make_shared<ui::Label>(ui::Rect{(screen.width - 100) / 2, y + 64, 100, 30});
  emptyLabel_->setText("暂无记录");
  emptyLabel_->setTextAlignment(ui::TextAlignment::Center);
  emptyLabel_->setTextColor(ui::Color::gray());
  view()->addSubview(emptyLabel_);
}

long TransactionViewController::numberOfColumnsInMenu(ui::DropDownMenu&) {
  return 2;
}

long TransactionViewController::numberOfRowsInColumn(ui::DropDownMenu&, long column) {
  // Column 0 is the kind filter and column 1 the period.
  return static_cast<long>(column == 0 ? stsArray_.size() : timeArray_.size());
}

std::string TransactionViewController::titleForRowAtIndexPath(ui::DropDownMenu&,
                                                              const ui::MenuIndexPath& path) {
  const auto& entries = path.column == 0 ? stsArray_ : timeArray_;
  // A row outside the list gives "", which the selection handler ignores.
  return path.row >= 0 && path.row < static_cast<long>(entries.size()) ? entries[path.row]
                                                                       : std::string();
}

void TransactionViewController::didSelectRowAtIndexPath(ui::DropDownMenu& menu,
                                                        const ui::MenuIndexPath& path) {
  const std::string picked = titleForRowAtIndexPath(menu, path);
  if (picked.empty()) return;
  if (path.column == 0) {
    sts_ = picked;
  } else {
    time_ = picked;
  }
  // The header shows the refresh, and the new filter loads even when a
  // refresh is running already (its answer is then dropped as stale).
  auto header = tableView_->refreshHeader();
  // Starting the header shows the refresh. With no header, or with a refresh already running, the
  // new filter is loaded directly.
  if (header && !header->isRefreshing()) {
    header->beginRefreshing();
  } else {
    loadNewData();
  }
}

long TransactionViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(transactionList_.size());
}

std::shared_ptr<ui::TableViewCell> TransactionViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell =
      std::dynamic_pointer_cast<TransactionCell>(table.dequeueReusableCell(kCellIdentifier, path));
  // Cells take no selection highlight and are transparent, so the screen's background shows
  // through.
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  // `at` checks the row against the list the table was last reloaded with.
  cell->setModel(transactionList_.at(path.row));
  return cell;
}

std::optional<double> TransactionViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                         const ui::IndexPath&) {
  return 51;
}

std::optional<double> TransactionViewController::heightForHeaderInSection(ui::TableView&, long) {
  return 0.01;
}

void TransactionViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // A row outside the list, for example after a replacing reload, is ignored.
  if (path.row < 0 || path.row >= static_cast<long>(transactionList_.size())) return;
  const TransactionModel& row = transactionList_[path.row];
  // Kinds 1, 2, 10, 11 and 12 have no project to open.
  if (!TransactionModel::opensProject(row.orderType)) return;
  sys::Value properties = sys::Value::object();
  // The row's raw project type and id are passed on as they came from the answer.
  properties["projectType"] = row.projectType;
  properties["projectId"] = row.projectId;
  auto screen = ScreenRegistry::create("DetailViewController", properties);
  auto navigation = navigationController();
  if (!screen || !navigation) {
    sys::Log::write("no screen registered for DetailViewController");
    return;
  }
  navigation->pushViewController(screen, true);
}

}  // namespace haldren
