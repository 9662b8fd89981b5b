#pragma once
// A scroll view: the content offset is the bounds origin. Dragging and
// zooming are played by the driver (drag(), zoomTo()); the delegate and any
// number of observers (refresh headers and footers use these) hear of them.
#include <functional>
#include <vector>

#include "platform/ui/views/View.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  // `targetOffset` may be changed by the delegate.
  virtual void scrollViewWillEndDragging(ScrollView&, Point /*velocity*/, Point& /*targetOffset*/) {
  }
  virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
  virtual std::shared_ptr<View> viewForZooming(ScrollView&) { return nullptr; }
  virtual void scrollViewWillBeginZooming(ScrollView&, View*) {}
  virtual void scrollViewDidZoom(ScrollView&) {}
  virtual void scrollViewDidEndZooming(ScrollView&, View*, double /*scale*/) {}
  virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
  virtual void scrollViewDidScrollToTop(ScrollView&) {}
};

enum class ScrollEvent {
  DidScroll,
  WillBeginDragging,
  DidEndDragging,
  DidEndDecelerating,
  DidEndScrollingAnimation,
  DidZoom,
  ContentSizeChanged,
  ContentInsetChanged
};

class ScrollView : public View {
 public:
  using Observer = std::function<void(ScrollView&, ScrollEvent)>;

  ScrollView();
  explicit ScrollView(const Rect& frame);

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size s);
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point p);
  // Animated: the offset lands after 0.3 s, then did-end-scrolling-animation.
  void setContentOffset(Point p, bool animated);
  const EdgeInsets& contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& e);
  const EdgeInsets& scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(const EdgeInsets& e) { indicatorInsets_ = e; }
  void scrollRectToVisible(const Rect& rect, bool animated);
  // Largest offsets the content allows (with the insets), never below the
  // smallest ones.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool e) { scrollEnabled_ = e; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool e) { pagingEnabled_ = e; }
  bool showsHorizontalScrollIndicator() const { return showsH_; }
  void setShowsHorizontalScrollIndicator(bool s) { showsH_ = s; }
  bool showsVerticalScrollIndicator() const { return showsV_; }
  void setShowsVerticalScrollIndicator(bool s) { showsV_ = s; }
  bool bounces() const { return bounces_; }
  void setBounces(bool b) { bounces_ = b; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool s) { scrollsToTop_ = s; }
  bool delaysContentTouches() const { return delaysContentTouches_; }
  void setDelaysContentTouches(bool d) { delaysContentTouches_ = d; }
  bool isDirectionalLockEnabled() const { return directionalLock_; }
  void setDirectionalLockEnabled(bool d) { directionalLock_ = d; }
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double r) { decelerationRate_ = r; }
  int keyboardDismissMode() const { return keyboardDismissMode_; }  // 0 none, 1 on drag
  void setKeyboardDismissMode(int m) { keyboardDismissMode_ = m; }

  double zoomScale() const { return zoomScale_; }
  // Scales the delegate's view for zooming around the middle of the view;
  // the content size follows it and the offset stays within the content.
  void setZoomScale(double s, bool animated = false);
  double minimumZoomScale() const { return minZoom_; }
  void setMinimumZoomScale(double s) { minZoom_ = s; }
  double maximumZoomScale() const { return maxZoom_; }
  void setMaximumZoomScale(double s) { maxZoom_ = s; }
  bool bouncesZoom() const { return bouncesZoom_; }
  void setBouncesZoom(bool b) { bouncesZoom_ = b; }
  void zoomToRect(const Rect& rect, bool animated);
  bool isZooming() const { return zooming_; }

  bool isDragging() const { return dragging_; }
  bool isTracking() const { return tracking_; }
  bool isDecelerating() const { return decelerating_; }

  Weak<ScrollViewDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<ScrollViewDelegate> d) { delegate_ = std::move(d); }
  // Observers in addition to the delegate, keyed by owner.
  void addScrollObserver(const void* owner, Observer observer);
  void removeScrollObserver(const void* owner);

  // A finger drag, as the driver plays it: will-begin-dragging, the offset
  // moved by -translation in `steps` steps (each a did-scroll; outside the
  // content only when bounces is on, and then by half, as rubber-banding),
  // will-end-dragging (paging snaps the target to a page), did-end-dragging,
  // and, when the target differs from where the finger left it, the
  // deceleration to the target (did-scroll, did-end-decelerating). No effect
  // when scrolling is off.
  void drag(Point translation, int steps = 4, Point velocity = {});
  // The status bar tap.
  void scrollToTop();
  // Page under the current offset (paging scroll views), horizontally.
  int currentPage() const;

  std::string dumpDetails() const override;

 protected:
  // Subclasses (tables, collections) hear of their own scroll events first.
  virtual void scrollEvent(ScrollEvent /*event*/) {}
  void notify(ScrollEvent event);
  void boundsSizeChanged(Size oldSize) override;

 private:
  Point clampOffset(Point p, bool allowBounce) const;
  void applyZoom(double scale);
  // `s` within the minimum and maximum zoom.
  double zoomWithinBounds(double s) const;
  // The zoom the content's coordinates are at now, which a change of zoom
  // scales them from. A zoom of 0 or below leaves no content to measure:
  // they are then taken at the content's own size (1), never divided by it.
  double measuredZoom() const;

  Size contentSize_;
  EdgeInsets contentInset_, indicatorInsets_;
  bool scrollEnabled_ = true, pagingEnabled_ = false, showsH_ = true, showsV_ = true;
  bool bounces_ = true, alwaysBounceVertical_ = false, alwaysBounceHorizontal_ = false;
  bool scrollsToTop_ = true, delaysContentTouches_ = true, directionalLock_ = false;
  double decelerationRate_ = 0.998;
  int keyboardDismissMode_ = 0;
  double zoomScale_ = 1, minZoom_ = 1, maxZoom_ = 1;
  bool bouncesZoom_ = true, zooming_ = false;
  bool dragging_ = false, tracking_ = false, decelerating_ = false;
  Weak<ScrollViewDelegate> delegate_;
  struct ObserverEntry {
    const void* owner;
    Observer fn;
  };
  std::vector<ObserverEntry> observers_;
};

}  // namespace ui
