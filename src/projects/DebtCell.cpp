/*
 * Builds a repayment row with three labels sized from the main screen's width and fills them from
 * its model whenever the cell lays out. setBaseModel and setFlag only store the value and mark the
 * cell for layout, so bind runs once in layoutSubviews with whichever model and flag were set
 * last, whatever order they came in.
 */
#include "projects/DebtCell.h"

#include "platform/ui/views/Screen.h"
#include "projects/ProjectStyle.h"
#include "shell/utilities/GetDeviceIPAdress.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

DebtCell::DebtCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // With W = 375 the name label is 345 wide and the figure label starts at 75 and is 285 wide.
  const double W = ui::Screen::main().bounds().width();
  nameLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 10, W - 30, 25));
  nameLabel_->setFont(ui::Font::named(projectstyle::kRoundFont, 17));
  contentView()->addSubview(nameLabel_);
  descLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 45, 60, 25));
  descLabel_->setTextColor(ui::Color::gray());
  contentView()->addSubview(descLabel_);
  interestLabel_ = std::make_shared<ui::Label>(ui::Rect(75, 45, W - 90, 25));
  interestLabel_->setFont(ui::Font::named(projectstyle::kRoundFont, 17));
  contentView()->addSubview(interestLabel_);
}

void DebtCell::setBaseModel(std::shared_ptr<PZBaseModel> model) {
  baseModel_ = std::move(model);
  setNeedsLayout();
}

void DebtCell::setFlag(int flag) {
  flag_ = flag;
  setNeedsLayout();
}

void DebtCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  bind();
}

void DebtCell::bind() {
  // Without a model the labels keep whatever text they last showed.
  if (!baseModel_) return;
  const sys::Value& name = baseModel_->projectName();
  const std::string raw = shownText(name);
  nameLabel_->setText(GetDeviceIPAdress::replaceUnicode(raw).value_or(raw));
  const sys::Value& amount =
      flag_ == 1 ? baseModel_->investAmount() : baseModel_->totalFixedProfit();
  descLabel_->setText(flag_ == 1 ? "本金：" : "收益：");
  // The colour ranges are counted in UTF-16 units: for "1,000.00" the figure spans 0 to 8 in the
  // accent colour and the "元" at 8 is black.
  const std::string figure = shownFigure(amount).value_or("-");
  ui::AttributedString text(figure + "元");
  text.addColor(projectstyle::kAccent, {0, ui::utf16Length(figure)});
  text.addColor(ui::Color::black(), {ui::utf16Length(figure), 1});
  interestLabel_->setAttributedText(text);
}

}  // namespace haldren
