/*
 * Draws the round badge as a white circle with a red border, clipped to its bounds, with five
 * labels placed at fixed fractions of the frame's width (and height, for the period row). Each
 * label starts with sample text until setBaseModel overwrites it from a project record. The rate
 * label carries two fonts, so the share part after the annual rate is set in a smaller size. draw
 * only returns the wave's geometry and colour for the caller to stroke; it paints nothing itself.
 */
#include "projects/TopCircleView.h"

#include <cmath>

#include "projects/ProjectCells.h"
#include "projects/ProjectText.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

using haldren::projecttext::format;

namespace {
const ui::Color kWaveBlue = ui::Color::rgb(0.2627, 0.5686, 0.8549);

// Uses `tailFont` for everything from `tailFrom` to the end of `whole`, and the label's own font
// before that; `tailFrom` must not exceed the length of `whole`.
ui::AttributedString rateText(const std::string& whole, std::size_t tailFrom,
                              const ui::Font& tailFont) {
  ui::AttributedString text(whole);
  text.addFont(tailFont, {tailFrom, projecttext::length(whole) - tailFrom});
  return text;
}
}  // namespace

TopCircleView::TopCircleView(const ui::Rect& frame)
    : ui::View(frame), width_(frame.width()), height_(frame.height()) {
  const double w = width_;
  const double h = height_;
  setBackgroundColor(ui::Color::whiteColor());
  setCornerRadius(w / 2);
  setBorderWidth(1);
  setBorderColor(ui::Color::red());
  setClipsToBounds(true);

  profitRateLabel_ = std::make_shared<ui::Label>(ui::Rect(w / 6, w / 12, 2 * w / 3, w / 3));
  profitRateLabel_->setTextColor(ui::Color::red());
  profitRateLabel_->setTextAlignment(ui::TextAlignment::Center);
  profitRateLabel_->setFont(figureFont(36));
  // "28%" is three long, so the "+20%" tail gets the 18-point font and the rate keeps the 36-point
  // one.
  profitRateLabel_->setAttributedText(rateText("28%+20%", 3, figureFont(18)));
  addSubview(profitRateLabel_);

  yearRateLabel_ = std::make_shared<ui::Label>(ui::Rect(w / 5, w / 3, 3 * w / 5, w / 8));
  yearRateLabel_->setTextColor(ui::Color::gray());
  yearRateLabel_->setFont(ui::Font::system(14));
  yearRateLabel_->setText("年化收益");
  addSubview(yearRateLabel_);

  shareRateLabel_ = std::make_shared<ui::Label>(ui::Rect(4.75 * w / 6, w / 4, 30, 15));
  shareRateLabel_->setTextColor(ui::Color::whiteColor());
  shareRateLabel_->setBackgroundColor(ui::Color::red());
  shareRateLabel_->setCornerRadius(4);
  shareRateLabel_->setClipsToBounds(true);
  shareRateLabel_->setTextAlignment(ui::TextAlignment::Center);
  shareRateLabel_->setFont(ui::Font::system(12));
  shareRateLabel_->setText("分红");
  addSubview(shareRateLabel_);

  interestLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 13 * w / 24, w, w / 8));
  interestLabel_->setTextColor(ui::Color::gray());
  interestLabel_->setTextAlignment(ui::TextAlignment::Center);
  interestLabel_->setFont(ui::Font::system(15));
  interestLabel_->setText("每日预估付息：123.55元");
  addSubview(interestLabel_);

  periodLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 12 * h / 16, w, w / 8));
  periodLabel_->setTextColor(ui::Color::whiteColor());
  periodLabel_->setTextAlignment(ui::TextAlignment::Center);
  periodLabel_->setFont(ui::Font::system(15));
  periodLabel_->setText("期限：12个月");
  addSubview(periodLabel_);
}

void TopCircleView::setBaseModel(const PZBaseModel& model) {
  const double rate = sys::doubleValue(model.yearRate());
  // The annual rate is a fraction, rounded to a whole percent: 0.12 gives "12%".
  const std::string ratePart = format("%ld%%", std::lround(rate * 100));
  const double base =
      sys::doubleValue(model.applyAmount()) + sys::doubleValue(model.marginAmount());
  // Daily interest over applied plus margin amount: rate 0.12 on 100000 + 20000 gives 14400 / 365,
  // shown as "39.45".
  interestLabel_->setText(format("每日预估付息：%.2f元", rate * base / 365));

  const float share = sys::floatValue(model.shareRate());
  // A share rate of zero gives the plain rate and hides the share tag; otherwise the tail is
  // measured from the end of `ratePart`, so "12%+20%" sets "+20%" smaller.
  if (share != 0) {
    const std::string sharePart = format("+%ld%%", std::lround(static_cast<double>(share) * 100));
    profitRateLabel_->setAttributedText(
        rateText(ratePart + sharePart, projecttext::length(ratePart), ui::Font::system(18)));
    shareRateLabel_->setHidden(false);
    yearRateLabel_->setTextAlignment(ui::TextAlignment::Left);
  } else {
    profitRateLabel_->setText(ratePart);
    shareRateLabel_->setHidden(true);
    yearRateLabel_->setTextAlignment(ui::TextAlignment::Center);
  }
  periodLabel_->setText("期限：" + shownFigure(model.projectPeriod(), "", "个月"));
}

// The two end points lie past the left and right edges (-10 and w + 15), so the clipped circle
// shows the curve running edge to edge. The controls at 14/16 and 12/16 of the height make it dip
// and then rise.
TopCircleView::Wave TopCircleView::draw() const {
  const double w = width_;
  const double h = height_;
  return {{-10, 13 * h / 16},
          {w / 3, 14 * h / 16},
          {2 * w / 3, 12 * h / 16},
          {w + 15, 13 * h / 16},
          w / 8,
          kWaveBlue};
}

}  // namespace haldren
