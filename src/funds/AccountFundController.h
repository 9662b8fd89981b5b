#pragma once
// "资金情况": the member's four fund figures from the Mine tab's shared record
// (available balance, current investment, frozen funds, loan funds still to
// invest), each leading on: the balance screen, my investments, the frozen
// funds' flow, and an offer to go investing. Sends nothing.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/alerts/AlertView.h"
#include "shell/base/BaseViewController.h"
#include "shell/base/PZBaseTableView.h"
#include "shell/models/MineModel.h"

namespace haldren {

class AccountFundTableView : public PZBaseTableView, public ui::AlertViewDelegate {
 public:
  AccountFundTableView(const ui::Rect& frame, ui::TableViewStyle style);

  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }
  void setMineModel(std::shared_ptr<MineModel> model) { mineModel_ = std::move(model); }
  const std::vector<std::string>& titleArray() const { return titleArray_; }

  using ui::TableView::cellForRowAtIndexPath;
  using ui::TableView::numberOfRowsInSection;
  using ui::TableView::numberOfSections;
  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
  // The offer: "去理财" (index 1) leaves for the financing tab of a new shell.
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

  static ui::Color figureColor() { return ui::Color::rgb(0.99, 0.17, 0.03, 1); }
  // The figure a row shows: the field as sent ("%@"), empty when missing.
  std::string figureText(long row) const;

 private:
  void push(const ui::ViewControllerPtr& screen);

  std::shared_ptr<MineModel> mineModel_;
  std::vector<std::string> titleArray_;
};

class AccountFundController : public BaseViewController, public MineModelHolder {
 public:
  AccountFundController() = default;

  void viewDidLoad() override;

  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }
  void setMineModel(std::shared_ptr<MineModel> model) override { mineModel_ = std::move(model); }
  const std::shared_ptr<AccountFundTableView>& tableView() const { return tableView_; }

 private:
  std::shared_ptr<MineModel> mineModel_;
  std::shared_ptr<AccountFundTableView> tableView_;
};

}  // namespace haldren
