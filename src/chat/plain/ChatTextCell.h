#pragma once
// A row of the plain chat (ChatTableView): an avatar, and a white bubble
// behind the message's text in a container beside it. MeChatCell puts the
// avatar on the right and the bubble against its right edge; OtherChatCell
// the avatar on the left and the bubble at the container's left. A short
// text gets a bubble of one line, 16 points a character (counted as the
// platform counts a text's length) plus 25; a long one fills the container.
#include <memory>
#include <string>

#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ChatTextCell : public ui::TableViewCell {
 public:
  static constexpr const char* kDefaultAvatar = "默认头像50px.png";
  static constexpr double kCharWidth = 16;

  ChatTextCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  const std::shared_ptr<ui::ImageView>& headImg() const { return headImg_; }
  const ui::ViewPtr& backView() const { return backView_; }
  const std::shared_ptr<ui::Label>& label() const { return label_; }
  // The bubble behind the text.
  const ui::ViewPtr& view() const { return view_; }

  void layoutSubviews() override;

 protected:
  // The avatar's and the container's frames for a cell of `width` by
  // `height`, then the bubble's frame in the container for a text of
  // `characters` characters (the label is aligned to it).
  virtual void layoutSides(double width, double height) = 0;
  virtual void layoutBubble(double width, double height, double characters) = 0;

 private:
  std::shared_ptr<ui::ImageView> headImg_;
  ui::ViewPtr backView_;
  std::shared_ptr<ui::Label> label_;
  ui::ViewPtr view_;
};

}  // namespace haldren
