#pragma once
// A row of the follows list: the member's avatar (a tap enlarges it) and
// nickname. Its follow button is hidden at every layout pass: the row shows
// avatar and nickname only.
#include <memory>

#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "shell/widgets/ZoomImageView.h"

namespace haldren {

class MyAttentionCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "MyAttentionCell";
  static constexpr double kHeight = 60;

  MyAttentionCell();
  void layoutSubviews() override;

  const std::shared_ptr<ZoomImageView>& userPhoto() const { return userPhoto_; }
  const std::shared_ptr<ui::Label>& userNameLabel() const { return userNameLabel_; }
  const std::shared_ptr<ui::Button>& attentionButton() const { return attentionButton_; }

 private:
  std::shared_ptr<ZoomImageView> userPhoto_;
  std::shared_ptr<ui::Label> userNameLabel_;
  std::shared_ptr<ui::Button> attentionButton_;
};

}  // namespace haldren
