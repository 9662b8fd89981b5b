#pragma once
// A row of the group settings (54 points): a title and a text field that
// only displays (the group's name on the first row).
#include <memory>
#include <string>

#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"

namespace haldren {

class ORVOGroupSettingCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "groupCell";
  static constexpr double kHeight = 54;

  explicit ORVOGroupSettingCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                std::string reuseIdentifier = kIdentifier);

  const std::shared_ptr<ui::Label>& groupTitle() const { return groupTitle_; }
  const std::shared_ptr<ui::TextField>& groupName() const { return groupName_; }

 private:
  std::shared_ptr<ui::Label> groupTitle_;
  std::shared_ptr<ui::TextField> groupName_;
};

}  // namespace haldren
