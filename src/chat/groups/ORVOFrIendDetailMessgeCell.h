#pragma once
// The last row of the friend profile (80 points): a green button that leads
// back to a conversation with the user shown.
#include <memory>
#include <string>

#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/views/Object.h"

namespace haldren {

class SkipToSendMessageDelegate {
 public:
  virtual ~SkipToSendMessageDelegate() = default;
  virtual void skipToSendMessage() = 0;
};

class ORVOFrIendDetailMessgeCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "ORVOFrIendDetailMessgeCell";
  static constexpr const char* kButtonTitle = "发消息";
  static constexpr double kHeight = 80;

  explicit ORVOFrIendDetailMessgeCell(
      ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kIdentifier);

  const std::shared_ptr<ui::Button>& skipBtn() const { return skipBtn_; }
  void setSkipToSendMessage(ui::Weak<SkipToSendMessageDelegate> delegate) {
    skipToSendMessage_ = std::move(delegate);
  }
  // The button's action: the delegate's skipToSendMessage, when there is one.
  void skipToSendMessage();

 private:
  std::shared_ptr<ui::Button> skipBtn_;
  // Held weakly: the screen that owns the table owns this cell.
  ui::Weak<SkipToSendMessageDelegate> skipToSendMessage_;
};

}  // namespace haldren
