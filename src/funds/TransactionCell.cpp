/*
 * A table cell showing one fund-flow row in four equal columns: kind, date, amount and state. The
 * constructor builds the labels once. `setModel` only stores the row and asks for layout, and
 * `layoutSubviews` turns the stored values into label texts. A reused cell therefore shows only
 * its newest row.
 */
#include "funds/TransactionCell.h"

#include "platform/ui/views/Screen.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

namespace {

// The first `count` characters of a UTF-8 text (all of it when shorter).
std::string firstCharacters(const std::string& text, std::size_t count) {
  // `seen` counts characters, not bytes. Continuation bytes (10xxxxxx) are skipped, so a
  // multi-byte character is never split.
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The text is cut at the start of character number `count`. For example, a time of the form
    // "yyyy-MM-dd HH:mm:ss" keeps its first 10 characters, the date.
    if (seen++ == count) return text.substr(0, i);
  }
  return text;
}

}  // namespace

TransactionCell::TransactionCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double w = ui::Screen::main().bounds().size.width;
  // The margins are 10 points on each side. On a 375-point screen each column is 88.75 wide,
  // starting at x = 10, 98.75, 187.5 and 276.25.
  const double column = (w - 20) / 4;
  auto make = [&](double x, ui::TextAlignment alignment) {
    // The 51-point label height matches the row height the transaction list returns.
    auto label = std::make_shared<ui::Label>(ui::Rect{10 + x, 0, column, 51});
    label->setFont(ui::Font::system(14));
    label->setTextAlignment(alignment);
    contentView()->addSubview(label);
    return label;
  };
  transactionLabel_ = make(0, ui::TextAlignment::Left);
  timeLabel_ = make(column, ui::TextAlignment::Center);
  amountLabel_ = make(2 * column, ui::TextAlignment::Center);
  amountLabel_->setTextColor(ui::Color::rgb(0.99, 0.17, 0.03, 1));
  stateLabel_ = make(3 * column, ui::TextAlignment::Right);
  stateLabel_->setTextColor(ui::Color::gray());
}

void TransactionCell::setModel(TransactionModel model) {
  model_ = std::move(model);
  // The texts are written at the next layout, not here.
  setNeedsLayout();
}

void TransactionCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Every row sets its own kind, so a reused cell never shows the last row's.
  transactionLabel_->setText(TransactionModel::kindText(model_.orderType));
  const std::string time = shownText(model_.orderTime);
  timeLabel_->setText(firstCharacters(time, 10));
  amountLabel_->setText(shownFigure(model_.amount, "￥", "元"));
  stateLabel_->setText(TransactionModel::stateText(model_.sts));
}

}  // namespace haldren
