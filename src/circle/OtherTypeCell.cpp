/*
 * Builds the three-figure show-off row with a layout taken from the screen width and a thin
 * white-bordered publish button.
 */
#include "circle/OtherTypeCell.h"

#include "platform/ui/views/Screen.h"

namespace haldren {

namespace {

ShowOffRowCell<3, &ShowOffFigures::forProject>::Layout projectRowLayout(double width) {
  // Four columns' room, three used, from 24 points in.
  return {width, 24, (width - 48) / 4, 37, 66};
}

}  // namespace

OtherTypeCell::OtherTypeCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ShowOffRowCell(style, std::move(reuseIdentifier),
                     projectRowLayout(ui::Screen::main().bounds().width()), true) {
  pubButton()->setCornerRadius(1);
  pubButton()->setBorderWidth(1);
  pubButton()->setBorderColor(ui::Color::whiteColor());
  pubButton()->setClipsToBounds(true);
}

}  // namespace haldren
