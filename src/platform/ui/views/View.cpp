/*
 * Implements the view tree. A view owns its subviews by shared pointer, while children keep raw
 * links to their superview and window. Geometry is stored as center, bounds and transform, and the
 * frame is derived from them. A change of bounds size autoresizes the subviews and requests
 * layout. Adding or removing a subview sends the will/did callbacks around the update of the raw
 * links and pushes the window down the subtree. setNeedsLayout marks a view and asks its window to
 * schedule a pass. layoutIfNeeded then runs top-down, calling the controller hooks, layoutSubviews
 * and constraint resolution.
 */
#include "platform/ui/views/View.h"

#include "platform/ui/views/LayoutConstraint.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/views/Window.h"

namespace ui {

namespace detail {
// Defined with the animations: records the start state of a view whose
// animated property is about to change inside an animation block, or drops
// a pending animation end state for a direct change.
void willChangeAnimatable(View& view, int property);
}  // namespace detail

// Property indices handed to the animation hook through noteAnimatable.
enum AnimProp { kCenter = 0, kBounds = 1, kTransform = 2, kAlpha = 3, kBackground = 4 };

View::View() = default;

View::View(const Rect& frame) {
  setFrame(frame);
}

View::~View() {
  // Every subview is let go before any is told it left the window: a
  // subview's handler may remove a sibling from this view, which must then
  // find no parent rather than call into a view half destroyed.
  const std::vector<ViewPtr> subviews = std::move(subviews_);
  // A moved-from vector is only valid but unspecified, so it is cleared to make sure subviews_ is
  // empty while the handlers run.
  subviews_.clear();
  for (const auto& sub : subviews) sub->superview_ = nullptr;
  for (const auto& sub : subviews) sub->setWindowDirect(nullptr);
  // Each recogniser is detached from this view before the view goes.
  for (auto& g : gestures_) g->detach();
}

// Each animatable setter calls this before its equality check, so the hook runs even when the
// value is unchanged.
void View::noteAnimatable(int property) {
  detail::willChangeAnimatable(*this, property);
}

std::shared_ptr<View> View::superview() const {
  return sharedOf(superview_);
}

std::shared_ptr<ViewController> View::owningController() const {
  return sharedOf(controller_);
}

void View::setOwningController(ViewController* vc) {
  controller_ = Weak<ViewController>(vc);
}

Rect View::frame() const {
  // The frame is the bounds size, transformed if needed, centred on center; e.g. center (100,50)
  // and bounds 40x20 give the frame (80,40,40,20).
  Size s = transform_.isIdentity() ? bounds_.size : transform_.apply(bounds_.size);
  return {center_.x - s.width / 2, center_.y - s.height / 2, s.width, s.height};
}

void View::setFrame(const Rect& f) {
  Size size = f.size;
  if (!transform_.isIdentity()) {
    // The transform's effect on a unit size gives the scale per axis, and dividing by it recovers
    // the bounds size; e.g. a scale of 2 turns a frame 100 wide into bounds 50 wide. An axis that
    // scales to zero keeps the given size.
    Size unit = transform_.apply(Size{1, 1});
    if (unit.width != 0) size.width /= unit.width;
    if (unit.height != 0) size.height /= unit.height;
  }
  setCenter(f.center());
  // The bounds keep their origin; only the size comes from the frame.
  setBounds({bounds_.origin, size});
}

void View::setBounds(const Rect& b) {
  noteAnimatable(kBounds);
  if (b == bounds_) return;
  Size old = bounds_.size;
  bounds_ = b;
  // Only a change of size autoresizes subviews and asks for layout; moving only the bounds origin
  // does neither.
  if (old != b.size) {
    applyAutoresizing(old);
    boundsSizeChanged(old);
    setNeedsLayout();
  }
}

void View::setCenter(Point c) {
  noteAnimatable(kCenter);
  if (c == center_) return;
  center_ = c;
}

void View::setTransform(const Transform& t) {
  noteAnimatable(kTransform);
  if (t == transform_) return;
  transform_ = t;
}

void View::applyAutoresizing(Size oldSize) {
  if (!autoresizesSubviews_) return;
  double dw = bounds_.size.width - oldSize.width, dh = bounds_.size.height - oldSize.height;
  for (auto& sub : subviews_) {
    unsigned m = sub->autoresizingMask_;
    if (m == 0) continue;
    Rect f = sub->frame();
    // Splits delta evenly over the flexible parts of one axis: a flexible leading margin moves the
    // position, a flexible size grows the length, and a flexible trailing margin just takes its
    // share. E.g. a width growth of 30 with the left margin and width flexible gives n=2, so x +=
    // 15 and w += 15.
    auto split = [](double delta, bool lead, bool mid, bool trail, double& pos, double& len) {
      int n = int(lead) + int(mid) + int(trail);
      if (n == 0) return;
      double part = delta / n;
      if (lead) pos += part;
      if (mid) len += part;
    };
    double x = f.x(), y = f.y(), w = f.width(), h = f.height();
    split(dw, m & Autoresizing::FlexibleLeftMargin, m & Autoresizing::FlexibleWidth,
          m & Autoresizing::FlexibleRightMargin, x, w);
    split(dh, m & Autoresizing::FlexibleTopMargin, m & Autoresizing::FlexibleHeight,
          m & Autoresizing::FlexibleBottomMargin, y, h);
    sub->setFrame({x, y, w, h});
  }
}

// --- tree ---------------------------------------------------------------

void View::insertAt(const ViewPtr& view, std::size_t index) {
  if (!view || view.get() == this) return;
  // Re-adding an existing subview only reorders it, and no move callbacks fire.
  if (view->superview_ == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    std::size_t cur = static_cast<std::size_t>(it - subviews_.begin());
    subviews_.erase(it);
    // Erasing shifts later entries down by one, so the target is decremented to still land before
    // the same element; e.g. moving b to index 3 in [a,b,c,d] gives [a,c,b,d].
    if (index > cur) --index;
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    return;
  }
  ViewPtr keep = view;  // stays alive while it moves
  // The old parent gets its removal callbacks before this view's add callbacks begin.
  if (view->superview_) view->removeFromSuperview();
  view->willMoveToSuperview(this);
  if (view->window_ != window_) view->willMoveToWindow(window_);
  subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
  view->superview_ = this;
  // This sets the window on the whole subtree and notifies only where it changed.
  view->setWindowDirect(window_);
  view->didMoveToSuperview();
  didAddSubview(view.get());
  view->setNeedsLayout();
  setNeedsLayout();
}

void View::addSubview(const ViewPtr& view) {
  // One past the end: insertAt clamps it, so a new view is appended, and an existing subview moves
  // to the last, front-most slot.
  insertAt(view, subviews_.size() + 1);
}

void View::insertSubview(const ViewPtr& view, std::size_t index) {
  insertAt(view, index);
}

void View::insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  // A sibling that is not a subview here falls back to appending.
  if (it == subviews_.end()) return addSubview(view);
  std::size_t index = static_cast<std::size_t>(it - subviews_.begin());
  insertAt(view, index);
}

void View::insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  if (it == subviews_.end()) return addSubview(view);
  std::size_t index = static_cast<std::size_t>(it - subviews_.begin()) + 1;
  insertAt(view, index);
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                         [this](const ViewPtr& v) { return v.get() == this; });
  if (it == parent->subviews_.end()) return;
  ViewPtr keep = *it;
  // Released at the end of the loop turn, so a handler of this view that
  // removes it finishes first.
  sys::RunLoop::main().releaseLater(keep);
  // The will-callbacks run while the links are still intact; the entry is erased and the link
  // cleared only afterwards.
  parent->willRemoveSubview(this);
  willMoveToSuperview(nullptr);
  if (window_) willMoveToWindow(nullptr);
  parent->subviews_.erase(it);
  superview_ = nullptr;
  if (window_) {
    // A view leaving a window first forcibly drops the keyboard from any first responder inside
    // it.
    endEditing(true);
    setWindowDirect(nullptr);
  }
  didMoveToSuperview();
  parent->setNeedsLayout();
}

void View::bringSubviewToFront(const ViewPtr& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.push_back(view);
}

void View::sendSubviewToBack(const ViewPtr& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), view);
}

void View::exchangeSubviews(std::size_t a, std::size_t b) {
  if (a < subviews_.size() && b < subviews_.size()) std::swap(subviews_[a], subviews_[b]);
}

bool View::isDescendantOf(const View* view) const {
  for (const View* v = this; v; v = v->superview_)
    if (v == view) return true;
  return false;
}

std::shared_ptr<Window> View::window() const {
  return window_ ? window_->window() : nullptr;
}

void View::setWindowDirect(Window* w) {
  bool changed = window_ != w;
  window_ = w;
  // Recurses before notifying, so when didMoveToWindow runs the whole subtree already has the new
  // window.
  for (auto& sub : subviews_) sub->setWindowDirect(w);
  if (changed) didMoveToWindow();
}

ViewPtr View::viewWithTag(long tag) {
  // Depth-first search, this view before its subviews in order; the first match wins.
  if (tag_ == tag) return self<View>();
  for (auto& sub : subviews_)
    if (auto found = sub->viewWithTag(tag)) return found;
  return nullptr;
}

std::shared_ptr<ViewController> View::viewController() const {
  for (auto r = nextResponder(); r; r = r->nextResponder())
    if (auto vc = std::dynamic_pointer_cast<ViewController>(r)) return vc;
  return nullptr;
}

std::shared_ptr<Responder> View::nextResponder() const {
  // A controller's root view answers with its controller before its superview.
  if (auto vc = owningController()) return vc;
  return superview();
}

// --- looks ----------------------------------------------------------------

void View::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  // Hiding a view forcibly ends editing of any first responder inside it.
  if (hidden) endEditing(true);
}

void View::setAlpha(double alpha) {
  // Clamped before the comparison, so setting 1.5 on a view at 1 changes nothing.
  alpha = std::clamp(alpha, 0.0, 1.0);
  noteAnimatable(kAlpha);
  if (alpha == alpha_) return;
  alpha_ = alpha;
}

void View::setBackgroundColor(std::optional<Color> color) {
  noteAnimatable(kBackground);
  if (color == backgroundColor_) return;
  backgroundColor_ = std::move(color);
}

// --- touches --------------------------------------------------------------

bool View::pointInside(Point p) const {
  // Half-open: bounds (0,0,10,10) take x=0 but not x=10.
  return p.x >= bounds_.x() && p.y >= bounds_.y() && p.x < bounds_.maxX() && p.y < bounds_.maxY();
}

ViewPtr View::hitTest(Point p) {
  if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_) return nullptr;
  // A point outside this view's bounds reaches none of its subviews, even one drawn outside them.
  if (!pointInside(p)) return nullptr;
  // Subviews are tried front-most first (last in the array), each with the point converted into
  // its own coordinates; this view answers only if none hits.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    ViewPtr sub = *it;
    if (auto hit = sub->hitTest(sub->convertPointFrom(p, this))) return hit;
  }
  return self<View>();
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
  if (!g) return;
  // Adding the same recogniser twice does nothing; one attached to another view is moved here.
  if (std::find(gestures_.begin(), gestures_.end(), g) != gestures_.end()) return;
  if (auto old = g->view()) old->removeGestureRecognizer(g);
  gestures_.push_back(g);
  g->attach(this);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
  auto it = std::find(gestures_.begin(), gestures_.end(), g);
  if (it == gestures_.end()) return;
  (*it)->detach();
  gestures_.erase(it);
}

// --- layout ---------------------------------------------------------------

void View::setNeedsLayout() {
  needsLayout_ = true;
  // Without a window only the flag is set, and a later layoutIfNeeded reaching this view picks it
  // up.
  if (window_) window_->scheduleLayout();
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  if (!constraint) return;
  constraint->setOwner(this);
  constraints_.push_back(constraint);
  setNeedsLayout();
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  // Removes every copy of the pointer, and does nothing if it was not held.
  if (std::erase(constraints_, constraint) > 0) {
    constraint->setOwner(nullptr);
    setNeedsLayout();
  }
}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    // The flag is cleared before the hooks run, so a layout request made inside them marks the
    // view again instead of being lost.
    needsLayout_ = false;
    auto vc = owningController();
    if (vc) {
      vc->viewWillLayoutSubviews();
      vc->adjustScrollViewInsets();
    }
    layoutSubviews();
    resolveConstraints(*this);
    if (vc) {
      vc->containerLayout();
      vc->viewDidLayoutSubviews();
    }
  }
  // Iterates a copy, so subviews added or removed during a child's layout do not break the loop;
  // subviews are visited even when this view itself needed no layout.
  auto subs = subviews_;
  for (auto& sub : subs) sub->layoutIfNeeded();
}

void View::sizeToFit() {
  // Keeps the frame origin and takes the size the view reports for its current bounds size.
  Size s = sizeThatFits(bounds_.size);
  Rect f = frame();
  setFrame({f.origin, s});
}

// --- coordinates ------------------------------------------------------------

namespace {
// A point in `v`'s coordinates to its superview's.
Point up(const View* v, Point p) {
  Rect b = v->bounds();
  // Offsets from the bounds centre, applies the transform about it, then adds center; e.g. bounds
  // (0,0,100,50), center (200,100), identity: (10,5) gives local (-40,-20), then (160,80).
  Point local{p.x - (b.x() + b.width() / 2), p.y - (b.y() + b.height() / 2)};
  Point t = v->transform().apply(local);
  return {v->center().x + t.x, v->center().y + t.y};
}
// A point in `v`'s superview's coordinates to `v`'s.
Point down(const View* v, Point p) {
  Point local{p.x - v->center().x, p.y - v->center().y};
  // The inverse of up: subtracts center, undoes the transform, then adds back the bounds centre.
  Point t = v->transform().inverted().apply(local);
  Rect b = v->bounds();
  return {t.x + b.x() + b.width() / 2, t.y + b.y() + b.height() / 2};
}
// Up to the top of the tree (the window, when in one).
Point toRoot(const View* v, Point p) {
  for (; v && v->superviewRaw(); v = v->superviewRaw()) p = up(v, p);
  // The top view's own coordinates: a window's bounds start at 0 and its
  // frame is the screen, so its coordinates are the window's.
  return p;
}
Point fromRoot(const View* v, Point p) {
  std::vector<const View*> chain;
  for (; v && v->superviewRaw(); v = v->superviewRaw()) chain.push_back(v);
  // Applied from the topmost child down to v.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = down(*it, p);
  return p;
}
}  // namespace

Point View::convertPoint(Point p, const View* toView) const {
  Point root = toRoot(this, p);
  return toView ? fromRoot(toView, root) : root;
}

Point View::convertPointFrom(Point p, const View* fromView) const {
  // A null fromView means p is already in root coordinates.
  Point root = fromView ? toRoot(fromView, p) : p;
  return fromRoot(this, root);
}

Rect View::convertRect(const Rect& r, const View* toView) const {
  Point a = convertPoint(r.origin, toView);
  Point b = convertPoint({r.maxX(), r.maxY()}, toView);
  // The rectangle is rebuilt from two converted opposite corners using min and absolute
  // difference, so a flip that swaps them still gives a positive size.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Rect View::convertRectFrom(const Rect& r, const View* fromView) const {
  Point a = convertPointFrom(r.origin, fromView);
  Point b = convertPointFrom({r.maxX(), r.maxY()}, fromView);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

bool View::isVisibleOnScreen() const {
  if (!window_) return false;
  for (const View* v = this; v; v = v->superview_) {
    // A hidden or transparent ancestor anywhere up to the root makes the view count as not
    // visible.
    if (v->hidden_ || v->alpha_ <= 0.01) return false;
  }
  return true;
}

bool View::endEditing(bool force) {
  auto fr = Responder::currentFirstResponder();
  auto view = std::dynamic_pointer_cast<View>(fr);
  // With no first responder, or one outside this subtree, there is nothing to end, which counts as
  // success.
  if (!view || !view->isDescendantOf(this)) return true;
  // Without force, a refusal by the responder is returned as false.
  bool ok = view->resignFirstResponder();
  if (!ok && force) {
    // A forced end: the delegate's refusal does not keep the keyboard.
    view->forceResignFirstResponder();
    ok = true;
  }
  return ok;
}

}  // namespace ui
