#pragma once
// The row of the member's investment lists: product line and name, the
// state or the time left, the profit so far and its date, the rates, the
// expected profit and the amount invested of one holding. Every label is
// written on each binding, so a reused row never keeps another holding's
// texts.
#include <memory>
#include <string>

#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class OneCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "OneCell";
  static constexpr double kRowHeight = 206;
  static constexpr const char* kRateTip = "年化收益率（%）";
  static constexpr const char* kRateAndShareTip = "年化收益率+收益分红（%）";

  explicit OneCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                   std::string reuseIdentifier = kIdentifier);

  const std::shared_ptr<PZBaseModel>& baseModel() const { return baseModel_; }
  void setBaseModel(std::shared_ptr<PZBaseModel> model);

  void layoutSubviews() override;

  // Days left to `projectEndTime` (which 1) or to `raiseEndTime` (any other),
  // as a fraction of days from now; negative when past or unreadable.
  double dateToEnd(int which) const;
  // The time-left text for a holding in state '1' (running) or '2' (raising).
  static std::string timeLeftText(double days, bool running);
  // Expected profit of the holding, "%.2f".
  static std::string expectedProfit(const PZBaseModel& holding);
  // "Corvix", "转让项目", ...; "Corvix" for an unknown line.
  static std::string productLineName(long long projectType);
  // Seconds since 1970 of a "yyyy-MM-dd HH:mm:ss" text in the client's zone; 0
  // when unreadable.
  static double secondsOf(const sys::Value& time);

  const std::shared_ptr<ui::View>& backView() const { return backView_; }
  const std::shared_ptr<ui::Label>& projectLabel() const { return projectLabel_; }
  const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<ui::Label>& fixedProfitLabel() const { return fixedProfitLabel_; }
  const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
  const std::shared_ptr<ui::Label>& rateLabel() const { return rateLabel_; }
  const std::shared_ptr<ui::Label>& rateTipLabel() const { return rateTipLabel_; }
  const std::shared_ptr<ui::Label>& expectProfitLabel() const { return expectProfitLabel_; }
  const std::shared_ptr<ui::Label>& investAmountLabel() const { return investAmountLabel_; }

 private:
  void bind();

  std::shared_ptr<PZBaseModel> baseModel_;
  std::shared_ptr<ui::View> backView_;
  std::shared_ptr<ui::Label> projectLabel_, timeLabel_, fixedProfitLabel_, dateLabel_, rateLabel_,
      rateTipLabel_, expectProfitLabel_, investAmountLabel_;
};

}  // namespace haldren
