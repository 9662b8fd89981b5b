/*
 * Implements scrolling with the bounds origin as the content offset. Setters send a ScrollEvent
 * only when a value changes, and notify() passes each event to the subclass hook, then the
 * delegate, then the observers. drag() plays a whole finger drag synchronously: it rubber-bands
 * past the edges, snaps to pages and ends with an immediate deceleration. Zooming scales the
 * delegate's view, resizes the content to it and keeps the middle of the view in place.
 */
#include "platform/ui/lists/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/views/Animation.h"

namespace ui {

ScrollView::ScrollView() {
  setClipsToBounds(true);
}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
}

void ScrollView::setContentSize(Size s) {
  // An equal value sends no event; the offset and inset setters below do the same.
  if (s == contentSize_) return;
  contentSize_ = s;
  notify(ScrollEvent::ContentSizeChanged);
}

void ScrollView::setContentOffset(Point p) {
  if (p == contentOffset()) return;
  setBounds({p, bounds().size});
  notify(ScrollEvent::DidScroll);
}

void ScrollView::setContentOffset(Point p, bool animated) {
  if (!animated) return setContentOffset(p);
  if (p == contentOffset()) return;
  Weak<ScrollView> weak(this);
  // The bounds change inside the animation. DidScroll and DidEndScrollingAnimation are sent only
  // on completion, and only if the view still exists then.
  animate(
      0.3,
      [this, p] {
        setBounds({p, bounds().size});
      },
      [weak](bool) {
        if (ScrollView* s = weak.get()) {
          s->notify(ScrollEvent::DidScroll);
          s->notify(ScrollEvent::DidEndScrollingAnimation);
        }
      });
}

void ScrollView::setContentInset(const EdgeInsets& e) {
  if (e == contentInset_) return;
  contentInset_ = e;
  notify(ScrollEvent::ContentInsetChanged);
}

Point ScrollView::minimumContentOffset() const {
  return {-contentInset_.left, -contentInset_.top};
}

Point ScrollView::maximumContentOffset() const {
  Point min = minimumContentOffset();
  // Example: content 1000 high, bottom inset 0 and bounds 400 high give 600. Shorter content gives
  // the minimum, so max never falls below min.
  return {std::max(min.x, contentSize_.width + contentInset_.right - bounds().width()),
          std::max(min.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

Point ScrollView::clampOffset(Point p, bool allowBounce) const {
  Point min = minimumContentOffset(), max = maximumContentOffset();
  auto clamp1 = [&](double v, double lo, double hi) {
    if (!allowBounce) return std::clamp(v, lo, hi);
    // Past the edge the content follows the finger at half speed.
    if (v < lo) return lo - (lo - v) / 2;
    if (v > hi) return hi + (v - hi) / 2;
    return v;
  };
  return {clamp1(p.x, min.x, max.x), clamp1(p.y, min.y, max.y)};
}

// Moves each axis by the least that brings the rect's nearer edge into view, then clamps without
// bounce.
void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  Point off = contentOffset();
  Rect b = bounds();
  if (rect.x() < b.x())
    off.x = rect.x();
  else if (rect.maxX() > b.maxX())
    off.x = rect.maxX() - b.width();
  if (rect.y() < b.y())
    off.y = rect.y();
  else if (rect.maxY() > b.maxY())
    off.y = rect.maxY() - b.height();
  setContentOffset(clampOffset(off, false), animated);
}

double ScrollView::zoomWithinBounds(double s) const {
  // Taking the larger of the two keeps std::clamp's lower bound at or below its upper one when the
  // maximum is set below the minimum.
  return std::clamp(s, minZoom_, std::max(minZoom_, maxZoom_));
}

double ScrollView::measuredZoom() const {
  return zoomScale_ > 0 ? zoomScale_ : 1;
}

void ScrollView::setZoomScale(double s, bool animated) {
  s = zoomWithinBounds(s);
  if (animated) {
    Weak<ScrollView> weak(this);
    animate(0.3, [this, s] { applyZoom(s); }, {});
    return;
  }
  applyZoom(s);
}

void ScrollView::applyZoom(double s) {
  std::shared_ptr<View> target;
  if (auto* d = delegate_.get()) target = d->viewForZooming(*this);
  if (target) {
    if (auto* d = delegate_.get()) d->scrollViewWillBeginZooming(*this, target.get());
    zooming_ = true;
    // The point at the middle of the view stays there as the content grows
    // or shrinks around it, and the offset then stays within the new
    // content: zoomed back out, the content is in sight again.
    const double k = s / measuredZoom();
    const Rect b = bounds();
    // Example: zoom 1 to 2 with bounds (0, 0, 320, 480). The middle (160, 240) becomes (320, 480),
    // so the offset is (160, 240) before clamping.
    const Point middle{(b.x() + b.width() / 2) * k, (b.y() + b.height() / 2) * k};
    target->setTransform(Transform::scale(s, s));
    Rect f = target->frame();
    // The scaled view's frame is put back at the content origin so the content size matches it.
    target->setFrame({0, 0, f.width(), f.height()});
    zoomScale_ = s;
    setContentSize(target->frame().size);
    setContentOffset(clampOffset({middle.x - b.width() / 2, middle.y - b.height() / 2}, false));
    notify(ScrollEvent::DidZoom);
    zooming_ = false;
    if (auto* d = delegate_.get()) d->scrollViewDidEndZooming(*this, target.get(), s);
  } else {
    zoomScale_ = s;
    notify(ScrollEvent::DidZoom);
  }
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  // The rect is in the content's coordinates at the current zoom; its
  // corner moves as the content grows to the zoom that fits it to the view.
  const double base = measuredZoom();
  // Example: bounds 320 by 480 and rect (100, 100, 160, 160) at zoom 1. The fit is min(2, 3) = 2
  // and k = 2, so the offset becomes (200, 200) if the maximum zoom allows 2.
  const double s = zoomWithinBounds(
      std::min(bounds().width() / rect.width(), bounds().height() / rect.height()) * base);
  const double k = s / base;
  setZoomScale(s, animated);
  setContentOffset(clampOffset({rect.x() * k, rect.y() * k}, false), animated);
}

void ScrollView::addScrollObserver(const void* owner, Observer observer) {
  // Entries are not merged: adding twice under one owner calls the observer twice, and
  // removeScrollObserver removes all of that owner's entries.
  observers_.push_back({owner, std::move(observer)});
}

void ScrollView::removeScrollObserver(const void* owner) {
  std::erase_if(observers_, [owner](const ObserverEntry& e) { return e.owner == owner; });
}

void ScrollView::notify(ScrollEvent event) {
  // Locked so the view outlives callbacks that drop its other owners.
  auto keep = weak_from_this().lock();
  scrollEvent(event);
  if (auto* d = delegate_.get()) {
    switch (event) {
      case ScrollEvent::DidScroll:
        d->scrollViewDidScroll(*this);
        break;
      case ScrollEvent::WillBeginDragging:
        d->scrollViewWillBeginDragging(*this);
        break;
      case ScrollEvent::DidEndDecelerating:
        d->scrollViewDidEndDecelerating(*this);
        break;
      case ScrollEvent::DidEndScrollingAnimation:
        d->scrollViewDidEndScrollingAnimation(*this);
        break;
      case ScrollEvent::DidZoom:
        d->scrollViewDidZoom(*this);
        break;
      default:
        break;  // did-end-dragging carries an argument: told by drag()
    }
  }
  // Iterates a copy, so observers may add or remove observers, themselves included, while they
  // run. One removed during this event still hears it.
  auto observers = observers_;
  for (auto& o : observers) o.fn(*this, event);
}

void ScrollView::drag(Point translation, int steps, Point velocity) {
  if (!scrollEnabled_ || !isUserInteractionEnabled()) return;
  auto keep = weak_from_this().lock();
  if (keyboardDismissMode_ == 1) endEditing(true);
  steps = std::max(steps, 1);
  dragging_ = tracking_ = true;
  notify(ScrollEvent::WillBeginDragging);
  Point start = contentOffset();
  bool canX = contentSize_.width > bounds().width() || alwaysBounceHorizontal_;
  // Vertical movement is allowed when content plus insets exceed the height, when always-bounce is
  // on, or with bounces when the content cannot move sideways.
  bool canY = contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height() ||
              alwaysBounceVertical_ || (bounces_ && !canX);
  for (int i = 1; i <= steps; ++i) {
    // Each step is measured from the start, so the last step lands on the full translation
    // whatever the step count.
    Point raw{start.x - (canX ? translation.x * i / steps : 0),
              start.y - (canY ? translation.y * i / steps : 0)};
    setContentOffset(clampOffset(raw, bounces_));
  }
  tracking_ = false;
  Point release = contentOffset();
  Point target = clampOffset(release, false);
  if (pagingEnabled_) {
    double w = bounds().width(), h = bounds().height();
    auto page = [](double off, double size, double v, double maxOff) {
      if (size <= 0) return off;
      // Example: release 350, page 320 and positive velocity give floor(1.09) + 1 = 2, so 640,
      // then clamped to the last whole page.
      double p = v > 0   ? std::floor(off / size) + 1
                 : v < 0 ? std::ceil(off / size) - 1
                         : std::round(off / size);
      // The small epsilon keeps a maximum offset that is a whole number of pages from rounding
      // down one page.
      double last = std::floor(maxOff / size + 1e-9);
      return std::clamp(p, 0.0, std::max(0.0, last)) * size;
    };
    Point max = maximumContentOffset();
    if (canX) target.x = page(release.x, w, velocity.x, max.x);
    if (canY && !canX) target.y = page(release.y, h, velocity.y, max.y);
  }
  Point asked = target;
  if (auto* d = delegate_.get()) d->scrollViewWillEndDragging(*this, velocity, target);
  dragging_ = false;
  bool decelerate = target != release;
  if (auto* d = delegate_.get()) d->scrollViewDidEndDragging(*this, decelerate);
  // The delegate hears did-end-dragging with its flag first; the subclass and observers are then
  // told directly, not through notify().
  scrollEvent(ScrollEvent::DidEndDragging);
  {
    auto observers = observers_;
    for (auto& o : observers) o.fn(*this, ScrollEvent::DidEndDragging);
  }
  // A refresh header may have changed the insets meanwhile.
  if (target == asked && !pagingEnabled_) target = clampOffset(contentOffset(), false);
  if (target != contentOffset()) {
    decelerating_ = true;
    if (auto* d = delegate_.get()) d->scrollViewWillBeginDecelerating(*this);
    // Deceleration is a single jump to the target: one DidScroll, then DidEndDecelerating.
    setContentOffset(target);
    decelerating_ = false;
    notify(ScrollEvent::DidEndDecelerating);
  }
}

void ScrollView::scrollToTop() {
  if (!scrollsToTop_) return;
  if (auto* d = delegate_.get())
    if (!d->scrollViewShouldScrollToTop(*this)) return;
  setContentOffset({contentOffset().x, -contentInset_.top});
  if (auto* d = delegate_.get()) d->scrollViewDidScrollToTop(*this);
}

int ScrollView::currentPage() const {
  double w = bounds().width();
  // Example: offset 480 with width 320 is 1.5, which lround makes page 2.
  return w > 0 ? static_cast<int>(std::lround(contentOffset().x / w)) : 0;
}

void ScrollView::boundsSizeChanged(Size) {}

std::string ScrollView::dumpDetails() const {
  std::string s = " contentSize=" + toString(contentSize_);
  if (contentOffset() != Point{}) s += " offset=" + toString(contentOffset());
  if (pagingEnabled_) s += " paging";
  if (!scrollEnabled_) s += " noscroll";
  if (zoomScale_ != 1) s += " zoom=" + std::to_string(zoomScale_);
  return s;
}

}  // namespace ui
