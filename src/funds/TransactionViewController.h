#pragma once
// "交易明细": every movement of the member's money, twenty rows a page,
// filtered by a record type and a period picked in a two-column drop-down
// menu. The opener sets the starting filter (`sts`, and `time`, which may be
// left unset); pulls, menu picks and load-more page through `fundFlow` under
// the one paging rule: an answer for an older filter or refresh is dropped,
// and the page advances only when its rows are applied.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "funds/TransactionModel.h"
#include "platform/ui/controls/DropDownMenu.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "shell/base/BaseViewController.h"
#include "shell/base/PZBaseTableView.h"
#include "shell/command/ListPaging.h"

namespace haldren {

class TransactionViewController : public BaseViewController,
                                  public ui::DropDownMenuDataSource,
                                  public ui::DropDownMenuDelegate,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
 public:
  static constexpr int kPageSize = 20;

  TransactionViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  const std::string& sts() const { return sts_; }
  void setSts(std::string sts) { sts_ = std::move(sts); }
  const std::optional<std::string>& time() const { return time_; }
  void setTime(std::string time) { time_ = std::move(time); }

  const std::vector<std::string>& stsArray() const { return stsArray_; }
  const std::vector<std::string>& timeArray() const { return timeArray_; }
  const std::shared_ptr<ui::DropDownMenu>& menu() const { return menu_; }
  const std::shared_ptr<PZBaseTableView>& tableView() const { return tableView_; }
  const std::vector<TransactionModel>& transactionList() const { return transactionList_; }
  // The empty state ("暂无记录"), while shown.
  bool isShowingEmptyState() const { return emptyImage_ != nullptr; }

  // Type code of a menu text: 全部记录 "0", 充值记录 "1", 提现记录 "2",
  // 投资记录 "9", 收益记录 "4", 回本记录 "6", 冻结记录 "7", else "0".
  static std::string orderTypeJudge(const std::string& sts);
  // Seconds back of a period text (30天 ... 全部 3650 days); 0 for any other
  // text. "昨天" is not a length: it asks for yesterday on the calendar clock
  // (fundtimes::yesterday), 00:00:00 to its last second.
  static long long periodSeconds(const std::string& time);

  void loadNewData();
  void loadMoreData();

  // Menu.
  long numberOfColumnsInMenu(ui::DropDownMenu& menu) override;
  long numberOfRowsInColumn(ui::DropDownMenu& menu, long column) override;
  std::string titleForRowAtIndexPath(ui::DropDownMenu& menu,
                                     const ui::MenuIndexPath& path) override;
  void didSelectRowAtIndexPath(ui::DropDownMenu& menu, const ui::MenuIndexPath& path) override;

  // Table.
  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

 private:
  void createMenuView();
  void createTableView();
  void load(const ListPaging::Request& request);
  void answered(const ListPaging::Request& request, const std::optional<sys::Value>& answer);
  void failed(const ListPaging::Request& request);
  void showEmptyState(bool show);

  std::string sts_;
  std::optional<std::string> time_;
  std::vector<std::string> stsArray_;
  std::vector<std::string> timeArray_;
  std::shared_ptr<ui::DropDownMenu> menu_;
  std::shared_ptr<PZBaseTableView> tableView_;
  // What the list's inset holds at its foot for the part of it below the view.
  double footClearance_ = 0;
  std::vector<TransactionModel> transactionList_;
  ListPaging paging_{kPageSize};
  std::shared_ptr<ui::ImageView> emptyImage_;
  std::shared_ptr<ui::Label> emptyLabel_;
};

}  // namespace haldren
