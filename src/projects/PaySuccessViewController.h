#pragma once
// The end of a bid ("投资"): the amount invested and a summary of the
// project that took it (rates, name, product line, collateral, repayment
// method, the borrower and the borrower's real-name state). No back button:
// the confirm row "确认" returns the stack to its root.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/lists/TableView.h"
#include "shell/base/BaseViewController.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class PaySuccessViewController : public BaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
 public:
  static constexpr std::size_t kRows = 9;

  PaySuccessViewController();

  const std::string& bidAmount() const { return bidAmount_; }
  void setBidAmount(const std::string& amount) { bidAmount_ = amount; }
  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model) { baseModel_ = std::move(model); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  const std::array<std::string, kRows>& leftArr() const { return leftArr_; }
  // The values of the summary rows; absent without a record.
  const std::optional<std::array<std::string, kRows>>& rightArr() const { return rightArr_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

  // The values of the summary for a record.
  static std::array<std::string, kRows> summary(const PZBaseModel& model);

  long numberOfSections(ui::TableView&) override { return 3; }
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView&, long section) override;
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

 private:
  std::string bidAmount_;
  std::shared_ptr<PZBaseModel> baseModel_;
  std::array<std::string, kRows> leftArr_;
  std::optional<std::array<std::string, kRows>> rightArr_;
  std::shared_ptr<ui::TableView> tableView_;
};

}  // namespace haldren
