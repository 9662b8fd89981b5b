#pragma once
// A container of up to three page views side by side (left, centre, right)
// that shows one of them. A screen switches pages at once with
// setCurrentPage(), or lets the member swipe; a swipe slides the pages over
// 0.3 seconds and never past the first or the last installed page.
//
// Made in code or from an interface file (awakeFromNib runs the same
// set-up), it starts on page 1 with swiping on.
#include <cstdint>
#include <memory>

#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/View.h"

namespace haldren {

class KTRPageView;

// Told before and after each slide; every operation is optional. Held weakly.
class KTRPageViewDelegate {
 public:
  virtual ~KTRPageViewDelegate() = default;
  virtual void pageViewWillSlideToLeft(KTRPageView&) {}
  virtual void pageViewDidSlideToLeft(KTRPageView&) {}
  virtual void pageViewWillSlideToCenter(KTRPageView&) {}
  virtual void pageViewDidSlideToCenter(KTRPageView&) {}
  virtual void pageViewWillSlideToRight(KTRPageView&) {}
  virtual void pageViewDidSlideToRight(KTRPageView&) {}
};

class KTRPageView : public ui::View {
 public:
  static constexpr double kSlideDuration = 0.3;

  explicit KTRPageView(const ui::Rect& frame);
  void awakeFromNib() override;

  const ui::ViewPtr& leftView() const { return leftView_; }
  const ui::ViewPtr& centerView() const { return centerView_; }
  const ui::ViewPtr& rightView() const { return rightView_; }
  // Install a page. The left page is moved one own width to the left, the
  // right page one own width to the right, the centre page keeps its frame.
  // A page view that is replaced leaves the container.
  void setLeftView(const ui::ViewPtr& view);
  void setCenterView(const ui::ViewPtr& view);
  void setRightView(const ui::ViewPtr& view);

  // 0 left, 1 centre, 2 right.
  std::int32_t currentPage() const { return currentPage_; }
  // Shows page `page` at once. The page already showing, or a number outside
  // 0 to 2, changes nothing.
  void setCurrentPage(std::int32_t page);

  bool enableToSwipe() const { return enableToSwipe_; }
  // Attaches (YES) or detaches (NO) the left and right swipe gestures.
  void setEnableToSwipe(bool enable);

  // The options of the slide transitions (BeginFromCurrentState at first).
  unsigned animationOption() const { return animationOption_; }
  void setAnimationOption(unsigned options) { animationOption_ = options; }

  ui::Weak<KTRPageViewDelegate> delegate() const { return delegate_; }
  void setDelegate(ui::Weak<KTRPageViewDelegate> d) { delegate_ = std::move(d); }

  // The recognisers (null until swiping is first enabled).
  const std::shared_ptr<ui::SwipeGestureRecognizer>& rightSwipe() const { return rightSwipe_; }
  const std::shared_ptr<ui::SwipeGestureRecognizer>& leftSwipe() const { return leftSwipe_; }

  // Swipe handlers: a swipe to the right shows the page on the left.
  void turnRight();
  void turnLeft();
  // Animated moves; nothing when the target page is not installed.
  void slideToLeft();
  void slideToCenter();
  void slideToRight();

 private:
  void setUp();
  void install(ui::ViewPtr& slot, const ui::ViewPtr& view, double shift);
  void slideTo(std::int32_t page);

  ui::ViewPtr leftView_, centerView_, rightView_;
  std::int32_t currentPage_ = 1;
  bool enableToSwipe_ = false;
  bool setUp_ = false;
  unsigned animationOption_ = ui::AnimationOption::BeginFromCurrentState;
  std::shared_ptr<ui::SwipeGestureRecognizer> rightSwipe_, leftSwipe_;
  ui::Weak<KTRPageViewDelegate> delegate_;
};

}  // namespace haldren
