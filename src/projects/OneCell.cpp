/*
 * Lays out and fills one holding card in the investments list. The constructor builds a white card
 * inset 10 points at the sides and 8 at the top and bottom, plus every label. setBaseModel only
 * stores the model and requests layout, so the labels are filled in layoutSubviews through bind.
 * The static helpers turn date strings into seconds and days into remaining-time text, and compute
 * the expected profit. MyProjectViewController also uses secondsOf and productLineName.
 */
#include "projects/OneCell.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/views/Screen.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectText.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

namespace {

std::shared_ptr<ui::Label> addLabel(ui::View& parent, const ui::Rect& frame, double size,
                                    ui::TextAlignment alignment = ui::TextAlignment::Left) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(ui::Font::system(size));
  label->setTextAlignment(alignment);
  parent.addSubview(label);
  return label;
}

void addCaption(ui::View& parent, const ui::Rect& frame, const char* text) {
  auto caption = addLabel(parent, frame, 12, ui::TextAlignment::Center);
  caption->setText(text);
  caption->setTextColor(ui::Color::gray());
}

}  // namespace

OneCell::OneCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  const double W = ui::Screen::main().bounds().width();
  // The card height is kRowHeight - 16, leaving 8 points above and below inside the row.
  backView_ = std::make_shared<ui::View>(ui::Rect(10, 8, W - 20, kRowHeight - 16));
  backView_->setBackgroundColor(ui::Color::whiteColor());
  contentView()->addSubview(backView_);
  auto& card = *backView_;
  // The card rows are split in halves and thirds of the card width; on a 375-wide screen, w = 355,
  // half = 177.5 and third ≈ 118.3.
  const double w = W - 20;
  const double half = w / 2;
  projectLabel_ = addLabel(card, ui::Rect(10, 8, w - 130, 24), 15);
  timeLabel_ = addLabel(card, ui::Rect(w - 120, 8, 110, 24), 13, ui::TextAlignment::Right);
  timeLabel_->setTextColor(projectstyle::kAccent);
  fixedProfitLabel_ = addLabel(card, ui::Rect(0, 44, half, 26), 20, ui::TextAlignment::Center);
  fixedProfitLabel_->setTextColor(projectstyle::kAccent);
  addCaption(card, ui::Rect(0, 70, half, 18), "累计收益(元)");
  dateLabel_ = addLabel(card, ui::Rect(half, 44, half, 26), 15, ui::TextAlignment::Center);
  addCaption(card, ui::Rect(half, 70, half, 18), "收益日期");
  const double third = w / 3;
  rateLabel_ = addLabel(card, ui::Rect(0, 110, third, 26), 15, ui::TextAlignment::Center);
  rateTipLabel_ = addLabel(card, ui::Rect(0, 136, third, 30), 11, ui::TextAlignment::Center);
  rateTipLabel_->setTextColor(ui::Color::gray());
  rateTipLabel_->setNumberOfLines(2);
  expectProfitLabel_ =
      addLabel(card, ui::Rect(third, 110, third, 26), 15, ui::TextAlignment::Center);
  addCaption(card, ui::Rect(third, 136, third, 18), "预期收益(元)");
  investAmountLabel_ =
      addLabel(card, ui::Rect(2 * third, 110, third, 26), 15, ui::TextAlignment::Center);
  addCaption(card, ui::Rect(2 * third, 136, third, 18), "投资金额(元)");
}

void OneCell::setBaseModel(std::shared_ptr<PZBaseModel> model) {
  baseModel_ = std::move(model);
  // Text is not set here; bind runs at the next layout, so a reused cell shows its new model after
  // layout.
  setNeedsLayout();
}

void OneCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  backView_->setBorderWidth(1);
  backView_->setBorderColor(ui::Color::white(0.9));
  backView_->setClipsToBounds(true);
  bind();
}

std::string OneCell::productLineName(long long projectType) {
  return projecttext::productLineName(projectType).value_or("Corvix");
}

double OneCell::secondsOf(const sys::Value& time) {
  // A non-string value, or a string not in the given pattern, yields 0 seconds.
  if (!time.is_string()) return 0;
  const sys::DateFormatter formatter("yyyy-MM-dd HH:mm:ss");
  return std::trunc(formatter.dateFromString(time.get<std::string>()).value_or(0));
}

double OneCell::dateToEnd(int which) const {
  if (!baseModel_) return -1;
  const sys::Value& end = which == 1 ? baseModel_->projectEndTime() : baseModel_->raiseEndTime();
  const double now = std::trunc(sys::CalendarClock::now());
  // Gives a fractional day count, so an end 36 hours away gives 1.5. A missing model gives -1.
  return (secondsOf(end) - now) / 60 / 60 / 24;
}

std::string OneCell::timeLeftText(double days, bool running) {
  char buffer[64];
  // Whole days read "截止" for both states, and the running flag only changes the hour and minute
  // texts.
  if (days >= 1) {
    std::snprintf(buffer, sizeof buffer, "还剩%ld天截止", static_cast<long>(days));
  } else if (days >= 0 && days * 24 >= 1) {
    std::snprintf(buffer, sizeof buffer, running ? "还剩%ld小时到期" : "还剩%ld小时截止",
                  static_cast<long>(days * 24));
  } else if (days >= 0) {
    std::snprintf(buffer, sizeof buffer, running ? "还剩%ld分钟到期" : "还剩%ld分钟截止",
                  static_cast<long>(days * 24 * 60));
  } else {
    // Any negative count shows "待审核", including an end time that did not parse and so counted from
    // 0.
    return "待审核";
  }
  return buffer;
}

std::string OneCell::expectedProfit(const PZBaseModel& p) {
  const float rate = sys::floatValue(p.yearRate()) * 100.0f;
  const double amount = static_cast<double>(sys::floatValue(p.investAmount()));
  double days = 0;
  // A raising holding ('2') estimates its term as projectPeriod months of 30 days. Others use the
  // span between the begin and end times.
  if (sys::intValue(p.sts()) == '2') {
    days = static_cast<double>(sys::intValue(p.projectPeriod())) * 30;
  } else {
    days = (secondsOf(p.projectEndTime()) - secondsOf(p.projectBeginTime())) / 60 / 60 / 24;
  }
  // A rate of 0.1 (10), an amount of 10000 and 365 days give 10 × 10000 / 100 / 365 × 365 = 1000,
  // formatted with "%.2f".
  return projecttext::formatNumber("%.2f", static_cast<double>(rate) * amount / 100 / 365 * days);
}

void OneCell::bind() {
  if (!baseModel_) return;
  const PZBaseModel& p = *baseModel_;
  const long long line = sys::integerValue(p.projectType());
  projectLabel_->setText(productLineName(line) + "-" + shownText(p.projectName()));

  switch (sys::intValue(p.sts())) {
    case '0':
      timeLabel_->setText("已终止");
      break;
    case '1':
      timeLabel_->setText(timeLeftText(dateToEnd(1), true));
      break;
    case '2':
      timeLabel_->setText(timeLeftText(dateToEnd(2), false));
      break;
    case '3':
      timeLabel_->setText("转让中");
      break;
    case '4':
      timeLabel_->setText("已结算");
      break;
    default:
      timeLabel_->setText("");
      break;
  }

  fixedProfitLabel_->setText(shownFigure(p.fixedProfit()).value_or(""));
  const std::string profitDate = shownText(p.profitDate());
  // Keeps at most the first 10 characters, so a value in the "yyyy-MM-dd HH:mm:ss" pattern shows
  // its date part.
  dateLabel_->setText(profitDate.substr(0, std::min<std::size_t>(10, profitDate.size())));

  const float rate = sys::floatValue(p.yearRate()) * 100.0f;
  const float share = sys::floatValue(p.shareRate()) * 100.0f;
  if ((line == 1 || line == 3) && share != 0) {
    const std::string first = projecttext::formatNumber("%.2f", static_cast<double>(rate));
    const std::string second = projecttext::formatNumber("%.2f", static_cast<double>(share));
    ui::AttributedString attributed(first + " + " + second);
    // The range starts at the '+' and covers "+ " and the share. For "8.50 + 2.00", it is {5, 6},
    // or "+ 2.00". Lengths are taken in UTF-16 units.
    attributed.addColor(projectstyle::kAccent,
                        {ui::utf16Length(first) + 1, ui::utf16Length(second) + 2});
    attributed.addFont(ui::Font::system(13),
                       {ui::utf16Length(first) + 1, ui::utf16Length(second) + 2});
    rateLabel_->setAttributedText(attributed);
    rateTipLabel_->setText(kRateAndShareTip);
  } else {
    rateLabel_->setText(projecttext::formatNumber("%.2f", static_cast<double>(rate)));
    rateTipLabel_->setText(kRateTip);
  }

  expectProfitLabel_->setText(expectedProfit(p));
  // The amount is cut to a whole number, so 5000.9 shows as "5000".
  investAmountLabel_->setText(std::to_string(static_cast<long>(sys::floatValue(p.investAmount()))));
}

}  // namespace haldren
