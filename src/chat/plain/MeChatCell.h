#pragma once
// The plain chat's row of a message the member sent: avatar on the right,
// the bubble against the container's right edge.
#include <string>

#include "chat/plain/ChatTextCell.h"

namespace haldren {

class MeChatCell : public ChatTextCell {
 public:
  static constexpr const char* kIdentifier = "MeChatCell";

  explicit MeChatCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                      std::string reuseIdentifier = kIdentifier)
      : ChatTextCell(style, std::move(reuseIdentifier)) {}

 protected:
  void layoutSides(double width, double height) override;
  void layoutBubble(double width, double height, double characters) override;
};

}  // namespace haldren
