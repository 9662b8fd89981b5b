/*
 * Holds up to three pages side by side and shows one by moving their frames: install places and
 * adds a page, setCurrentPage repositions all three pages for an index, and slideTo runs that
 * repositioning inside an animated transition between delegate notes. currentPage_ is the state
 * the swipe handlers read.
 */
#include "shell/widgets/KTRPageView.h"

#include <utility>

namespace haldren {

KTRPageView::KTRPageView(const ui::Rect& frame) : ui::View(frame) {
  setUp();
}

void KTRPageView::awakeFromNib() {
  ui::View::awakeFromNib();
  setUp();
}

void KTRPageView::setUp() {
  // setUp_ keeps the constructor and awakeFromNib from running the set-up twice, which would reset
  // the page to 1.
  if (setUp_) return;
  setUp_ = true;
  currentPage_ = 1;
  animationOption_ = ui::AnimationOption::BeginFromCurrentState;
  setEnableToSwipe(true);
}

void KTRPageView::setEnableToSwipe(bool enable) {
  // Returning early when nothing changes means the recognizers are never added twice; they are
  // made the first time swiping turns on and are kept when it turns off.
  if (enable == enableToSwipe_) return;
  enableToSwipe_ = enable;
  if (enable) {
    if (!rightSwipe_) {
      rightSwipe_ = std::make_shared<ui::SwipeGestureRecognizer>();
      rightSwipe_->addTarget(this, &KTRPageView::turnRight);
      rightSwipe_->setDirection(ui::SwipeDirection::Right);
    }
    if (!leftSwipe_) {
      leftSwipe_ = std::make_shared<ui::SwipeGestureRecognizer>();
      leftSwipe_->addTarget(this, &KTRPageView::turnLeft);
      leftSwipe_->setDirection(ui::SwipeDirection::Left);
    }
    addGestureRecognizer(rightSwipe_);
    addGestureRecognizer(leftSwipe_);
  } else {
    if (rightSwipe_) removeGestureRecognizer(rightSwipe_);
    if (leftSwipe_) removeGestureRecognizer(leftSwipe_);
  }
}

void KTRPageView::install(ui::ViewPtr& slot, const ui::ViewPtr& view, double shift) {
  // Installing the same view again does nothing, so its frame is not shifted a second time.
  if (view == slot) return;
  // The page it replaces would otherwise stay in the container, under the
  // new one, and keep taking touches there.
  if (slot && slot->superview().get() == this) slot->removeFromSuperview();
  slot = view;
  if (!view) return;
  // The shift is measured in the page's own width: for a 320-wide page, the left page goes to x =
  // -320 and the right page to x = 320.
  if (shift != 0) {
    ui::Rect f = view->frame();
    f.origin.x = shift * f.width();
    view->setFrame(f);
  }
  addSubview(view);
}

void KTRPageView::setLeftView(const ui::ViewPtr& view) {
  install(leftView_, view, -1);
}
void KTRPageView::setCenterView(const ui::ViewPtr& view) {
  install(centerView_, view, 0);
}
void KTRPageView::setRightView(const ui::ViewPtr& view) {
  install(rightView_, view, 1);
}

void KTRPageView::setCurrentPage(std::int32_t page) {
  if (page == currentPage_) return;
  if (page < 0 || page > 2) return;
  currentPage_ = page;
  const double w = bounds().width();
  auto place = [](const ui::ViewPtr& v, double x) {
    if (!v) return;
    ui::Rect f = v->frame();
    f.origin.x = x;
    v->setFrame(f);
  };
  // Page p puts the left page at -p widths, the others one and two widths on.
  const double left = -page * w;
  // With w = 320 and page 2, the left page sits at -640, the centre page at -320 and the right
  // page at 0.
  place(leftView_, left);
  place(centerView_, left + w);
  place(rightView_, left + 2 * w);
}

void KTRPageView::turnRight() {
  // A right swipe moves one page toward the left page; on page 0 it does nothing.
  if (currentPage_ == 1)
    slideToLeft();
  else if (currentPage_ == 2)
    slideToCenter();
}

void KTRPageView::turnLeft() {
  if (currentPage_ == 0)
    slideToCenter();
  else if (currentPage_ == 1)
    slideToRight();
}

void KTRPageView::slideToLeft() {
  slideTo(0);
}
void KTRPageView::slideToCenter() {
  slideTo(1);
}
void KTRPageView::slideToRight() {
  slideTo(2);
}

void KTRPageView::slideTo(std::int32_t page) {
  const ui::ViewPtr& target = page == 0 ? leftView_ : page == 1 ? centerView_ : rightView_;
  if (!target) return;
  using Note = void (KTRPageViewDelegate::*)(KTRPageView&);
  // Both tables are indexed by the target page, so page must be 0, 1 or 2, which are the only
  // values the three slide methods pass.
  static constexpr Note will[] = {&KTRPageViewDelegate::pageViewWillSlideToLeft,
                                  &KTRPageViewDelegate::pageViewWillSlideToCenter,
                                  &KTRPageViewDelegate::pageViewWillSlideToRight};
  static constexpr Note did[] = {&KTRPageViewDelegate::pageViewDidSlideToLeft,
                                 &KTRPageViewDelegate::pageViewDidSlideToCenter,
                                 &KTRPageViewDelegate::pageViewDidSlideToRight};
  if (auto* d = delegate_.get()) (d->*will[page])(*this);
  auto self = this->self<KTRPageView>();
  // The blocks hold the view weakly, so a view freed during the slide gets no page change and its
  // delegate gets no did-note.
  ui::Weak<KTRPageView> weak(self);
  ui::transition(
      self, kSlideDuration, animationOption_,
      [weak, page] {
        if (auto* v = weak.get()) v->setCurrentPage(page);
      },
      [weak, page](bool) {
        auto* v = weak.get();
        if (!v) return;
        if (auto* d = v->delegate_.get()) (d->*did[page])(*v);
      });
}

}  // namespace haldren
