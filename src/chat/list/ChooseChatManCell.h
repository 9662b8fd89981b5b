#pragma once
// A row of the partner picker: the member's avatar, his name and a check box
// that only shows whether the row is ticked (it has no action of its own).
#include <memory>

#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ChooseChatManCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "ChooseChatManCell";

  explicit ChooseChatManCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                             std::string reuseIdentifier = kIdentifier);

  const std::shared_ptr<ui::ImageView>& headImg() const { return headImg_; }
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Button>& selectButton() const { return selectButton_; }

 private:
  std::shared_ptr<ui::ImageView> headImg_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Button> selectButton_;
};

}  // namespace haldren
