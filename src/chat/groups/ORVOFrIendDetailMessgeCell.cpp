/*
 * Builds the 80-point last row of the friend profile, which is a single green button. A tap on the
 * button is forwarded to the weakly held SkipToSendMessageDelegate.
 */
#include "chat/groups/ORVOFrIendDetailMessgeCell.h"

#include "chat/common/ViewUtil.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

ORVOFrIendDetailMessgeCell::ORVOFrIendDetailMessgeCell(ui::TableViewCellStyle style,
                                                       std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double width = ui::Screen::main().bounds().width();
  setFrame({0, 0, width, kHeight});
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // The button is inset 20 points on each side and starts 20 points down.
  const ui::Rect frame(20, 20, width - 40, 44);
  skipBtn_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
  skipBtn_->setTitle(kButtonTitle);
  skipBtn_->setTitleColor(ui::Color::whiteColor());
  skipBtn_->setClipsToBounds(true);
  skipBtn_->setCornerRadius(4);
  // The normal state uses a lighter green image and the highlighted state a darker one, both sized
  // to the button's frame.
  skipBtn_->setBackgroundImage(
      ViewUtil::colorImage(ui::Color::rgb(111.0 / 255, 214.0 / 255, 107.0 / 255), frame));
  skipBtn_->setBackgroundImage(
      ViewUtil::colorImage(ui::Color::rgb(80.0 / 255, 203.0 / 255, 80.0 / 255), frame),
      ui::ControlState::Highlighted);
  skipBtn_->addTarget(this, &ORVOFrIendDetailMessgeCell::skipToSendMessage,
                      ui::ControlEvent::TouchUpInside);
  contentView()->addSubview(skipBtn_);
}

void ORVOFrIendDetailMessgeCell::skipToSendMessage() {
  // Once the delegate is gone, the weak reference yields null and the tap does nothing.
  if (auto* delegate = skipToSendMessage_.get()) delegate->skipToSendMessage();
}

}  // namespace haldren
