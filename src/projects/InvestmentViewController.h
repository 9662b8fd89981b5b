#pragma once
// The bid screen ("投资"): the project's key figures, the amount field with
// the expected income of what is typed, and "确认投标", which checks the
// amount against the least bid and the step of the project's product line
// and pushes the payment with it. Every refusal is the fading red line under
// the table; nothing is sent from here.
//
// The amount must be a whole number of yuan, above 0, at least the least bid
// and a multiple of the step; the payment gets its canonical decimal ("0300"
// goes on as "300"). Without usable limits (no stored controlLine answer)
// no bid is taken and the line says so.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "projects/ProjectText.h"
#include "shell/base/BaseViewController.h"
#include "shell/models/PZBaseModel.h"
#include "shell/widgets/BaseButton.h"

namespace haldren {

class InvestmentViewController : public BaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
 public:
  static constexpr long kIncomeTag = 12345;
  // The line shown when no limits are known for the product line.
  static constexpr const char* kNoLimitsMessage = "暂时无法获取投标限额，请稍后再试";

  InvestmentViewController();
  ~InvestmentViewController() override;

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model) { baseModel_ = std::move(model); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void bidAction();
  void textFieldChanged();
  void tapAction();
  void keyboardWillShow(double keyboardHeight);

  // The expected income of `amountText` for the project.
  std::string incomeText(const std::string& amountText) const;
  // The amount the field holds when it passes the checks, as it goes on.
  std::optional<std::string> checkedAmount() const;

  const std::optional<projecttext::BidLimits>& limits() const { return limits_; }
  const std::optional<std::string>& tipStr() const { return tipStr_; }
  const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
  const std::shared_ptr<ui::Label>& alertLabel() const { return alertLabel_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<BaseButton>& bidButton() const { return bidButton_; }

  long numberOfSections(ui::TableView&) override { return 2; }
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView&, long section) override;
  std::optional<double> heightForFooterInSection(ui::TableView&, long section) override;
  ui::ViewPtr viewForFooterInSection(ui::TableView&, long section) override;

 private:
  void createTableView();
  void refuse(const std::string& message);
  void moveView(double y);

  std::shared_ptr<PZBaseModel> baseModel_;
  std::optional<projecttext::BidLimits> limits_;
  std::optional<std::string> tipStr_;
  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<ui::Label> alertLabel_;
  std::shared_ptr<ui::Label> incomeLabel_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<BaseButton> bidButton_;
  ui::ViewPtr footer_;
};

}  // namespace haldren
