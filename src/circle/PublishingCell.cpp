/*
 * Builds the two-figure show-off row by handing the shared row cell a layout derived from the
 * row's width, with the composer presented undimmed.
 */
#include "circle/PublishingCell.h"

#include "platform/ui/views/Screen.h"

namespace haldren {

namespace {

ShowOffRowCell<2, &ShowOffFigures::forProjectSmall>::Layout publishingRowLayout(double width) {
  // A width of 0 or less falls back to the screen; 375 points gives columns 96.33 wide at x 43 and
  // 139.33.
  const double w = width > 0 ? width : ui::Screen::main().bounds().width();
  // Three columns' room, two used, from 43 points in.
  return {w, 43, (w - 86) / 3, 36, 62};
}

}  // namespace

PublishingCell::PublishingCell(ui::TableViewCellStyle style, std::string reuseIdentifier,
                               double width)
    : ShowOffRowCell(style, std::move(reuseIdentifier), publishingRowLayout(width), false) {}

}  // namespace haldren
