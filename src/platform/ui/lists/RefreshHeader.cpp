/*
 * Implements pull-to-refresh as a view placed above a scroll view's content that follows the
 * scroll view's events through an observer keyed by its own address. A drag released more than
 * kHeight past the top, or a call to beginRefreshing(), sets the Refreshing state, grows the top
 * inset by kHeight and runs the block. endRefreshing() and detach() take back the inset recorded
 * in insetAdded_.
 */
#include "platform/ui/lists/RefreshHeader.h"

#include <algorithm>

namespace ui {

std::shared_ptr<RefreshHeader> RefreshHeader::of(const ScrollView& scrollView) {
  for (auto& sub : scrollView.subviews())
    if (auto h = std::dynamic_pointer_cast<RefreshHeader>(sub)) return h;
  return nullptr;
}

void RefreshHeader::pull(ScrollView& scrollView) {
  // Drags back to the top first, then 2 × (kHeight + 20) = 148 more. With the offset moving half
  // as far, the content ends 74 past the top, above kHeight, so the release begins refreshing.
  double toTop = scrollView.contentOffset().y - scrollView.minimumContentOffset().y;
  // Past the top the content follows the finger at half speed.
  scrollView.drag({0, std::max(0.0, toTop) + 2 * (kHeight + 20)});
}

std::shared_ptr<RefreshHeader> RefreshHeader::attach(ScrollView& scrollView, Block block) {
  if (auto old = of(scrollView)) old->detach();
  auto header = std::make_shared<RefreshHeader>();
  header->block_ = std::move(block);
  // At y = -kHeight it shows only when the content is pulled down or the inset grows.
  header->setFrame({0, -kHeight, scrollView.bounds().width(), kHeight});
  scrollView.addSubview(header);
  // Scrolling may run the block, which may take the header away.
  scrollView.addScrollObserver(
      header.get(), whileAlive(header, keepAlive, [h = header.get()](ScrollView& s, ScrollEvent e) {
        h->scrolled(s, e);
      }));
  return header;
}

RefreshHeader::RefreshHeader() : label_(std::make_shared<Label>()) {
  setAutoresizingMask(Autoresizing::FlexibleWidth);
  label_->setFont(Font::boldSystem(14));
  label_->setTextColor(Color::white(0.4));
  label_->setTextAlignment(TextAlignment::Center);
  label_->setText(titles_[0]);
  addSubview(label_);
}

ScrollView* RefreshHeader::scroll() const {
  return dynamic_cast<ScrollView*>(superviewRaw());
}

void RefreshHeader::detach() {
  auto keep = self<RefreshHeader>();
  if (ScrollView* s = scroll()) {
    if (insetAdded_ != 0) {
      EdgeInsets in = s->contentInset();
      in.top -= insetAdded_;
      s->setContentInset(in);
      insetAdded_ = 0;
    }
    s->removeScrollObserver(this);
  }
  removeFromSuperview();
}

void RefreshHeader::setTitle(State state, const std::string& title) {
  titles_[static_cast<int>(state)] = title;
  if (state == state_) label_->setText(title);
}

const std::string& RefreshHeader::title(State state) const {
  return titles_[static_cast<int>(state)];
}

void RefreshHeader::setState(State s) {
  state_ = s;
  label_->setText(titles_[static_cast<int>(s)]);
}

void RefreshHeader::beginRefreshing() {
  if (state_ == State::Refreshing) return;
  auto keep = self<RefreshHeader>();
  // The state changes before the inset and offset do, so the events they send find the header
  // Refreshing and scrolled() ignores them.
  setState(State::Refreshing);
  if (ScrollView* s = scroll()) {
    EdgeInsets in = s->contentInset();
    in.top += kHeight;
    insetAdded_ += kHeight;
    s->setContentInset(in);
    // Not while dragging, since drag() re-clamps to the new inset after did-end-dragging. With a
    // top inset of 0 the offset becomes -54, bringing the header into view.
    if (!s->isDragging()) s->setContentOffset({s->contentOffset().x, -in.top});
  }
  ++refreshCount_;
  if (block_) {
    auto block = block_;  // the block may replace itself
    block();
  }
}

void RefreshHeader::endRefreshing() {
  if (state_ != State::Refreshing) return;
  setState(State::Idle);
  if (ScrollView* s = scroll()) {
    EdgeInsets in = s->contentInset();
    in.top -= insetAdded_;
    insetAdded_ = 0;
    s->setContentInset(in);
    // Content above the new top, such as offset -54 with the inset back to 0, moves to 0; content
    // scrolled further down stays where it is.
    if (!s->isDragging() && s->contentOffset().y < -in.top)
      s->setContentOffset({s->contentOffset().x, -in.top});
  }
}

void RefreshHeader::scrolled(ScrollView& s, ScrollEvent event) {
  if (&s != scroll() || isHidden() || state_ == State::Refreshing) return;
  // Distance pulled past the top: inset 0 and offset -60 give 60, above kHeight, so a drag shows
  // Pulling and a release begins refreshing.
  double pulled = -(s.contentOffset().y + s.contentInset().top);
  if (event == ScrollEvent::DidScroll && s.isDragging()) {
    setState(pulled > kHeight ? State::Pulling : State::Idle);
  } else if (event == ScrollEvent::DidEndDragging) {
    if (pulled > kHeight)
      beginRefreshing();
    else
      setState(State::Idle);
  }
}

void RefreshHeader::layoutSubviews() {
  Rect b = bounds();
  label_->setFrame({0, 0, b.width(), b.height()});
}

std::string RefreshHeader::dumpDetails() const {
  switch (state_) {
    case State::Idle:
      return " idle";
    case State::Pulling:
      return " pulling";
    case State::Refreshing:
      return " refreshing";
  }
  return {};
}

}  // namespace ui
