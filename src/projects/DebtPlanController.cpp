/*
 * Runs the two-tab repayment plan screen. Two buttons switch a page view between the unpaid and
 * paid tables, and each tab has a List holding its state code, sort direction, table, paging state
 * and date-keyed plan. Pull and load-more blocks, the buttons and viewDidLoad all go through load,
 * which sends one userParticipateProjectList request. answered drops stale replies via ListPaging,
 * groups the rows by end date into the plan, sorts the section keys and reloads the table; each
 * current answer, success or failure, ends with paging.finish on that table.
 */
#include "projects/DebtPlanController.h"

#include <algorithm>

#include "account/CommandAnswer.h"
#include "account/SessionKeys.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"

namespace haldren {

DebtPlanController::DebtPlanController() {
  setHidesBottomBarWhenPushed(true);
  // List 0 is the unpaid tab, sorted earliest first (direction 1); list 1 is the paid tab, sorted
  // latest first (direction 2), since direction is passed to sortArray as its flag.
  lists_[0].sts = '1';
  lists_[0].direction = 1;
  lists_[1].sts = '4';
  lists_[1].direction = 2;
}

void DebtPlanController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("还本计划");
  _createButtons();
  _createTableViews();
  // Only the unpaid list starts refreshing here; the paid list loads through select or its own
  // pull block.
  unPaidTable()->refreshHeader()->beginRefreshing();
}

void DebtPlanController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void DebtPlanController::_createButtons() {
  const double W = ui::Screen::main().bounds().width();
  const char* titles[] = {"待回款", "已回款"};
  for (std::size_t i = 0; i < 2; ++i) {
    // Two half-width buttons: with W = 375 they sit at x 0 and 187.5, each 187.5 wide.
    auto button =
        std::make_shared<ui::Button>(ui::Rect(W / 2 * static_cast<double>(i), 0, W / 2, 50));
    button->setTitle(titles[i]);
    button->setBackgroundColor(ui::Color::whiteColor());
    button->setCornerRadius(3);
    button->setBorderWidth(1);
    button->setBorderColor(ui::Color::white(0.9));
    button->setTitleColor(ui::Color::black());
    button->setTitleColor(ui::Color::orange(), ui::ControlState::Selected);
    // The tags are what buttonAction maps back to a list index.
    button->setTag(i == 0 ? kUnpaidTag : kPaidTag);
    button->addTarget(this, &DebtPlanController::buttonAction, ui::ControlEvent::TouchUpInside);
    view()->addSubview(button);
    buttons_[i] = button;
  }
  buttons_[0]->setSelected(true);
}

void DebtPlanController::_createTableViews() {
  const ui::Rect screen = ui::Screen::main().bounds();
  pageView_ = std::make_shared<KTRPageView>(ui::Rect(0, 50, screen.width(), screen.height()));
  pageView_->setBackgroundColor(ui::Color::clear());
  view()->addSubview(pageView_);
  const ui::Rect frame(0, 0, screen.width(), screen.height() - 114);
  lists_[0].table = std::make_shared<UnpaidTableView>(frame, ui::TableViewStyle::Plain);
  lists_[1].table = std::make_shared<PaidTableView>(frame, ui::TableViewStyle::Plain);
  // The tables keep these blocks, so they capture a weak reference and the list index, and do
  // nothing once weak.get() yields null.
  ui::Weak<DebtPlanController> weak(this);
  for (std::size_t i = 0; i < 2; ++i) {
    auto& table = *lists_[i].table;
    table.createRefreshView(ui::LoadMoreFooter::Trigger::ReachEnd);
    table.setPullBlock([weak, i] {
      if (auto* plan = weak.get()) i == 0 ? plan->_loadNewUnPaidData() : plan->_loadNewPaidData();
    });
    table.setUpBlock([weak, i] {
      if (auto* plan = weak.get()) i == 0 ? plan->_loadMoreUnPaidData() : plan->_loadMorePaidData();
    });
  }
  pageView_->setLeftView(lists_[0].table);
  pageView_->setCenterView(lists_[1].table);
  pageView_->setCurrentPage(0);
}

void DebtPlanController::buttonAction(ui::Button& sender) {
  select(sender.tag() == kUnpaidTag ? 0 : 1);
}

void DebtPlanController::select(std::size_t index) {
  // Each tap reloads its list from the first page, even when that tab is already selected.
  buttons_[index]->setSelected(true);
  buttons_[1 - index]->setSelected(false);
  index == 0 ? _loadNewUnPaidData() : _loadNewPaidData();
  pageView_->setCurrentPage(static_cast<std::int32_t>(index));
}

void DebtPlanController::_loadNewUnPaidData() {
  // Clears the last-page mark so the footer can ask for more pages after a refresh.
  lists_[0].table->setIsLastPage(false);
  load(0, lists_[0].paging.refresh());
}

void DebtPlanController::_loadMoreUnPaidData() {
  load(0, lists_[0].paging.more());
}

void DebtPlanController::_loadNewPaidData() {
  lists_[1].table->setIsLastPage(false);
  load(1, lists_[1].paging.refresh());
}

void DebtPlanController::_loadMorePaidData() {
  load(1, lists_[1].paging.more());
}

void DebtPlanController::load(std::size_t index, const ListPaging::Request& request) {
  auto& defaults = sys::UserDefaults::standard();
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = defaults.stringForKey(SessionKeys::kToken).value_or("");
  secondDic["userId"] = defaults.objectForKey(SessionKeys::kUserId).value_or(sys::Value());
  secondDic["shareType"] = static_cast<int>('0');
  secondDic["sts"] = lists_[index].sts;
  secondDic["page"] = request.page;
  secondDic["size"] = kPageSize;
  // Both callbacks capture a shared pointer, so the controller lives until the request completes.
  auto plan = self<DebtPlanController>();
  PZDataService::send(
      Command::userParticipateProjectList, secondDic,
      [plan, index, request](const std::optional<sys::Value>& answer) {
        plan->answered(index, request, answer);
      },
      [plan, index, request](const net::Error& error) {
        sys::Log::write("error=" + error.message);
        List& list = plan->lists_[index];
        // A failure for a superseded request leaves the table's header and footer to the newer
        // request.
        if (list.paging.isCurrent(request)) list.paging.finish(*list.table);
      });
}

void DebtPlanController::answered(std::size_t index, const ListPaging::Request& request,
                                  const std::optional<sys::Value>& answer) {
  List& list = lists_[index];
  // A reply to an older refresh is ignored, so it cannot overwrite or extend a newer plan.
  if (!list.paging.isCurrent(request)) return;
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  if (!read.succeeded()) {
    read.showFailure();
    list.paging.finish(*list.table);
    return;
  }
  // Rows start at index 2 of the answer: a rowsEnd of 12 gives 10 rows, counted before any are
  // skipped.
  const std::size_t end = list.paging.rowsEnd(*answer, 2);
  const std::size_t count = end - 2;
  // Rows without an amount are left out but count towards a full page.
  if (list.paging.apply(request, count) == ListPaging::Outcome::Replace) list.plan.clear();
  for (std::size_t i = 2; i < end; ++i) {
    const sys::Value& row = (*answer)[i];
    const sys::Value* amount = sys::find(row, "actualAmount");
    if (!amount || sys::floatValue(*amount) == 0) continue;
    auto record = std::make_shared<PZBaseModel>();
    record->setValuesForKeysWithDictionary(row);
    const sys::Value& end = record->projectEndTime();
    const std::string endText = end.is_string() ? end.get<std::string>() : "";
    // The section key is the first 10 characters of the end time, so a "yyyy-MM-dd HH:mm:ss" value
    // keeps its "yyyy-MM-dd" part; a non-string end time files the row under an empty key.
    list.plan[endText.substr(0, std::min<std::size_t>(10, endText.size()))].push_back(record);
  }
  std::vector<std::string> keys;
  // Keys are rebuilt from the whole plan, so rows from a later page join existing date sections.
  for (const auto& [key, rows] : list.plan) keys.push_back(key);
  list.table->setKeyArray(sortArray(std::move(keys), list.direction));
  list.table->setDictionary(list.plan);
  list.table->reloadData();
  list.paging.finish(*list.table);
}

std::vector<std::string> DebtPlanController::sortArray(std::vector<std::string> keys, int flag) {
  const sys::DateFormatter formatter("yyyy-MM-dd");
  auto seconds = [&formatter](const std::string& key) {
    // A key the formatter cannot read counts as 0 seconds, so it sorts as the earliest date.
    return formatter.dateFromString(key).value_or(0);
  };
  // Any flag other than 1 sorts latest first; the stable sort keeps keys with equal dates in the
  // map's own order.
  std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
    return flag == 1 ? seconds(a) < seconds(b) : seconds(a) > seconds(b);
  });
  return keys;
}

}  // namespace haldren
