#pragma once
// The round badge at the top of the detail of the member's own project: the
// annual rate in large figures (with the profit-share rate appended when the
// project has one), an estimate of the daily interest over the whole
// project, and the period in months, over a blue wave across the circle's
// lower part. Percentages are rounded to the nearest whole number.
#include <memory>

#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"
#include "shell/models/PZBaseModel.h"

namespace haldren {

class TopCircleView : public ui::View {
 public:
  // The wave: a cubic curve from `from` to `to`.
  struct Wave {
    ui::Point from, control1, control2, to;
    double lineWidth = 0;
    ui::Color color;
  };

  // Built for a square frame.
  explicit TopCircleView(const ui::Rect& frame);

  // Fills the labels from the record (the view keeps no reference to it).
  void setBaseModel(const PZBaseModel& model);

  Wave draw() const;

  const std::shared_ptr<ui::Label>& profitRateLabel() const { return profitRateLabel_; }
  const std::shared_ptr<ui::Label>& yearRateLabel() const { return yearRateLabel_; }
  const std::shared_ptr<ui::Label>& shareRateLabel() const { return shareRateLabel_; }
  const std::shared_ptr<ui::Label>& interestLabel() const { return interestLabel_; }
  const std::shared_ptr<ui::Label>& periodLabel() const { return periodLabel_; }

 private:
  double width_ = 0;
  double height_ = 0;
  std::shared_ptr<ui::Label> profitRateLabel_, yearRateLabel_, shareRateLabel_, interestLabel_,
      periodLabel_;
};

}  // namespace haldren
