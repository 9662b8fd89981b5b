/*
 * Builds a chat row's avatar, container, bubble and label once. On each layout it lets the
 * subclass place the sides and the bubble, then fits the label inside the bubble.
 */
#include "chat/plain/ChatTextCell.h"

#include "platform/ui/text/Text.h"

namespace haldren {

ChatTextCell::ChatTextCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  headImg_ = std::make_shared<ui::ImageView>(ui::Rect(0, 10, 40, 40));
  backView_ = std::make_shared<ui::View>();
  view_ = std::make_shared<ui::View>();
  view_->setBackgroundColor(ui::Color::whiteColor());
  view_->setCornerRadius(5);
  view_->setClipsToBounds(true);
  label_ = std::make_shared<ui::Label>();
  label_->setFont(ui::Font::system(16));
  label_->setNumberOfLines(0);
  backView_->addSubview(view_);  // directly below the label
  backView_->addSubview(label_);
  contentView()->addSubview(headImg_);
  contentView()->addSubview(backView_);
}

void ChatTextCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  setBackgroundColor(ui::Color::white(0.92));
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // The avatar is reset to the default picture on every layout, so any other image set on headImg
  // is replaced at the next layout pass.
  headImg_->setImage(ui::Image::named(kDefaultAvatar));
  const double width = frame().width();
  const double height = frame().height();
  layoutSides(width, height);
  // The bubble is sized from the label's current text, so the text must be set before layout; its
  // length is counted in UTF-16 units.
  layoutBubble(width, height, static_cast<double>(ui::utf16Length(label_->text())));
  const ui::Rect bubble = view_->frame();
  // The label is inset 12 points at each side and 5 at top and bottom: a 100 by 40 bubble gives a
  // 76 by 30 label.
  label_->setFrame({bubble.x() + 12, bubble.y() + 5, bubble.width() - 24, bubble.height() - 10});
}

}  // namespace haldren
