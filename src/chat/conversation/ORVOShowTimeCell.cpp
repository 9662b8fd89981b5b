/*
 * Builds a clear, unselectable row with one grey, centred, wrapping label that resizes with the
 * row. setCellData stores the model, and setContentFram sizes the label from the model's friendly
 * time string and then sets the label's text.
 */
#include "chat/conversation/ORVOShowTimeCell.h"

#include "chat/common/ORVOStringUtils.h"
#include "platform/foundation/Value.h"

namespace haldren {

ORVOShowTimeCell::ORVOShowTimeCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(ui::Color::clear());
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // The label spans the row, its text centred.
  messageTimeLabel_ = std::make_shared<ui::Label>(bounds());
  messageTimeLabel_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                         ui::Autoresizing::FlexibleHeight);
  messageTimeLabel_->setFont(ui::Font::system(kFontSize));
  messageTimeLabel_->setTextColor(ui::Color::gray());
  messageTimeLabel_->setTextAlignment(ui::TextAlignment::Center);
  messageTimeLabel_->setNumberOfLines(0);
  messageTimeLabel_->setLineBreakMode(ui::LineBreakMode::CharWrap);
  messageTimeLabel_->setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(messageTimeLabel_);
}

void ORVOShowTimeCell::setCellData(const ORVOChatModelPtr& model) {
  model_ = model;
  setContentFram();
}

void ORVOShowTimeCell::setContentFram() {
  // With no model the label keeps its previous frame and text.
  if (!model_) return;
  const std::string friendly = ORVOStringUtils::getFriendlyDateString(model_->messageTime());
  // Measured at a width of 200 with the same 14-point system font the label uses.
  const ui::Size size =
      ORVOStringUtils::stringSizeWithWidthString(friendly, 200, ui::Font::system(kFontSize));
  ui::Rect frame = messageTimeLabel_->frame();
  // Only the size changes; the label keeps its origin.
  frame.size = size;
  messageTimeLabel_->setFrame(frame);
  messageTimeLabel_->setText(sys::describe(sys::Value(model_->messageTime())));
}

}  // namespace haldren
