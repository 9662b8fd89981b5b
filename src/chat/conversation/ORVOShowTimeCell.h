#pragma once
// A row of centred grey text between messages: a time row, an event row (a
// group change) or an error row of the message list.
#include <memory>

#include "chat/common/ORVOChatModel.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ORVOShowTimeCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "timeCell";
  static constexpr double kFontSize = 14;

  ORVOShowTimeCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                   std::string reuseIdentifier = kIdentifier);

  const std::shared_ptr<ui::Label>& messageTimeLabel() const { return messageTimeLabel_; }
  const ORVOChatModelPtr& model() const { return model_; }
  // Stores the model and sizes the label to its friendly time (the label
  // then shows the time's seconds).
  void setCellData(const ORVOChatModelPtr& model);
  void setContentFram();

 private:
  std::shared_ptr<ui::Label> messageTimeLabel_;
  ORVOChatModelPtr model_;
};

}  // namespace haldren
