#pragma once
// Views: a tree of rectangles with looks. Frame, bounds and centre follow the
// platform: the frame is computed from the centre, the bounds size and the
// transform; the bounds origin is the scroll offset of the content.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/images/Image.h"
#include "platform/ui/views/Color.h"
#include "platform/ui/views/Geometry.h"
#include "platform/ui/views/Responder.h"

namespace ui {

class GestureRecognizer;
class GraphicsContext;
class LayoutConstraint;
class ViewController;
class Window;
class View;
using ViewPtr = std::shared_ptr<View>;

enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Redraw,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight
};

// Autoresizing mask bits. When a view's size changes and it autoresizes its
// subviews, each subview with a mask shares the change in width (height)
// equally among its flexible left margin, width and right margin (top
// margin, height, bottom margin); a subview without a flexible part keeps
// its frame.
namespace Autoresizing {
constexpr unsigned None = 0, FlexibleLeftMargin = 1, FlexibleWidth = 2, FlexibleRightMargin = 4,
                   FlexibleTopMargin = 8, FlexibleHeight = 16, FlexibleBottomMargin = 32;
}

class View : public Responder {
 public:
  View();
  explicit View(const Rect& frame);
  ~View() override;

  // Geometry.
  virtual Rect frame() const;
  virtual void setFrame(const Rect& frame);
  Rect bounds() const { return bounds_; }
  virtual void setBounds(const Rect& bounds);
  Point center() const { return center_; }
  virtual void setCenter(Point center);
  const Transform& transform() const { return transform_; }
  void setTransform(const Transform& t);

  // Tree.
  std::shared_ptr<View> superview() const;
  View* superviewRaw() const { return superview_; }
  const std::vector<ViewPtr>& subviews() const { return subviews_; }
  void addSubview(const ViewPtr& view);
  void insertSubview(const ViewPtr& view, std::size_t index);
  void insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling);
  void insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const ViewPtr& view);
  void sendSubviewToBack(const ViewPtr& view);
  void exchangeSubviews(std::size_t a, std::size_t b);
  bool isDescendantOf(const View* view) const;
  // The window the view is in (nullptr when not in one).
  virtual std::shared_ptr<Window> window() const;
  // Depth-first, the view itself first.
  ViewPtr viewWithTag(long tag);

  // The controller whose view this is (only for a controller's root view).
  std::shared_ptr<ViewController> owningController() const;
  // The first controller up the responder chain: the screen this view is on.
  std::shared_ptr<ViewController> viewController() const;

  // Looks.
  bool isHidden() const { return hidden_; }
  virtual void setHidden(bool hidden);
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color);
  // The platform's layer looks, kept on the view.
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r) { cornerRadius_ = r; }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool c) { clipsToBounds_ = c; }
  void setMasksToBounds(bool c) { clipsToBounds_ = c; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w) { borderWidth_ = w; }
  const Color& borderColor() const { return borderColor_; }
  void setBorderColor(const Color& c) { borderColor_ = c; }
  const Color& shadowColor() const { return shadowColor_; }
  void setShadowColor(const Color& c) { shadowColor_ = c; }
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double o) { shadowOpacity_ = o; }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size s) { shadowOffset_ = s; }
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double r) { shadowRadius_ = r; }
  // The layer's picture contents, when a screen sets one directly.
  const ImagePtr& layerContents() const { return layerContents_; }
  void setLayerContents(ImagePtr image) { layerContents_ = std::move(image); }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool o) { opaque_ = o; }
  const std::optional<Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> c) { tintColor_ = std::move(c); }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode m) { contentMode_ = m; }
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned m) { autoresizingMask_ = m; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }

  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }

  // Touch handling.
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool e) { userInteractionEnabled_ = e; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool e) { multipleTouchEnabled_ = e; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool e) { exclusiveTouch_ = e; }
  // Deepest visible, touchable view under `point` (in this view's
  // coordinates), the platform's way: hidden, alpha < 0.01 and touch-disabled
  // views and their subtrees are skipped; later subviews are on top.
  virtual ViewPtr hitTest(Point point);
  virtual bool pointInside(Point point) const;

  // Gesture recognisers attached to the view.
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return gestures_;
  }

  // Layout pass.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Runs layoutSubviews for this view and its subtree where needed.
  void layoutIfNeeded();
  virtual void layoutSubviews() {}
  // Constraints held by this view (see LayoutConstraint.h), resolved in its
  // layout pass after layoutSubviews.
  void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
  virtual Size sizeThatFits(Size /*size*/) const { return bounds_.size; }
  void sizeToFit();
  virtual Size intrinsicContentSize() const { return {-1, -1}; }
  void setNeedsDisplay() { ++displayCount_; }
  int displayCount() const { return displayCount_; }
  // Custom drawing: what the view draws into `context` for `rect` (its
  // bounds), in its own coordinates. The plain view draws nothing. See
  // ui::drawnContents (GraphicsContext.h).
  virtual void drawRect(GraphicsContext& /*context*/, const Rect& /*rect*/) {}

  // Coordinates. A null `view` means the window's coordinates.
  Point convertPoint(Point p, const View* toView) const;
  Point convertPointFrom(Point p, const View* fromView) const;
  Rect convertRect(const Rect& r, const View* toView) const;
  Rect convertRectFrom(const Rect& r, const View* fromView) const;
  // This view's bounds in window coordinates.
  Rect frameInWindow() const { return convertRect(bounds_, nullptr); }

  // Visible to a member: in a window, and it and every ancestor not hidden
  // and with alpha above 0.01.
  bool isVisibleOnScreen() const;

  // Gives up the keyboard if the first responder is in this subtree.
  bool endEditing(bool force);

  // Hooks.
  virtual void willMoveToSuperview(View* /*newSuperview*/) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* /*newWindow*/) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* /*subview*/) {}
  virtual void willRemoveSubview(View* /*subview*/) {}
  virtual void awakeFromNib() {}

  // Text that ui::dump and the test driver read for this view: its own text
  // (label text, button title, field text). Empty for plain views.
  virtual std::string displayText() const { return {}; }
  // Extra "key=value" fields for ui::dump.
  virtual std::string dumpDetails() const { return {}; }

  std::shared_ptr<Responder> nextResponder() const override;

  // Internal: set by controllers and windows.
  void setOwningController(ViewController* vc);
  struct AnimState;

 protected:
  // Called whenever the bounds size changes.
  virtual void boundsSizeChanged(Size /*oldSize*/) {}
  friend class Window;
  friend struct AnimationCapture;
  void setWindowDirect(Window* w);  // propagates to the subtree
  Window* windowRaw() const { return window_; }

 private:
  void applyAutoresizing(Size oldSize);
  void insertAt(const ViewPtr& view, std::size_t index);
  void markSubtreeNeedsLayout();
  void noteAnimatable(int property);

  Point center_;
  Rect bounds_;
  Transform transform_;
  View* superview_ = nullptr;  // the superview owns this view
  std::vector<ViewPtr> subviews_;
  Window* window_ = nullptr;
  Weak<ViewController> controller_;
  bool hidden_ = false;
  double alpha_ = 1;
  std::optional<Color> backgroundColor_;
  double cornerRadius_ = 0;
  bool clipsToBounds_ = false;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  Color shadowColor_ = Color::black();
  double shadowOpacity_ = 0;
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  ImagePtr layerContents_;
  bool opaque_ = true;
  std::optional<Color> tintColor_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  unsigned autoresizingMask_ = 0;
  bool autoresizesSubviews_ = true;
  long tag_ = 0;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  bool exclusiveTouch_ = false;
  std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
  bool needsLayout_ = true;
  int displayCount_ = 0;

 public:
  // Animation bookkeeping (see Animation.h): a per-property generation that
  // lets a later direct change win over a running animation's end state.
  std::uint64_t animGeneration[5] = {0, 0, 0, 0, 0};
};

}  // namespace ui
