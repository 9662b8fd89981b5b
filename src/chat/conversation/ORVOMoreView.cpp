#include "chat/conversation/ORVOMoreView.h"

namespace haldren {

ORVOMoreView::ORVOMoreView() : ui::View(ui::Rect(0, 0, kWidth, kHeight)) {
  // Two buttons side by side at the top, each a picture with its caption.
  auto button = [this](const char* picture, const char* title, double x,
                       void (ORVOMoreView::*action)()) {
    auto b = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(x, 15, 60, 85));
    b->setImage(ui::Image::named(picture));
    b->setTitle(title);
    b->setTitleColor(ui::Color::gray());
    b->addTarget(this, action, ui::ControlEvent::TouchUpInside);
    addSubview(b);
    return b;
  };
  photoBtn_ = button(kPhotoPicture, "照片", 20, &ORVOMoreView::photoBtnClick);
  cameraBtn_ = button(kCameraPicture, "拍摄", 100, &ORVOMoreView::cameraBtnClick);
}

void ORVOMoreView::photoBtnClick() {
  AddBtnDelegate* d = delegate_.get();
  if (d && d->answers(AddBtnDelegate::Operation::photoClick)) d->photoClick();
}

void ORVOMoreView::cameraBtnClick() {
  AddBtnDelegate* d = delegate_.get();
  if (d && d->answers(AddBtnDelegate::Operation::cameraClick)) d->cameraClick();
}

ORVOMoreViewContainer::ORVOMoreViewContainer() {
  // While lowered (no height) the panel shows nothing and takes no touches.
  setClipsToBounds(true);
  moreView_ = std::make_shared<ORVOMoreView>();
  moreView_->setFrame(ui::Rect(0, 0, ORVOMoreView::kWidth, ORVOMoreView::kHeight));
  addSubview(moreView_);
}

}  // namespace haldren
