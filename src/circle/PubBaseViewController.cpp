/*
 * Each tab loads in a chain. userParticipateProjectList goes first and its rows are kept in
 * launchedData_. On success, userInitiateProjectList follows with the same sts, and its rows come
 * first in data_ with the kept rows after them. Both requests use listParameters; the second adds
 * projectType. rowsOf turns an answer into models tagged with their source list, or shows the
 * failure and yields nothing, which stops the chain and leaves data_ as it was. A tap on a row
 * pushes the project detail screen.
 */
#include "circle/PubBaseViewController.h"

#include <limits>

#include "account/CommandAnswer.h"
#include "circle/CircleSupport.h"
#include "circle/OtherTypeCell.h"
#include "circle/ShowOffFigures.h"
#include "platform/foundation/Log.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"

namespace haldren {

PubBaseViewController::PubBaseViewController(int sts, std::string tabTitle) : sts_(sts) {
  setTitle(tabTitle);
}

void PubBaseViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  createTableView();
  loadUserParticipateProjectList(sts_);
}

void PubBaseViewController::createTableView() {
  // A second call keeps the existing table instead of adding another.
  if (tableView_) return;
  const ui::Rect screen = ui::Screen::main().bounds();
  tableView_ = std::make_shared<ui::TableView>(
      ui::Rect(0, 0, screen.width(), screen.height() - 64 - 30), ui::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(ui::Color::clear());
  // The table holds this controller only weakly, as its data source and delegate.
  tableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  tableView_->registerClass<OtherTypeCell>(OtherTypeCell::kIdentifier);
  view()->addSubview(tableView_);
}

sys::Value PubBaseViewController::listParameters(int sts) const {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  // shareType is sent as the character code of '0'.
  secondDic["shareType"] = static_cast<int>('0');
  secondDic["sts"] = sts;
  // Only page 1 is ever asked for, so a tab shows at most what that one page holds.
  secondDic["page"] = 1;
  secondDic["size"] = kPageSize;
  return secondDic;
}

std::optional<PubBaseViewController::Rows> PubBaseViewController::rowsOf(
    const std::optional<sys::Value>& answer, const char* mark) {
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  if (!read.succeeded()) {
    read.showFailure();
    return std::nullopt;
  }
  Rows rows;
  for (const auto& row : CircleSupport::rowsFrom(answer, 2, kPageSize)) {
    auto record = std::make_shared<PZBaseModel>();
    record->setValuesForKeysWithDictionary(row);
    // The mark records the source list on each row, which the show-off row uses to choose its
    // figures.
    record->setMarkStr(mark);
    rows.push_back(std::move(record));
  }
  return rows;
}

void PubBaseViewController::loadUserParticipateProjectList(int sts) {
  // The answers matter only while the page is there: a closed page neither
  // waits for them nor sends the second request.
  PZDataService::send(Command::userParticipateProjectList, listParameters(sts),
                      ui::whileAlive(this, ui::keepAlive,
                                     [this, sts](const std::optional<sys::Value>& answer) {
                                       auto rows = rowsOf(answer, ShowOffFigures::kTakenPart);
                                       if (!rows) return;
                                       // launchedData_ is set only on success; a failed answer
                                       // returns above and never sends the second request.
                                       launchedData_ = std::move(rows);
                                       loadUserInitiateProjectList(sts);
                                     }),
                      [](const net::Error& error) { sys::Log::write("error=" + error.message); });
}

void PubBaseViewController::loadUserInitiateProjectList(int sts) {
  sys::Value secondDic = listParameters(sts);
  // Only the initiated list gets projectType.
  secondDic["projectType"] = "0";
  PZDataService::send(Command::userInitiateProjectList, secondDic,
                      ui::whileAlive(this, ui::keepAlive,
                                     [this](const std::optional<sys::Value>& answer) {
                                       auto rows = rowsOf(answer, ShowOffFigures::kInitiated);
                                       if (!rows) return;
                                       // The initiated rows first, then those taken part in.
                                       if (launchedData_) {
                                         // If this is called before any participate answer has
                                         // arrived, launchedData_ is empty and only the initiated
                                         // rows are shown.
                                         rows->insert(rows->end(), launchedData_->begin(),
                                                      launchedData_->end());
                                       }
                                       // data_ is replaced whole, so each successful load rebuilds
                                       // the list instead of adding to it.
                                       data_ = std::move(*rows);
                                       tableView_->reloadData();
                                     }),
                      [](const net::Error& error) { sys::Log::write("error=" + error.message); });
}

long PubBaseViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(data_.size());
}

std::shared_ptr<ui::TableViewCell> PubBaseViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = std::static_pointer_cast<OtherTypeCell>(
      table.dequeueReusableCell(OtherTypeCell::kIdentifier, path));
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  cell->setBaseModel(data_.at(static_cast<std::size_t>(path.row)));
  return cell;
}

std::optional<double> PubBaseViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                     const ui::IndexPath&) {
  return OtherTypeCell::kRowHeight;
}

std::optional<double> PubBaseViewController::heightForHeaderInSection(ui::TableView&,
                                                                      long section) {
  // numeric_limits<double>::min() is the smallest positive double, so section 0 gets a nearly zero
  // but nonzero header; any other section gets 5 points.
  if (section == 0) return std::numeric_limits<double>::min();
  return 5.0;
}

void PubBaseViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // A row index outside data_ is ignored instead of indexing past the end.
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= data_.size()) return;
  const auto& row = data_[static_cast<std::size_t>(path.row)];
  // The detail screen receives the row's projectId and projectType.
  CircleSupport::pushScreen(*tableView_, "DetailViewController",
                            {{"projectId", row->projectId()}, {"projectType", row->projectType()}});
}

}  // namespace haldren
