/*
 * Sizes the row to the screen width, with a 120-point title on the left and a disabled field
 * filling the rest up to a 15-point right margin.
 */
#include "chat/groups/ORVOGroupSettingCell.h"

#include "platform/ui/views/Screen.h"

namespace haldren {

ORVOGroupSettingCell::ORVOGroupSettingCell(ui::TableViewCellStyle style,
                                           std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double width = ui::Screen::main().bounds().width();
  setFrame({0, 0, width, kHeight});
  groupTitle_ = std::make_shared<ui::Label>(ui::Rect(15, 12, 120, 30));
  groupName_ = std::make_shared<ui::TextField>(ui::Rect(135, 12, width - 150, 30));
  groupName_->setEnabled(false);
  contentView()->addSubview(groupTitle_);
  contentView()->addSubview(groupName_);
}

}  // namespace haldren
