#pragma once
// The investor records of a project ("投资记录"): who invested, how much and
// on which day, under a header "投资人 / 投资金额 / 投资时间". The detail sets
// the project's record; the list is asked for once, when the view loads
// (`projectInvestorsList`, rows from element 1).
#include <memory>
#include <vector>

#include "platform/ui/lists/TableView.h"
#include "projects/InvestRecordModel.h"
#include "shell/base/BaseViewController.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class InvestRecordViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
 public:
  InvestRecordViewController();

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model) { baseModel_ = std::move(model); }
  const std::vector<InvestRecordModel>& investRecordDatas() const { return investRecordDatas_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

  void viewDidLoad() override;

  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView&, long section) override;

 private:
  void loadData();

  std::shared_ptr<PZBaseModel> baseModel_;
  std::vector<InvestRecordModel> investRecordDatas_;
  std::shared_ptr<ui::TableView> tableView_;
};

}  // namespace haldren
