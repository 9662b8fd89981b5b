/*
 * A table cell holding one grey spinner that starts at construction and keeps showing when
 * stopped; startLoading restarts it.
 */
#include "chat/conversation/ORVOLoadMessageTableViewCell.h"

#include "platform/ui/views/Screen.h"

namespace haldren {

ORVOLoadMessageTableViewCell::ORVOLoadMessageTableViewCell(ui::TableViewCellStyle style,
                                                           std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double width = ui::Screen::main().bounds().width();
  // Centred on the screen's width, not the cell's: on a 375-wide screen x is 177.5.
  loadIndicator_ =
      std::make_shared<ui::ActivityIndicatorView>(ui::Rect(width / 2 - 10, 10, 20, 20));
  loadIndicator_->setStyle(ui::ActivityIndicatorStyle::Gray);
  loadIndicator_->setHidesWhenStopped(false);
  loadIndicator_->startAnimating();
  addSubview(loadIndicator_);
  setBackgroundColor(ui::Color::clear());
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void ORVOLoadMessageTableViewCell::startLoading() {
  loadIndicator_->startAnimating();
}

}  // namespace haldren
