/*
 * Implements a screen's life: lazy view loading, an appearance state machine that containers
 * drive, parent and child links, a modal presentation chain, and scroll-inset adjustment. Parent
 * and presenter links are weak, while children_ and presented_ hold strong references, so a
 * presented chain hangs from the outermost container of the screen that presented it. begin and
 * endAppearanceTransition move appearance_ through four states and forward each step to
 * appearanceChildren. Presentation and dismissal place their window changes between the begin and
 * end steps. Detached controllers are released through the main run loop rather than on the spot.
 */
#include "platform/ui/controllers/ViewController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"

namespace ui {

ViewController::ViewController() = default;

ViewController::~ViewController() {
  // Clears the view's back link, since the view may outlive this controller if another holder
  // keeps it.
  if (view_) view_->setOwningController(nullptr);
}

ViewPtr ViewController::view() {
  // loadingView_ guards against re-entry: a loadView that calls view() gets the null view instead
  // of recursing.
  if (!view_ && !loadingView_) {
    loadingView_ = true;
    loadView();
    // The fallback is used when an override of loadView sets no view.
    if (!view_) setView(std::make_shared<View>(Screen::main().bounds()));
    loadingView_ = false;
    // Runs after the flag is cleared, so viewDidLoad may call view() freely.
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(const ViewPtr& view) {
  // Setting the same view is a no-op; otherwise the old view loses its owner before the new one
  // gains it.
  if (view_ == view) return;
  if (view_) view_->setOwningController(nullptr);
  view_ = view;
  if (view_) view_->setOwningController(this);
}

void ViewController::loadView() {
  setView(std::make_shared<View>(Screen::main().bounds()));
}

void ViewController::setTitle(const std::string& title) {
  title_ = title;
  // The navigation item is created if needed, but the tab item is updated only if one already
  // exists.
  navigationItem()->setTitle(title);
  if (tabBarItem_) tabBarItem_->setTitle(title);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
  if (!navigationItem_) {
    navigationItem_ = std::make_shared<NavigationItem>();
    navigationItem_->setTitle(title_);
  }
  return navigationItem_;
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
  // Created on first use with the current title and no image.
  if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_, nullptr);
  return tabBarItem_;
}

void ViewController::setTabBarItem(std::shared_ptr<TabBarItem> item) {
  tabBarItem_ = std::move(item);
}

std::shared_ptr<ViewController> ViewController::parentViewController() const {
  return sharedOf(parent_);
}

void ViewController::addChildViewController(const ViewControllerPtr& child) {
  // A null child, this controller itself, or a child already here are ignored.
  if (!child || child.get() == this) return;
  if (child->parent_.get() == this) return;
  child->willMoveToParentViewController(this);
  // Detaches from any previous parent, which sends that child
  // didMoveToParentViewController(nullptr).
  child->removeFromParentViewController();
  children_.push_back(child);
  child->parent_ = Weak<ViewController>(this);
}

void ViewController::removeFromParentViewController() {
  ViewController* p = parent_.get();
  if (!p) return;
  auto it = std::find_if(p->children_.begin(), p->children_.end(),
                         [this](const ViewControllerPtr& c) { return c.get() == this; });
  if (it != p->children_.end()) {
    // Erasing may drop the last strong reference while this method is still running on it, so the
    // release is deferred to the run loop.
    sys::RunLoop::main().releaseLater(*it);
    p->children_.erase(it);
  }
  parent_ = nullptr;
  didMoveToParentViewController(nullptr);
}

void ViewController::setAutomaticallyAdjustsScrollViewInsets(bool a) {
  adjustsInsets_ = a;
  adjustScrollViewInsets();
}

namespace {
// The scroll view the adjustment applies to: the screen's view itself, or the
// first of its subviews.
std::shared_ptr<ScrollView> adjustableScrollView(const ViewPtr& view) {
  if (!view) return nullptr;
  if (auto scroll = std::dynamic_pointer_cast<ScrollView>(view)) return scroll;
  const auto& subs = view->subviews();
  // Only the first subview is checked, and only if it is a scroll view.
  return subs.empty() ? nullptr : std::dynamic_pointer_cast<ScrollView>(subs.front());
}

// Only top and bottom change; left and right pass through.
EdgeInsets plus(EdgeInsets a, const EdgeInsets& b, double sign) {
  a.top += sign * b.top;
  a.bottom += sign * b.bottom;
  return a;
}
}  // namespace

void ViewController::adjustScrollViewInsets() {
  if (!view_) return;
  auto scroll = adjustableScrollView(view_);
  // Take back what was added to a view that is no longer the one adjusted.
  if (auto before = adjustedScroll_.lock(); before && before != scroll) {
    before->setContentInset(plus(before->contentInset(), adjustedInsets_, -1));
    before->setScrollIndicatorInsets(plus(before->scrollIndicatorInsets(), adjustedInsets_, -1));
    adjustedInsets_ = {};
  }
  adjustedScroll_ = scroll;
  if (!scroll) {
    adjustedInsets_ = {};
    return;
  }
  EdgeInsets wanted;
  if (adjustsInsets_) {
    // Only a direct navigation parent counts for the top inset.
    auto* nav = dynamic_cast<NavigationController*>(parent_.get());
    if (nav && !nav->isNavigationBarHidden() && nav->navigationBar()->isTranslucent() &&
        (edges_ & 1)) {
      wanted.top = 64;
    }
    // Over the tab bar: the tab's own screen, or the screen a tab's stack shows.
    ViewController* inTab = nav ? static_cast<ViewController*>(nav) : this;
    auto* tab = dynamic_cast<TabBarController*>(inTab->parent_.get());
    if (tab && !tab->tabBar()->isHidden() && tab->tabBar()->isTranslucent() && (edges_ & 4)) {
      wanted.bottom = 49;
    }
  }
  // Unchanged targets return early, so repeated layout passes never stack insets.
  if (wanted == adjustedInsets_) return;
  // Recorded before the insets change. For example, with top inset 0 and offset y 0 the view is at
  // its top; a wanted top of 64 adds 64, and the offset moves to -64 so the content starts below
  // the bar.
  const bool atTop = scroll->contentOffset().y == -scroll->contentInset().top;
  EdgeInsets change{wanted.top - adjustedInsets_.top, 0, wanted.bottom - adjustedInsets_.bottom, 0};
  adjustedInsets_ = wanted;
  scroll->setContentInset(plus(scroll->contentInset(), change, 1));
  scroll->setScrollIndicatorInsets(plus(scroll->scrollIndicatorInsets(), change, 1));
  if (atTop) scroll->setContentOffset({scroll->contentOffset().x, -scroll->contentInset().top});
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  // Walks the weak parent links upward and returns the nearest match.
  for (ViewController* p = parent_.get(); p; p = p->parent_.get())
    if (auto* nav = dynamic_cast<NavigationController*>(p)) return sharedOf(nav);
  return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  for (ViewController* p = parent_.get(); p; p = p->parent_.get())
    if (auto* tab = dynamic_cast<TabBarController*>(p)) return sharedOf(tab);
  return nullptr;
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
  // Responder order: the view's superview, then the parent controller, then the presenter.
  if (view_)
    if (auto sv = view_->superview()) return sv;
  if (auto p = parentViewController()) return p;
  return presentingViewController();
}

// --- appearance -------------------------------------------------------------

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  auto keep = weak_from_this().lock();
  if (appearing) {
    // A repeated begin is a no-op, so each will-step runs once per transition.
    if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) return;
    appearance_ = Appearance::Appearing;
    // Loads the view before viewWillAppear.
    view();
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) return;
    appearance_ = Appearance::Disappearing;
    viewWillDisappear(animated);
  }
  // Children are forwarded the step after this controller has taken its own.
  for (auto& c : appearanceChildren()) c->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
  auto keep = weak_from_this().lock();
  // Only a pending transition completes: appearing increments appearCount, while any other state
  // returns without forwarding to children. viewDidAppear and viewDidDisappear always receive
  // false.
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    ++appearCount_;
    viewDidAppear(false);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(false);
  } else {
    return;
  }
  for (auto& c : appearanceChildren()) c->endAppearanceTransition();
}

void ViewController::runAppearance(bool appearing, bool animated) {
  beginAppearanceTransition(appearing, animated);
  endAppearanceTransition();
}

// --- presentation -----------------------------------------------------------

ViewController* ViewController::outermost() {
  ViewController* v = this;
  while (v->parent_.get()) v = v->parent_.get();
  return v;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  // Walks up the parents, so a child inside a presenting container reports the container's
  // presented screen.
  for (const ViewController* v = this; v; v = v->parent_.get())
    if (v->presented_) return v->presented_;
  return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  for (const ViewController* v = this; v; v = v->parent_.get())
    if (auto p = sharedOf(v->presenting_)) return p;
  return nullptr;
}

void ViewController::presentViewController(const ViewControllerPtr& vc, bool animated,
                                           std::function<void()> completion) {
  if (!vc) return;
  auto keep = weak_from_this().lock();
  // Presents from the outermost container, where presented_ is stored.
  ViewController* base = outermost();
  if (base->presented_) {
    sys::Log::write("Warning: Attempt to present " + vc->className() + " on " + base->className() +
                    " which is already presenting " + base->presented_->className());
    return;
  }
  // A screen already presented or already a child is ignored without any warning.
  if (vc->presenting_.get() || vc->parent_.get()) return;  // already somewhere
  base->presented_ = vc;
  vc->presenting_ = Weak<ViewController>(base);
  vc->beingPresented_ = true;
  // Loads the view before any step or window change.
  vc->view();
  std::shared_ptr<Window> window = base->view_ ? base->view_->window() : nullptr;
  bool onScreen = base->appearance_ == Appearance::Appeared;
  // Over-full-screen and current-context styles leave the presenter's view in place, with no
  // disappear steps.
  bool covers = vc->presentationStyle_ != ModalPresentationStyle::OverFullScreen &&
                vc->presentationStyle_ != ModalPresentationStyle::CurrentContext;
  if (onScreen && covers) base->beginAppearanceTransition(false, animated);
  if (onScreen) vc->beginAppearanceTransition(true, animated);
  if (window) {
    window->attachPresented(vc);
    // The presenter's view is taken off the window only when it is covered.
    if (covers && base->view_) base->view_->removeFromSuperview();
  }
  if (onScreen && covers) base->endAppearanceTransition();
  if (onScreen) vc->endAppearanceTransition();
  // isBeingPresented reports true only during this call.
  vc->beingPresented_ = false;
  if (completion) completion();
}

void ViewController::dismissAbove(ViewController* base, bool animated) {
  std::vector<ViewControllerPtr> chain;
  // The chain runs from the base's presented screen up to the topmost one.
  for (ViewControllerPtr p = base->presented_; p; p = p->presented_) chain.push_back(p);
  if (chain.empty()) return;
  ViewControllerPtr top = chain.back();
  auto baseKeep = base->weak_from_this().lock();
  std::shared_ptr<Window> window = top->view_ ? top->view_->window() : nullptr;
  // Only the top and the base get steps around the window change; the screens between are settled
  // afterward.
  bool onScreen = top->appearance_ == Appearance::Appeared;
  for (auto& c : chain) c->beingDismissed_ = true;
  if (onScreen) top->beginAppearanceTransition(false, animated);
  if (onScreen) base->beginAppearanceTransition(true, animated);
  if (window) {
    // The screen below comes back under the presented ones, then they leave.
    if (base->view_ && !base->view_->superview()) {
      ViewController* below = base->presenting_.get();
      if (!below) {
        window->insertSubview(base->view_, 0);
      } else {
        window->insertSubviewAbove(base->view_, below->view_);
      }
      base->view_->setFrame(window->bounds());
    }
    for (auto& c : chain) window->detachPresented(c);
  }
  if (onScreen) top->endAppearanceTransition();
  if (onScreen) base->endAppearanceTransition();
  for (auto& c : chain) {
    c->beingDismissed_ = false;
    c->presenting_ = nullptr;
    // Screens between the base and the top never come back on screen.
    if (c->appearance_ != Appearance::Disappeared) c->runAppearance(false, false);
    // Release is deferred, so the chain's screens survive until the run loop runs.
    sys::RunLoop::main().releaseLater(c);
  }
  // The strong presented links are cleared only after every screen in the chain is done.
  for (auto& c : chain) c->presented_ = nullptr;
  base->presented_ = nullptr;
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  auto keep = weak_from_this().lock();
  ViewController* base = outermost();
  // A presenting base dismisses what is above it. A base that was itself presented is dismissed
  // through its presenter. With neither, the call returns and the completion never runs.
  if (base->presented_) {
    dismissAbove(base, animated);
  } else if (ViewController* presenter = base->presenting_.get()) {
    dismissAbove(presenter, animated);
  } else {
    return;
  }
  if (completion) completion();
}

}  // namespace ui
