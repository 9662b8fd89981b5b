#pragma once
// A tab of the show-off screen: the member's own projects in one state, those
// he initiated first and those he took part in after them, each group in the
// server's order, one show-off row each (OtherTypeCell). Opening the tab
// sends `userParticipateProjectList` and, once it succeeds,
// `userInitiateProjectList` with the same state; the rows carry in `markStr`
// the number of the command they came from ("6130", "6140"). A tap on a row
// opens the project. The tab loads once, when its view is built.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/lists/TableView.h"
#include "shell/base/BaseViewController.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class PubBaseViewController : public BaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
 public:
  using Rows = std::vector<std::shared_ptr<PZBaseModel>>;
  static constexpr int kPageSize = 30;

  // `sts`: the state sent, as a character code ('%' for every state).
  PubBaseViewController(int sts, std::string tabTitle);

  void viewDidLoad() override;

  // Builds the list once.
  void createTableView();
  // The projects taken part in; on success, the initiated ones.
  void loadUserParticipateProjectList(int sts);
  void loadUserInitiateProjectList(int sts);

  int sts() const { return sts_; }
  const Rows& data() const { return data_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

 private:
  sys::Value listParameters(int sts) const;
  // The rows of a list answer, each marked with `mark`; absent, with the
  // failure shown, when the answer failed.
  static std::optional<Rows> rowsOf(const std::optional<sys::Value>& answer, const char* mark);

  int sts_;
  std::shared_ptr<ui::TableView> tableView_;
  Rows data_;
  std::optional<Rows> launchedData_;  // the taken-part rows, once they came
};

// The four tabs: every state, running, raising, settled.
class AllViewController : public PubBaseViewController {
 public:
  AllViewController() : PubBaseViewController('%', "全部") {}
};
class RunningViewController : public PubBaseViewController {
 public:
  RunningViewController() : PubBaseViewController('1', "运行中") {}
};
class RaiseViewController : public PubBaseViewController {
 public:
  RaiseViewController() : PubBaseViewController('2', "募集中") {}
};
class HistoryViewController : public PubBaseViewController {
 public:
  HistoryViewController() : PubBaseViewController('4', "历史") {}
};

}  // namespace haldren
