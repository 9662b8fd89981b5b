#pragma once
// The plain chat's row of a message from anyone else: avatar on the left,
// the bubble at the container's left.
#include <string>

#include "chat/plain/ChatTextCell.h"

namespace haldren {

class OtherChatCell : public ChatTextCell {
 public:
  static constexpr const char* kIdentifier = "OtherChatCell";

  explicit OtherChatCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                         std::string reuseIdentifier = kIdentifier)
      : ChatTextCell(style, std::move(reuseIdentifier)) {}

 protected:
  void layoutSides(double width, double height) override;
  void layoutBubble(double width, double height, double characters) override;
};

}  // namespace haldren
