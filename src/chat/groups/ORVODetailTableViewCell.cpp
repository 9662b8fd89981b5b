/*
 * Builds the 57-point detail row at full screen width, with a switch at the right edge of the
 * content view and a grey hairline added to the cell itself.
 */
#include "chat/groups/ORVODetailTableViewCell.h"

#include "platform/ui/views/Screen.h"

namespace haldren {

ORVODetailTableViewCell::ORVODetailTableViewCell(ui::TableViewCellStyle style,
                                                 std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double width = ui::Screen::main().bounds().width();
  setFrame({0, 0, width, kHeight});
  // At a width of 375, the switch spans x 309 to 360, which leaves 15 points at the right edge. It
  // spans y 13 to 44, which leaves 13 points above and below it in the 57-point row.
  switchView_ = std::make_shared<ui::Switch>(ui::Rect(width - 66, 13, 51, 31));
  contentView()->addSubview(switchView_);
  auto line = std::make_shared<ui::View>(ui::Rect(0, 56, width, 0.5));
  line->setBackgroundColor(ui::Color::rgb(208.0 / 255, 208.0 / 255, 207.0 / 255));
  addSubview(line);
}

}  // namespace haldren
