#pragma once
// A row of the repayment plan: the project's name and, on the unpaid page
// (flag 1), "本金：" with the principal, on the paid page (flag 2), "收益："
// with the income, each followed by a black "元".
#include <memory>

#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class DebtCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "DebtCell";
  static constexpr double kRowHeight = 80;

  explicit DebtCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                    std::string reuseIdentifier = kIdentifier);

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model);
  int flag() const { return flag_; }
  void setFlag(int flag);

  void layoutSubviews() override;

  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& descLabel() const { return descLabel_; }
  const std::shared_ptr<ui::Label>& interestLabel() const { return interestLabel_; }

 private:
  void bind();

  std::shared_ptr<PZBaseModel> baseModel_;
  int flag_ = 1;
  std::shared_ptr<ui::Label> nameLabel_, descLabel_, interestLabel_;
};

}  // namespace haldren
