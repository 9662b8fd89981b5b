/*
 * Lays out one collection footer in one of two forms: a title row (a left label, a right-aligned
 * value label and an arrow) or a full-width red leave button. The three layout operations switch
 * between the forms, and the button passes its taps to the callback set through setDelegate.
 */
#include "chat/groups/ORVOGroupDetailFooterReusableView.h"

#include "chat/common/ViewUtil.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

ORVOGroupDetailFooterReusableView::ORVOGroupDetailFooterReusableView()
    : ui::CollectionReusableView(ui::Rect(0, 0, ui::Screen::main().bounds().width(), 66)) {
  const double width = bounds().width();
  footerTittle_ = std::make_shared<ui::Label>(ui::Rect(15, 18, 120, 30));
  // On a 375-point screen the value label runs from x 135 to 335, and the arrow starts at 345.
  userName_ = std::make_shared<ui::Label>(ui::Rect(135, 18, width - 175, 30));
  userName_->setTextAlignment(ui::TextAlignment::Right);
  arrow_ = std::make_shared<ui::ImageView>(ui::Rect(width - 30, 26, 8, 14));
  arrow_->setImage(ui::Image::named("arrow_right.png"));
  const ui::Rect buttonFrame(20, 11, width - 40, 44);
  quitGroupBtn_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, buttonFrame);
  quitGroupBtn_->setTitle("删除并退出");
  quitGroupBtn_->setCornerRadius(4);
  quitGroupBtn_->setClipsToBounds(true);
  quitGroupBtn_->setBackgroundColor(ui::Color::red());
  // When highlighted, the button shows a black image the size of its frame in place of the red
  // color.
  quitGroupBtn_->setBackgroundImage(ViewUtil::colorImage(ui::Color::black(), buttonFrame),
                                    ui::ControlState::Highlighted);
  quitGroupBtn_->addTarget(this, &ORVOGroupDetailFooterReusableView::clickToQuitGroup,
                           ui::ControlEvent::TouchUpInside);
  addSubview(footerTittle_);
  addSubview(userName_);
  addSubview(arrow_);
  addSubview(quitGroupBtn_);
}

// The labels and the arrow share one visibility and the button takes the opposite one, so the
// title form and the button form never show together.
void ORVOGroupDetailFooterReusableView::showTexts(bool shown) {
  footerTittle_->setHidden(!shown);
  userName_->setHidden(!shown);
  arrow_->setHidden(!shown);
  quitGroupBtn_->setHidden(shown);
}

void ORVOGroupDetailFooterReusableView::setDataWithGroupName(const std::string& name) {
  showTexts(true);
  footerTittle_->setText("群聊名称");
  userName_->setText(name);
}

void ORVOGroupDetailFooterReusableView::layoutToClearChatRecord() {
  showTexts(true);
  footerTittle_->setText("清空聊天记录");
  userName_->setText("");
}

void ORVOGroupDetailFooterReusableView::layoutToQuitGroup() {
  showTexts(false);
}

void ORVOGroupDetailFooterReusableView::clickToQuitGroup() {
  // With no callback set, a tap does nothing.
  if (quitGroup_) quitGroup_();
}

}  // namespace haldren
