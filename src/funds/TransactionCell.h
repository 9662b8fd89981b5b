#pragma once
// A fund-flow row, 51 points high: kind, date (the first ten characters of
// the time), amount ("￥%@元") and state ("成功"), set at every layout.
#include <memory>

#include "funds/TransactionModel.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class TransactionCell : public ui::TableViewCell {
 public:
  TransactionCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  const TransactionModel& model() const { return model_; }
  void setModel(TransactionModel model);

  void layoutSubviews() override;

  const std::shared_ptr<ui::Label>& transactionLabel() const { return transactionLabel_; }
  const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<ui::Label>& amountLabel() const { return amountLabel_; }
  const std::shared_ptr<ui::Label>& stateLabel() const { return stateLabel_; }

 private:
  TransactionModel model_;
  std::shared_ptr<ui::Label> transactionLabel_;
  std::shared_ptr<ui::Label> timeLabel_;
  std::shared_ptr<ui::Label> amountLabel_;
  std::shared_ptr<ui::Label> stateLabel_;
};

}  // namespace haldren
