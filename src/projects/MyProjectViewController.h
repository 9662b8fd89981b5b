#pragma once
// The page of one holding ("我的项目"): its profit so far and floating profit,
// the days left and eleven rows from the project's name to its borrower. On
// opening it asks `isUserCanInitTransferProject` whether the holding may be
// offered for transfer; when the server answers 0 the row "转让状态：" reads
// "可转让" and the blue button "转让" under the rows opens the transfer
// screen. Any other answer, or none, leaves "不可转让" and no button.
#include <array>
#include <memory>
#include <string>

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/TableView.h"
#include "shell/base/BaseViewController.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class MyProjectViewController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
 public:
  static constexpr std::array<const char*, 11> kCaptions = {
      "项目名称：", "项目类型：", "项目状态：", "转让状态：", "原投资额：", "在投金额：",
      "年化收益：", "收益分红：", "投资时间：", "到期时间：", "借款人："};

  MyProjectViewController() = default;

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model) { baseModel_ = std::move(model); }

  void viewDidLoad() override;

  // "%ld天" of the whole days left to the end time, "-" under a day.
  std::string surplusTime() const;
  // The transfer button: opens the transfer screen when allowed.
  void transferAction();

  bool isCanTransfer() const { return isCanTransfer_; }
  const std::string& transferStr() const { return transferStr_; }
  // The value of detail row `row` (0 to 10).
  const std::string& rightText(std::size_t row) const { return rightArr_.at(row); }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<ui::Button>& transferButton() const { return transferButton_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }

  long numberOfSections(ui::TableView&) override { return 2; }
  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;
  std::optional<double> heightForFooterInSection(ui::TableView& table, long section) override;
  ui::ViewPtr viewForFooterInSection(ui::TableView& table, long section) override;

 private:
  void _createTableView();
  void _createIndicatorView();
  void whetherCanTransferProject();
  void transferChecked(const std::optional<sys::Value>& answer);
  void styleTransferButton();

  std::shared_ptr<PZBaseModel> baseModel_;
  std::array<std::string, 11> rightArr_;
  std::string transferStr_ = "不可转让";
  bool isCanTransfer_ = false;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::Button> transferButton_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
};

}  // namespace haldren
