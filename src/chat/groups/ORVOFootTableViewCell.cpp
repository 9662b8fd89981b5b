/*
 * Builds the 66-point details row, which shows one of three layouts. The name layout and the
 * clear-history layout show a title, a value and an arrow. The leave layout shows the red button
 * alone. Every layout setter first switches the title, value and arrow against the button with
 * showTexts, then sets the bottom hairline. A tap on the button goes to the closure given through
 * setDelegate.
 */
#include "chat/groups/ORVOFootTableViewCell.h"

#include "chat/common/ViewUtil.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

namespace {
// The top hairline and the bottom hairline share this grey.
const ui::Color kLineColor = ui::Color::white(208.0 / 255);
}  // namespace

ORVOFootTableViewCell::ORVOFootTableViewCell(ui::TableViewCellStyle style,
                                             std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double width = ui::Screen::main().bounds().width();
  setFrame({0, 0, width, kHeight});
  setBackgroundColor(ui::Color::whiteColor());
  footerTittle_ = std::make_shared<ui::Label>(ui::Rect(15, 18, 120, 30));
  // The value label fills the space from x 135 to 40 points short of the right edge, and is
  // right-aligned toward the arrow.
  userName_ = std::make_shared<ui::Label>(ui::Rect(135, 18, width - 175, 30));
  userName_->setTextAlignment(ui::TextAlignment::Right);
  userName_->setTextColor(ui::Color::gray());
  arrow_ = std::make_shared<ui::ImageView>(ui::Rect(width - 30, 26, 8, 14));
  arrow_->setImage(ui::Image::named("arrow_right.png"));
  // The button is inset 20 points on each side. It spans y 11 to 55, leaving 11 points above and
  // below in the 66-point row.
  const ui::Rect buttonFrame(20, 11, width - 40, 44);
  quitGroupBtn_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, buttonFrame);
  quitGroupBtn_->setTitle("删除并退出");
  quitGroupBtn_->setTitleColor(ui::Color::whiteColor());
  quitGroupBtn_->setCornerRadius(4);
  quitGroupBtn_->setClipsToBounds(true);
  quitGroupBtn_->setBackgroundColor(ui::Color::rgb(0.9843, 0.3019, 0.3255));
  quitGroupBtn_->setBackgroundImage(ViewUtil::colorImage(ui::Color::black(), buttonFrame),
                                    ui::ControlState::Highlighted);
  quitGroupBtn_->addTarget(this, &ORVOFootTableViewCell::clickToQuitGroup,
                           ui::ControlEvent::TouchUpInside);
  auto topLine = std::make_shared<ui::View>(ui::Rect(0, 0, width, 0.5));
  topLine->setBackgroundColor(kLineColor);
  // At y 66, this line sits just below the row's bottom edge. Only the clear-history layout shows
  // it.
  baseLine_ = std::make_shared<ui::View>(ui::Rect(0, kHeight, width, 0.5));
  baseLine_->setBackgroundColor(kLineColor);
  baseLine_->setHidden(true);
  // All parts go into the content view. The layout setters show or hide them instead of adding and
  // removing them.
  for (const ui::ViewPtr& view :
       {ui::ViewPtr(footerTittle_), ui::ViewPtr(userName_), ui::ViewPtr(arrow_),
        ui::ViewPtr(quitGroupBtn_), topLine, baseLine_}) {
    contentView()->addSubview(view);
  }
}

void ORVOFootTableViewCell::setSelected(bool selected, bool animated) {
  ui::TableViewCell::setSelected(selected, animated);
  // White is reapplied after every selection change, so selection never leaves a different
  // background.
  setBackgroundColor(ui::Color::whiteColor());
}

// The title, value and arrow and the button are always in opposite states, so a row shows one set
// or the other.
void ORVOFootTableViewCell::showTexts(bool shown) {
  footerTittle_->setHidden(!shown);
  userName_->setHidden(!shown);
  arrow_->setHidden(!shown);
  quitGroupBtn_->setHidden(shown);
}

void ORVOFootTableViewCell::setDataWithGroupName(const std::string& name) {
  showTexts(true);
  footerTittle_->setText("群聊名称");
  userName_->setText(name);
  // Reused cells may come back from the clear-history layout with the line shown.
  baseLine_->setHidden(true);
}

void ORVOFootTableViewCell::layoutToClearChatRecord() {
  showTexts(true);
  footerTittle_->setText("清空聊天记录");
  userName_->setText("");
  baseLine_->setHidden(false);
}

void ORVOFootTableViewCell::layoutToQuitGroup() {
  showTexts(false);
  baseLine_->setHidden(true);
}

void ORVOFootTableViewCell::clickToQuitGroup() {
  // With no closure set, the tap does nothing.
  if (quitGroup_) quitGroup_();
}

}  // namespace haldren
