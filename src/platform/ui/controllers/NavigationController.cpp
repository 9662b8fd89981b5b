/*
 * Implements the navigation item setters, the bar that builds its subviews from a top and a back
 * item, and the controller that keeps the stack of screens under that bar. Each item setter ends
 * in changed(), and refreshBar hooks the top item's change callback to the bar's rebuild, so
 * editing the item rebuilds the bar's views. Push, pop and setViewControllers edit stack_ and then
 * call show(), which brackets attachTop, refreshBar and the tab bar update with delegate and
 * appearance callbacks. The bar's translucency is saved per covered screen in barWhenCovered_ and
 * given back on pop. A translucency change on the bar reaches relayoutTop through a callback.
 */
#include "platform/ui/controllers/NavigationController.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/views/Screen.h"

namespace ui {

// --- NavigationItem -----------------------------------------------------------

void NavigationItem::setTitle(const std::string& t) {
  title_ = t;
  changed();
}
void NavigationItem::setTitleView(ViewPtr v) {
  titleView_ = std::move(v);
  changed();
}
// The animated flag is ignored, and a null item leaves the list empty, so passing nullptr clears
// the left items.
void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr item, bool) {
  left_.clear();
  if (item) left_.push_back(std::move(item));
  changed();
}
void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItemPtr> items, bool) {
  left_ = std::move(items);
  changed();
}
void NavigationItem::setRightBarButtonItem(BarButtonItemPtr item, bool) {
  right_.clear();
  if (item) right_.push_back(std::move(item));
  changed();
}
void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItemPtr> items, bool) {
  right_ = std::move(items);
  changed();
}
void NavigationItem::setBackBarButtonItem(BarButtonItemPtr item) {
  back_ = std::move(item);
  changed();
}
void NavigationItem::setHidesBackButton(bool h, bool) {
  hidesBack_ = h;
  changed();
}

// --- NavigationBar --------------------------------------------------------------

NavigationBar::NavigationBar() : View(Rect{0, 20, Screen::main().bounds().width(), 44}) {}

// Applies at once to a label already built; an unset colour falls back to black, the same default
// rebuild uses, so both paths agree.
void NavigationBar::setTitleColor(std::optional<Color> c) {
  titleColor_ = std::move(c);
  if (titleLabel_) titleLabel_->setTextColor(titleColor_.value_or(Color::black()));
}

void NavigationBar::setTitleFont(std::optional<Font> f) {
  titleFont_ = std::move(f);
  if (titleLabel_) titleLabel_->setFont(titleFont_.value_or(Font::boldSystem(17)));
}

// Any metrics other than Default read the compact slot; the setter below uses the same rule.
ImagePtr NavigationBar::backgroundImage(BarMetrics m) const {
  return m == BarMetrics::Default ? background_ : backgroundCompact_;
}

void NavigationBar::setBackgroundImage(ImagePtr image, BarMetrics m) {
  (m == BarMetrics::Default ? background_ : backgroundCompact_) = std::move(image);
}

std::string NavigationBar::backButtonTitle() const {
  return backButton_ ? backButton_->currentTitle() : std::string();
}

// Both items are held weakly; if the top item is gone, rebuild leaves the bar empty.
void NavigationBar::setItems(const std::shared_ptr<NavigationItem>& top,
                             const std::shared_ptr<NavigationItem>& back,
                             const std::string& backTitleFallback,
                             std::function<void()> backAction) {
  top_ = top;
  back_ = back;
  backTitleFallback_ = backTitleFallback;
  backAction_ = std::move(backAction);
  rebuild();
}

// Old views are removed before the early return, so a bar whose top item has died shows nothing.
// Without a bar tint, the tint is rgb(0, 122/255, 1).
void NavigationBar::rebuild() {
  for (auto& v : itemViews_) v->removeFromSuperview();
  itemViews_.clear();
  titleLabel_.reset();
  backButton_.reset();
  auto top = top_.lock();
  if (!top) return;
  auto back = back_.lock();
  Color tint = tintColor().value_or(Color::rgb(0, 122 / 255.0, 1));

  auto addItem = [&](const BarButtonItemPtr& item) {
    if (!item) return;
    ViewPtr v = item->customView();
    if (!v) {
      auto b = std::make_shared<NavigationButton>(item);
      // The bar tint is applied only to a button whose item sets neither a title colour nor a
      // tint.
      if (!item->titleColor() && !item->tintColor()) b->setTitleColor(tint);
      v = b;
    }
    addSubview(v);
    itemViews_.push_back(v);
  };

  // Example: a top item with one left item and supplementing off shows no back button; with
  // supplementing on, the back button comes first and the left item follows it.
  bool showBack = back && !top->hidesBackButton() &&
                  (top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton());
  if (showBack) {
    // Title order: the back item's own back button item, then the back item's title, then the
    // fallback (the title of the screen below), then "Back".
    std::string title;
    if (auto item = back->backBarButtonItem())
      title = item->title();
    else if (!back->title().empty())
      title = back->title();
    else if (!backTitleFallback_.empty())
      title = backTitleFallback_;
    else
      title = "Back";
    backButton_ = std::make_shared<Button>(Rect{0, 0, 0, 44});
    backButton_->setTitle(title);
    backButton_->setTitleColor(tint);
    if (backIndicator_) backButton_->setImage(backIndicator_);
    Size s = backButton_->sizeThatFits({});
    // At least 44 wide; layoutSubviews places it again and centres it vertically.
    backButton_->setFrame({8, 0, std::max(s.width, 44.0), 44});
    // A copy taken at rebuild time, so the button holds its own action; setItems always rebuilds,
    // so a new action replaces this one.
    auto action = backAction_;
    backButton_->addAction(ControlEvent::TouchUpInside, [action](Control&) {
      if (action) action();
    });
    addSubview(backButton_);
    itemViews_.push_back(backButton_);
  }
  for (auto& item : top->leftBarButtonItems()) addItem(item);
  if (top->titleView()) {
    addSubview(top->titleView());
    itemViews_.push_back(top->titleView());
  } else {
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setText(top->title());
    titleLabel_->setFont(titleFont_.value_or(Font::boldSystem(17)));
    titleLabel_->setTextColor(titleColor_.value_or(Color::black()));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(titleLabel_);
    itemViews_.push_back(titleLabel_);
  }
  for (auto& item : top->rightBarButtonItems()) addItem(item);
  setNeedsLayout();
}

// Left views run rightward from x=8 and right views run leftward from w-8, with 8-point gaps.
// Example: w=320, a 60-wide back button moves x to 76, and one 40-wide right item moves right to
// 264. side = max(76, 56) = 76, so the title may be at most 168 wide.
void NavigationBar::layoutSubviews() {
  auto top = top_.lock();
  if (!top) return;
  double w = bounds().width(), h = bounds().height();
  double x = 8;
  auto place = [&](const ViewPtr& v, double& cursor, bool fromRight) {
    Rect f = v->frame();
    double y = (h - f.height()) / 2;
    if (fromRight) {
      cursor -= f.width();
      v->setFrame({cursor, y, f.width(), f.height()});
      cursor -= 8;
    } else {
      v->setFrame({cursor, y, f.width(), f.height()});
      cursor += f.width() + 8;
    }
  };
  if (backButton_) place(backButton_, x, false);
  for (auto& item : top->leftBarButtonItems()) {
    // A non-custom item's view is the NavigationButton in itemViews_ whose item matches; an item
    // with no built view is skipped.
    ViewPtr v = item->customView();
    if (!v)
      for (auto& iv : itemViews_)
        if (auto nb = std::dynamic_pointer_cast<NavigationButton>(iv))
          if (nb->item() == item) v = iv;
    if (v) place(v, x, false);
  }
  double right = w - 8;
  for (auto& item : top->rightBarButtonItems()) {
    ViewPtr v = item->customView();
    if (!v)
      for (auto& iv : itemViews_)
        if (auto nb = std::dynamic_pointer_cast<NavigationButton>(iv))
          if (nb->item() == item) v = iv;
    if (v) place(v, right, true);
  }
  double side = std::max(x, w - right);
  if (titleLabel_) {
    Size s = titleLabel_->sizeThatFits({});
    // Clamped to zero when the side items leave no room.
    double tw = std::min(s.width, std::max(0.0, w - 2 * side));
    titleLabel_->setFrame({(w - tw) / 2, (h - s.height) / 2, tw, s.height});
  } else if (auto tv = top->titleView()) {
    Rect f = tv->frame();
    tv->setFrame({(w - f.width()) / 2, (h - f.height()) / 2, f.width(), f.height()});
  }
}

void NavigationBar::setTranslucent(bool t) {
  // Only a real change notifies, so setting the same value causes no relayout.
  if (translucent_ == t) return;
  translucent_ = t;
  if (onTranslucencyChange_) onTranslucencyChange_();
}

std::string NavigationBar::dumpDetails() const {
  std::string s;
  if (!translucent_) s += " opaque";
  if (titleColor_) s += " titleColor=" + toString(*titleColor_);
  if (tintColor()) s += " tint=" + toString(*tintColor());
  if (background_) s += " background=" + describe(background_);
  return s;
}

// --- NavigationController ---------------------------------------------------------

NavigationController::NavigationController() = default;

// The root gets its parent directly, with no appearance or bar work; its view is attached in
// loadView.
NavigationController::NavigationController(const ViewControllerPtr& root) {
  if (root) {
    stack_.push_back(root);
    root->setParentDirect(this);
  }
}

// Made on first use. The callback reaches the controller through a Weak handle and does nothing
// once get() returns null.
std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
  if (!bar_) {
    bar_ = std::make_shared<NavigationBar>();
    Weak<NavigationController> weak(this);
    bar_->setOnTranslucencyChange([weak] {
      if (auto* navigation = weak.get()) navigation->relayoutTop();
    });
  }
  return bar_;
}

void NavigationController::relayoutTop() {
  if (!isViewLoaded()) return;
  auto top = topViewController();
  auto shown = attached_.lock();
  // Only the view shown now: a screen being pushed is framed when attached.
  if (!top || !shown || !top->isViewLoaded() || top->view() != shown) return;
  shown->setFrame(contentFrame(top));
  top->adjustScrollViewInsets();
}

// The saved value is erased as it is used, so each covered state is given back at most once.
void NavigationController::restoreBar(const ViewControllerPtr& to) {
  if (!to) return;
  auto it = barWhenCovered_.find(to.get());
  if (it == barWhenCovered_.end()) return;
  const bool translucent = it->second;
  barWhenCovered_.erase(it);
  navigationBar()->setTranslucent(translucent);
}

// Made on first use; if the view is loaded it is attached here, and otherwise loadView attaches
// it. It pops only when the gesture ends and the stack holds more than one screen.
const std::shared_ptr<ScreenEdgePanGestureRecognizer>&
NavigationController::interactivePopGestureRecognizer() {
  if (!backSwipe_) {
    backSwipe_ = std::make_shared<ScreenEdgePanGestureRecognizer>();
    Weak<NavigationController> weak(this);
    backSwipe_->addAction([weak](GestureRecognizer& gesture) {
      auto* navigation = weak.get();
      if (!navigation || gesture.state() != GestureState::Ended) return;
      if (navigation->viewControllers().size() > 1) navigation->popViewController(true);
    });
    if (isViewLoaded()) view()->addGestureRecognizer(backSwipe_);
  }
  return backSwipe_;
}

// The bar is added before attachTop because the screen's view is inserted below it. refreshBar
// then fills the bar's items.
void NavigationController::loadView() {
  setView(std::make_shared<View>(Screen::main().bounds()));
  // Made with the view (the getter attaches it), or attached to a new view.
  if (backSwipe_) {
    view()->addGestureRecognizer(backSwipe_);
  } else {
    interactivePopGestureRecognizer();
  }
  view()->addSubview(navigationBar());
  bar_->setHidden(barHidden_);
  attachTop();
  refreshBar();
}

// What the top screen presents wins over what this controller presents.
ViewControllerPtr NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (top && top->presentedViewController()) return top->presentedViewController();
  if (presentedViewController()) return presentedViewController();
  return top;
}

// 64 is the 20-point status bar plus the 44-point bar. Example: opaque bar, bounds 320x568 gives
// {0, 64, 320, 504}. A hidden bar, or a bar never made, gives the full bounds.
Rect NavigationController::contentFrame(const ViewControllerPtr& vc) const {
  Rect b = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds()
                          : Screen::main().bounds();
  // A screen lies under the bar only when the bar is translucent and the
  // screen extends its top edge under bars.
  const bool under = bar_ && bar_->isTranslucent() && (!vc || (vc->edgesForExtendedLayout() & 1));
  if (!barHidden_ && bar_ && !under) return {0, 64, b.width(), b.height() - 64};
  return b;
}

void NavigationController::attachTop() {
  if (!isViewLoaded()) return;
  auto v = view();
  auto top = topViewController();
  ViewPtr tv = top ? top->view() : nullptr;
  // The screen shown until now may have left the stack (pop, replaced
  // stack), so the view to take out is the one attached last, not the view
  // of some screen still on the stack.
  if (auto old = attached_.lock(); old && old != tv && old->superviewRaw() == v.get())
    old->removeFromSuperview();
  attached_ = tv;
  if (tv) {
    // Inserting below the bar keeps the bar drawn over the screen; a view already in place is only
    // framed again.
    if (tv->superviewRaw() != v.get()) v->insertSubviewBelow(tv, navigationBar());
    tv->setFrame(contentFrame(top));
    top->adjustScrollViewInsets();
  }
}

// With an empty stack the bar gets no items. The back title falls back to the title of the screen
// below, and the back action pops with animation.
void NavigationController::refreshBar() {
  auto bar = navigationBar();
  auto top = topViewController();
  if (!top) {
    bar->setItems(nullptr, nullptr, {}, {});
    return;
  }
  ViewControllerPtr below = stack_.size() > 1 ? stack_[stack_.size() - 2] : nullptr;
  // Changes to the top item now rebuild the bar; the callback is wrapped in whileAlive with the
  // bar.
  top->navigationItem()->setOnChange(whileAlive(bar, checkOnly, [b = bar.get()] { b->rebuild(); }));
  bar->setItems(top->navigationItem(), below ? below->navigationItem() : nullptr,
                below ? below->title() : std::string(),
                whileAlive(this, checkOnly, [this] { popViewController(true); }));
}

void NavigationController::updateTabBar() {
  if (auto tab = tabBarController()) tab->updateBottomBar();
}

// Starts at 1, so the root's hidesBottomBarWhenPushed never counts.
bool NavigationController::wantsBottomBarHidden() const {
  for (std::size_t i = 1; i < stack_.size(); ++i)
    if (stack_[i]->hidesBottomBarWhenPushed()) return true;
  return false;
}

// keep holds the controller while it runs, when a shared_ptr owns it. Order: will-show, begin
// (disappear before appear), attach, bar, tab bar, end, did-show. Appearance calls run only while
// this controller has appeared and from differs from to.
void NavigationController::show(const ViewControllerPtr& from, const ViewControllerPtr& to,
                                bool animated) {
  auto keep = weak_from_this().lock();
  bool onScreen = appearance() == Appearance::Appeared;
  if (to)
    if (auto* d = delegate_.get()) d->willShowViewController(*this, *to, animated);
  if (onScreen && from && from != to) from->beginAppearanceTransition(false, animated);
  if (onScreen && to && from != to) to->beginAppearanceTransition(true, animated);
  attachTop();
  refreshBar();
  updateTabBar();
  if (onScreen && from && from != to) from->endAppearanceTransition();
  if (onScreen && to && from != to) to->endAppearanceTransition();
  if (to)
    if (auto* d = delegate_.get()) d->didShowViewController(*this, *to, animated);
}

// Rejects null, a screen already on this stack, and one that has a parent or is presented. The
// covered screen's translucency is saved before the push.
void NavigationController::pushViewController(const ViewControllerPtr& vc, bool animated) {
  if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end()) return;
  if (vc->parentViewController() || vc->presentingViewController()) return;
  auto keep = weak_from_this().lock();
  ViewControllerPtr from = topViewController();
  if (from) barWhenCovered_[from.get()] = navigationBar()->isTranslucent();
  stack_.push_back(vc);
  vc->setParentDirect(this);
  vc->setMovingTo(true);
  vc->view();  // loaded at once: what its load step stores is visible now
  show(from, vc, animated);
  vc->setMovingTo(false);
}

// The new top's saved translucency is given back before show, so attachTop frames it for that bar.
// The parent is cleared only after show, so the popped screen's disappear calls still see it; its
// release waits for the run loop.
ViewControllerPtr NavigationController::popViewController(bool animated) {
  if (stack_.size() <= 1) return nullptr;
  auto keep = weak_from_this().lock();
  ViewControllerPtr popped = stack_.back();
  stack_.pop_back();
  barWhenCovered_.erase(popped.get());
  restoreBar(topViewController());
  popped->setMovingFrom(true);
  show(popped, topViewController(), animated);
  popped->setMovingFrom(false);
  popped->setParentDirect(nullptr);
  sys::RunLoop::main().releaseLater(popped);
  return popped;
}

// Empty when vc is missing or already on top. Example: popping [A, B, C] to A returns {B, C}; only
// C, the old top, gets moving-from and appearance calls.
std::vector<ViewControllerPtr> NavigationController::popToViewController(
    const ViewControllerPtr& vc, bool animated) {
  auto it = std::find(stack_.begin(), stack_.end(), vc);
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  auto keep = weak_from_this().lock();
  std::vector<ViewControllerPtr> popped(it + 1, stack_.end());
  ViewControllerPtr from = stack_.back();
  stack_.erase(it + 1, stack_.end());
  for (const auto& p : popped) barWhenCovered_.erase(p.get());
  restoreBar(vc);
  from->setMovingFrom(true);
  show(from, vc, animated);
  from->setMovingFrom(false);
  for (auto& p : popped) {
    p->setParentDirect(nullptr);
    sys::RunLoop::main().releaseLater(p);
  }
  return popped;
}

// When the root is already on top this returns empty.
std::vector<ViewControllerPtr> NavigationController::popToRootViewController(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front(), animated);
}

// Screens missing from the new list are released later. The old top keeps its parent through show
// so it disappears as a child, and loses it at the end if it left the stack. Saved translucencies
// of screens that left are dropped. An empty list detaches the old view and empties the bar.
void NavigationController::setViewControllers(std::vector<ViewControllerPtr> vcs, bool animated) {
  auto keep = weak_from_this().lock();
  ViewControllerPtr from = topViewController();
  for (auto& old : stack_)
    if (std::find(vcs.begin(), vcs.end(), old) == vcs.end()) {
      if (old != from) old->setParentDirect(nullptr);
      sys::RunLoop::main().releaseLater(old);
    }
  stack_ = std::move(vcs);
  for (auto it = barWhenCovered_.begin(); it != barWhenCovered_.end();) {
    const bool kept = std::any_of(stack_.begin(), stack_.end(), [&](const ViewControllerPtr& vc) {
      return vc.get() == it->first;
    });
    it = kept ? std::next(it) : barWhenCovered_.erase(it);
  }
  for (auto& vc : stack_) vc->setParentDirect(this);
  ViewControllerPtr to = topViewController();
  if (to) to->view();
  show(from, to, animated);
  if (from && std::find(stack_.begin(), stack_.end(), from) == stack_.end())
    from->setParentDirect(nullptr);
}

// The animated flag is ignored; attaching again resizes the screen's view for the shown or hidden
// bar.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  navigationBar()->setHidden(hidden);
  if (isViewLoaded()) attachTop();
}

// Only the top screen takes part in appearance forwarding.
std::vector<ViewControllerPtr> NavigationController::appearanceChildren() const {
  auto top = topViewController();
  if (!top) return {};
  return {top};
}

// The bar spans the full width, 20 points down and 44 high.
void NavigationController::containerLayout() {
  if (!isViewLoaded()) return;
  auto b = view()->bounds();
  // Only the bar: a screen may move its own view (over the keyboard, say).
  navigationBar()->setFrame({0, 20, b.width(), 44});
}

}  // namespace ui
