#pragma once
// One row of the recent contacts: the default avatar, the conversation's
// title, the summary of its latest message and the friendly time of it.
#include <memory>
#include <string>

#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class LinkmanCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "LinkmanCell";
  static constexpr const char* kDefaultAvatar = "默认头像50px.png";

  explicit LinkmanCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                       std::string reuseIdentifier = kIdentifier);

  // Every row shows the default avatar.
  void layoutSubviews() override;

  const std::shared_ptr<ui::ImageView>& headImg() const { return headImg_; }
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& tipLabel() const { return tipLabel_; }
  const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }

 private:
  std::shared_ptr<ui::ImageView> headImg_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> tipLabel_;
  std::shared_ptr<ui::Label> timeLabel_;
};

}  // namespace haldren
