/*
 * Drives a load-more footer that sits under a scroll view's content and runs the owner's block
 * when scrolling, an ending drag or a button tap reaches the end. attach() adds it as a subview,
 * places it, adds its height to the bottom inset and observes scrolling; detach() undoes the inset
 * and observer before leaving the superview. scrolled() moves the footer on content size changes
 * and otherwise tests the trigger. Only the Idle state enables the button and lets a load begin.
 */
#include "platform/ui/lists/LoadMoreFooter.h"

#include <algorithm>

namespace ui {

std::shared_ptr<LoadMoreFooter> LoadMoreFooter::of(const ScrollView& scrollView) {
  for (auto& sub : scrollView.subviews())
    if (auto f = std::dynamic_pointer_cast<LoadMoreFooter>(sub)) return f;
  return nullptr;
}

void LoadMoreFooter::dragToEnd(ScrollView& scrollView) {
  // Distance left to the maximum offset, floored at 0, plus 20, as an upward drag; e.g. maximum
  // 500 and offset 300 give a drag of -220.
  double toEnd = scrollView.maximumContentOffset().y - scrollView.contentOffset().y;
  scrollView.drag({0, -(std::max(0.0, toEnd) + 20)});
}

std::shared_ptr<LoadMoreFooter> LoadMoreFooter::attach(ScrollView& scrollView, Block block,
                                                       Trigger trigger) {
  // One footer per scroll view: the old one leaves with its inset and observer.
  if (auto old = of(scrollView)) old->detach();
  auto footer = std::make_shared<LoadMoreFooter>(trigger);
  footer->block_ = std::move(block);
  scrollView.addSubview(footer);
  // Must follow addSubview, since place() and applyInset() return early without a scroll view
  // superview.
  footer->place();
  footer->applyInset(true);
  // Scrolling may run the block, which may take the footer away.
  scrollView.addScrollObserver(
      footer.get(), whileAlive(footer, keepAlive, [f = footer.get()](ScrollView& s, ScrollEvent e) {
        // Registered under the raw footer pointer, the key detach() removes it by.
        f->scrolled(s, e);
      }));
  return footer;
}

LoadMoreFooter::LoadMoreFooter(Trigger trigger)
    : trigger_(trigger),
      button_(std::make_shared<Button>()),
      spinner_(std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray)) {
  setAutoresizingMask(Autoresizing::FlexibleWidth);
  button_->setTitle(titles_[0]);
  button_->setTitleColor(Color::white(0.4));
  button_->titleLabel()->setFont(Font::boldSystem(14));
  button_->addTarget(this, &LoadMoreFooter::beginLoading, ControlEvent::TouchUpInside);
  addSubview(button_);
  addSubview(spinner_);
}

ScrollView* LoadMoreFooter::scroll() const {
  return dynamic_cast<ScrollView*>(superviewRaw());
}

void LoadMoreFooter::detach() {
  // Keeps the footer alive through removeFromSuperview(), which may drop the last owner.
  auto keep = self<LoadMoreFooter>();
  applyInset(false);
  if (ScrollView* s = scroll()) s->removeScrollObserver(this);
  removeFromSuperview();
}

void LoadMoreFooter::place() {
  ScrollView* s = scroll();
  if (!s) return;
  // Just below the content at full width; e.g. content 800 high in a 320-wide view gives {0, 800,
  // 320, 44}.
  setFrame({0, s->contentSize().height, s->bounds().width(), kHeight});
}

void LoadMoreFooter::applyInset(bool on) {
  ScrollView* s = scroll();
  // The flag stops kHeight from being added or removed twice by repeated calls.
  if (!s || on == insetApplied_) return;
  insetApplied_ = on;
  EdgeInsets in = s->contentInset();
  in.bottom += on ? kHeight : -kHeight;
  s->setContentInset(in);
  // Without the inset the old offset may pass the new maximum, so it is clamped unless a drag is
  // running.
  if (!on && !s->isDragging()) {
    double max = s->maximumContentOffset().y;
    if (s->contentOffset().y > max) s->setContentOffset({s->contentOffset().x, max});
  }
}

void LoadMoreFooter::setHidden(bool hidden) {
  View::setHidden(hidden);
  applyInset(!hidden);
}

void LoadMoreFooter::setTitle(State state, const std::string& title) {
  titles_[static_cast<int>(state)] = title;
  if (state == state_) button_->setTitle(title);
}

const std::string& LoadMoreFooter::title(State state) const {
  return titles_[static_cast<int>(state)];
}

void LoadMoreFooter::setState(State s) {
  state_ = s;
  button_->setTitle(titles_[static_cast<int>(s)]);
  // Tapping while loading or after the last page does nothing.
  button_->setEnabled(s == State::Idle);
  if (s == State::Loading)
    spinner_->startAnimating();
  else
    spinner_->stopAnimating();
  setNeedsLayout();
}

void LoadMoreFooter::beginLoading() {
  if (state_ != State::Idle) return;
  // The block may detach the footer, so it is kept alive until this returns.
  auto keep = self<LoadMoreFooter>();
  setState(State::Loading);
  ++loadCount_;
  if (block_) {
    // Runs a copy, so the block may replace block_ while running.
    auto block = block_;
    block();
  }
}

void LoadMoreFooter::endLoading() {
  // Does nothing in NoMoreData, so a late end cannot bring back a finished list.
  if (state_ == State::Loading) setState(State::Idle);
}

void LoadMoreFooter::setLastPage(bool last) {
  setState(last ? State::NoMoreData : State::Idle);
  setHidden(last);
}

void LoadMoreFooter::scrolled(ScrollView& s, ScrollEvent event) {
  // Ignores events from a scroll view it no longer belongs to.
  if (&s != scroll()) return;
  if (event == ScrollEvent::ContentSizeChanged) {
    place();
    return;
  }
  if (isHidden() || state_ != State::Idle) return;
  const EdgeInsets& in = s.contentInset();
  double contentH = s.contentSize().height;
  double viewH = s.bounds().height();
  double visibleBottom = s.contentOffset().y + viewH;
  // Content plus top inset taller than the view; the 0.5 tolerance absorbs rounding. E.g. content
  // 1000, bottom inset 44, view 600: fires at offset 443.5 or more.
  bool fills = in.top + contentH > viewH;
  if (trigger_ == Trigger::ReachEnd) {
    if (event == ScrollEvent::DidScroll && fills && visibleBottom >= contentH + in.bottom - 0.5)
      beginLoading();
    else if (event == ScrollEvent::DidEndDragging && !fills && s.contentOffset().y > -in.top)
      beginLoading();
  } else if (event == ScrollEvent::DidEndDragging) {
    // E.g. content 300, bottom inset 44, view 600, top inset 0: end is 600, so with threshold 50
    // the offset must pass 50.
    double end = std::max(contentH + in.bottom, viewH - in.top);
    if (visibleBottom - end > dragThreshold_) beginLoading();
  }
}

void LoadMoreFooter::layoutSubviews() {
  Rect b = bounds();
  button_->setFrame({0, 0, b.width(), b.height()});
  Size sz = spinner_->frame().size;
  // Vertically centred, 80 points left of the footer's centre.
  spinner_->setFrame({b.width() / 2 - 80, (b.height() - sz.height) / 2, sz.width, sz.height});
}

std::string LoadMoreFooter::dumpDetails() const {
  switch (state_) {
    case State::Idle:
      return " idle";
    case State::Loading:
      return " loading";
    case State::NoMoreData:
      return " last-page";
  }
  return {};
}

}  // namespace ui
