#pragma once
// A page of the member's investments: his holdings in one state, one row
// each (OneCell), loaded with `userParticipateProjectList` page by page
// (ListPaging: a pull refreshes, the end of the list asks for the next page,
// answers of an older refresh are dropped, the page advances only when its
// rows are applied). A page without holdings shows "暂无记录". A tap on a
// row opens the holding's page (MyProjectViewController). The answer's
// `timeStamp` is put on the last row.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "shell/base/PZBaseTableView.h"
#include "shell/command/ListPaging.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class MyInvBaseViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
 public:
  using Rows = std::vector<std::shared_ptr<PZBaseModel>>;
  static constexpr int kPageSize = 10;

  // `sts`: the state asked for, as a character code.
  explicit MyInvBaseViewController(int sts);

  void viewDidLoad() override;

  // Builds the page's hidden table.
  void createTableView();
  // Page 1 of the holdings in state `sts` (a refresh).
  void loadUserParticipateProjectList(int sts);
  // The page after the last one applied.
  void loadMore();

  int sts() const { return sts_; }
  const Rows& data() const { return data_; }
  const std::shared_ptr<PZBaseTableView>& tableView() const { return tableView_; }
  // The "暂无记录" display (null until an empty page 1).
  const std::shared_ptr<ui::View>& noDataView() const { return noDataView_; }
  const ListPaging& paging() const { return paging_; }

  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

 private:
  void send(const ListPaging::Request& request);
  void answered(const ListPaging::Request& request, const std::optional<sys::Value>& answer);
  void showNoData(bool show);

  int sts_;
  Rows data_;
  std::shared_ptr<PZBaseTableView> tableView_;
  std::shared_ptr<ui::View> noDataView_;
  ListPaging paging_{kPageSize};
};

// The four pages of "我的投资": running, raising, in transfer, history.
class OneViewController : public MyInvBaseViewController {
 public:
  OneViewController() : MyInvBaseViewController('1') {}
};
class TwoViewController : public MyInvBaseViewController {
 public:
  TwoViewController() : MyInvBaseViewController('2') {}
};
class ThreeViewController : public MyInvBaseViewController {
 public:
  ThreeViewController() : MyInvBaseViewController('3') {}
};
class FourViewController : public MyInvBaseViewController {
 public:
  FourViewController() : MyInvBaseViewController('0') {}
};

}  // namespace haldren
